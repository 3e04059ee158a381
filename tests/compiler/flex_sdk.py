#!/usr/bin/env python3
"""Find or install the Flex SDK compiler (mxmlc) in a cache folder, and run it.

The SDK comes from the npm package flex-sdk@4.6.0-0 and is installed under
${AS3EMBED_FLEX_CACHE:-$HOME/.cache/as3embed/flex}, outside the repository.

As a script it installs the SDK if needed and prints its path:
    python3 tests/compiler/flex_sdk.py [--require] [--dir DIR]
Exit status: 0 ready, 1 unavailable while required (--require or env CI
set), 77 unavailable and so skipped (CTest's SKIP_RETURN_CODE).
"""
import os
import shutil
import subprocess
import sys
import time

NPM_PACKAGE = "flex-sdk@4.6.0-0"
SKIP_CODE = 77
INSTALL_TIMEOUT = 900  # a guard against a hung npm, not a measurement
COMPILE_TIMEOUT = 300
# A compile is a short Java run: the quick JIT alone and one GC thread do it
# in half the processor time, which counts when many run at once.
JAVA = ["java", "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC"]


class Unavailable(Exception):
    """The SDK (or java to run it) cannot be had on this machine."""


def cache_dir_for(tool, variable):
    """The cache folder of TOOL: $VARIABLE, or ~/.cache/as3embed/TOOL."""
    return os.environ.get(variable) or os.path.join(os.path.expanduser("~"), ".cache", "as3embed", tool)


def default_cache_dir():
    return cache_dir_for("flex", "AS3EMBED_FLEX_CACHE")


def sdk_root(cache_dir):
    return os.path.join(cache_dir, "node_modules", "flex-sdk", "lib", "flex_sdk")


NEEDED = ("lib/mxmlc.jar", "frameworks/flex-config.xml", "frameworks/libs/air/airglobal.swc",
          "frameworks/libs/framework.swc", "frameworks/libs/core.swc")


def is_installed(root, needed=NEEDED):
    return all(os.path.isfile(os.path.join(root, n)) for n in needed)


def required():
    """True when a missing SDK must fail the run rather than skip it."""
    return bool(os.environ.get("CI")) or "--require" in sys.argv


def ensure(cache_dir=None):
    """Return (sdk root, seconds the install took, or None if it was cached).

    Raises Unavailable with a plain message when java or npm is missing or
    the npm install fails."""
    cache_dir = cache_dir or default_cache_dir()
    return ensure_package(cache_dir, NPM_PACKAGE, sdk_root(cache_dir), NEEDED)


def ensure_package(cache_dir, package, root, needed):
    """Install the compiler of npm PACKAGE into CACHE_DIR unless ROOT holds
    the files NEEDED already; return (root, seconds the install took, or
    None if it was cached). Raises Unavailable."""
    if shutil.which("java") is None:
        raise Unavailable("java is not installed; the compilers need a Java runtime")
    if is_installed(root, needed):
        return root, None
    took = npm_install(cache_dir, package)
    if not is_installed(root, needed):
        raise Unavailable("npm installed %s, but %s lacks the compiler files" % (package, root))
    return root, took


def npm_install(prefix, package):
    """npm install PACKAGE under PREFIX, running no package scripts.
    Returns the seconds it took; raises Unavailable when it fails."""
    npm = shutil.which("npm")
    if npm is None:
        raise Unavailable("npm is not installed, so %s cannot be installed" % package)
    os.makedirs(prefix, exist_ok=True)
    cmd = [npm, "install", "--ignore-scripts", "--no-audit", "--no-fund", "--prefix", prefix, package]
    start = time.monotonic()
    try:
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=INSTALL_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Unavailable("npm install %s did not finish in %d s" % (package, INSTALL_TIMEOUT))
    if proc.returncode != 0:
        tail = "\n".join(proc.stdout.strip().splitlines()[-5:])
        raise Unavailable("npm install %s failed (exit %d):\n%s" % (package, proc.returncode, tail))
    return time.monotonic() - start


def mxmlc_command(root, main="Main.as", output="out.swf", extra=()):
    """The command line that compiles MAIN in the current folder to OUTPUT,
    with the EXTRA options added.

    The package has no playerglobal.swc, so airglobal.swc stands in for it."""
    libs = os.path.join(root, "frameworks", "libs")
    return JAVA + ["-jar", os.path.join(root, "lib", "mxmlc.jar"),
            "+flexlib=" + os.path.join(root, "frameworks"),
            "-external-library-path=" + os.path.join(libs, "air", "airglobal.swc"),
            "-library-path=" + os.path.join(libs, "framework.swc") + "," + os.path.join(libs, "core.swc"),
            "-static-link-runtime-shared-libraries=true",
            "-output=" + output] + list(extra) + [main]


def run_compiler(command, workdir, output):
    """Run a compiler COMMAND in WORKDIR that should write OUTPUT there.
    Returns (ok, compiler output, seconds)."""
    start = time.monotonic()
    try:
        proc = subprocess.run(command, cwd=workdir,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=COMPILE_TIMEOUT)
    except subprocess.TimeoutExpired:
        return False, "the compiler did not finish in %d s" % COMPILE_TIMEOUT, time.monotonic() - start
    took = time.monotonic() - start
    ok = proc.returncode == 0 and os.path.isfile(os.path.join(workdir, output))
    return ok, proc.stdout, took


def main(argv):
    cache_dir = None
    if "--dir" in argv:
        cache_dir = argv[argv.index("--dir") + 1]
    try:
        root, took = ensure(cache_dir)
    except Unavailable as e:
        print("Flex SDK unavailable: %s" % e)
        if required():
            return 1
        print("SKIPPED: the Flex SDK could not be installed (set CI or pass --require to make this an error)")
        return SKIP_CODE
    if took is None:
        print("Flex SDK already installed: %s" % root)
    else:
        print("Flex SDK installed in %.1f s: %s" % (took, root))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
