#!/usr/bin/env python3
"""Find or install the Royale compiler in a cache folder.

The compiler comes from the npm package @apache-royale/royale-js@0.9.12 and is
installed under ${AS3EMBED_ROYALE_CACHE:-$HOME/.cache/as3embed/royale}, outside
the repository, the way flex_sdk.py installs the Flex SDK. Its own Flash class
libraries are stubs, so it compiles against the Flex SDK's.
"""
import os

import flex_sdk

NPM_PACKAGE = "@apache-royale/royale-js@0.9.12"
NEEDED = ("lib/mxmlc.jar",)


def default_cache_dir():
    return flex_sdk.cache_dir_for("royale", "AS3EMBED_ROYALE_CACHE")


def compiler_root(cache_dir):
    return os.path.join(cache_dir, "node_modules", "@apache-royale", "royale-js", "royale-asjs")


def ensure(cache_dir=None):
    """Return (compiler root, seconds the install took, or None if it was
    cached). Raises flex_sdk.Unavailable."""
    cache_dir = cache_dir or default_cache_dir()
    return flex_sdk.ensure_package(cache_dir, NPM_PACKAGE, compiler_root(cache_dir), NEEDED)


def mxmlc_command(root, flex_root, main="Main.as", output="out.swf", extra=()):
    """The command line that compiles MAIN in the current folder to OUTPUT
    with the Royale compiler, against the Flex SDK at FLEX_ROOT."""
    libs = os.path.join(flex_root, "frameworks", "libs")
    return flex_sdk.JAVA + ["-jar", os.path.join(root, "lib", "mxmlc.jar"),
            "-external-library-path=" + os.path.join(libs, "air", "airglobal.swc"),
            "-library-path=" + os.path.join(libs, "framework.swc") + "," + os.path.join(libs, "core.swc"),
            "-static-link-runtime-shared-libraries=true",
            "-output=" + output] + list(extra) + [main]
