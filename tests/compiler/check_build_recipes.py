#!/usr/bin/env python3
"""Builds the demo with its Makefile and its Ant build.xml (examples/demo),
in a copy, and checks that each build does what it must:

- the first build writes xData.as and a SWF that holds every asset;
- a build with nothing changed does nothing (`make -q` agrees);
- adding, renaming and removing an asset writes the class again, and the
  SWF then holds exactly the assets of data/;
- changing an asset's bytes compiles again but leaves the class alone.

The builds run in the C locale, with an asset named outside ASCII: the
recipes set a UTF-8 locale for the compiler themselves. make is given the
SDK and the program by name; Ant finds them as a user's shell would have
them, the SDK in FLEX_HOME and the program on PATH.

It prints the time of each build.

  check_build_recipes.py --as3embed PATH [--require]

Exit status 0 when all holds, 1 when not, 77 (skipped) when make, Ant,
Java or the Flex SDK is missing, unless CI is set or --require given.
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(os.path.dirname(os.path.dirname(HERE)), "examples", "demo")
sys.path.insert(0, HERE)
import flex_sdk  # noqa: E402
import swf  # noqa: E402


def make_build(sdk, as3embed):
    return ["make", "--no-print-directory", "FLEX_SDK=" + sdk, "AS3EMBED=" + as3embed], {}


def ant_build(sdk, as3embed):
    return ["ant", "-noinput"], {"FLEX_HOME": sdk, "PATH": os.path.dirname(as3embed) + os.pathsep + os.environ["PATH"]}


def stamps(project):
    """The modification times of what a build writes (None when missing)."""
    def stamp(name):
        path = os.path.join(project, name)
        return os.stat(path).st_mtime_ns if os.path.exists(path) else None
    return stamp("xData.as"), stamp("Main.swf")


def assets_in(project):
    return sorted(name[:-4] for name in os.listdir(os.path.join(project, "data"))
                  if name.endswith((".png", ".mp3")))


def swf_problems(project):
    """Problems with Main.swf: it must hold one symbol per asset of data/."""
    held = sorted(name[len("xData_embed_"):] for name in swf.read(os.path.join(project, "Main.swf")).symbols()
                  if name.startswith("xData_embed_"))
    expected = assets_in(project)
    return [] if held == expected else ["Main.swf holds %s, data/ %s" % (held, expected)]


def picture_width(project, name):
    movie = swf.read(os.path.join(project, "Main.swf"))
    char_id = movie.symbols()["xData_embed_" + name]
    return next(bitmap.width for bitmap in movie.bitmaps() if bitmap.id == char_id)


def png_width(path):
    with open(path, "rb") as f:
        return int.from_bytes(f.read(24)[16:20], "big")


def check_tool(tool, build_command, timings):
    """Problems with the demo built by `build_command` (the command and what it
    sets in the environment) in a fresh copy."""
    problems = []
    command, settings = build_command
    env = dict(os.environ, LC_ALL="C", **settings)
    with tempfile.TemporaryDirectory(prefix="as3embed-%s-" % tool) as project:
        for name in ("Main.as", "Makefile", "build.xml"):
            shutil.copy(os.path.join(DEMO, name), project)
        shutil.copytree(os.path.join(DEMO, "data"), os.path.join(project, "data"))
        data = os.path.join(project, "data")
        # Java, in the C locale, could not name this file.
        shutil.copy(os.path.join(data, "hero.png"), os.path.join(data, "h\u00e9ro.png"))

        def build(step, writes_class, compiles):
            before = stamps(project)
            if tool == "make" and not writes_class and not compiles:
                quiet = subprocess.run(command + ["-q"], cwd=project, env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
                if quiet.returncode != 0:
                    problems.append("%s: make -q says the build is not up to date" % step)
            start = time.monotonic()
            result = subprocess.run(command, cwd=project, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True, errors="replace", timeout=600)
            timings.append((tool, step, time.monotonic() - start))
            if result.returncode != 0:
                problems.append("%s: the build failed:\n%s" % (step, result.stdout[-2000:]))
                return False
            after = stamps(project)
            for what, changed, wanted in (("xData.as", before[0] != after[0], writes_class),
                                          ("Main.swf", before[1] != after[1], compiles)):
                if changed != wanted:
                    problems.append("%s: %s was %s" % (step, what, "written" if changed else "left alone"))
            problems.extend("%s: %s" % (step, p) for p in swf_problems(project))
            return True

        if not build("first build", True, True):
            return problems
        build("no change", False, False)
        shutil.copy(os.path.join(data, "hero.png"), os.path.join(data, "coin.png"))
        build("an asset added", True, True)
        os.rename(os.path.join(data, "coin.png"), os.path.join(data, "gem.png"))
        build("an asset renamed", True, True)
        os.remove(os.path.join(data, "gem.png"))
        build("an asset removed", True, True)
        # Other bytes under the same name: the SWF changes, the class does not.
        shutil.copy(os.path.join(data, "tile_2.png"), os.path.join(data, "hero.png"))
        if build("an asset's bytes changed", False, True) and \
                picture_width(project, "hero") != png_width(os.path.join(data, "hero.png")):
            problems.append("an asset's bytes changed: Main.swf holds the old picture")
    return ["%s: %s" % (tool, p) for p in problems]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--as3embed", required=True)
    parser.add_argument("--require", action="store_true")
    options = parser.parse_args()
    required = options.require or flex_sdk.required()
    as3embed = os.path.abspath(options.as3embed)

    missing = [tool for tool in ("make", "ant") if shutil.which(tool) is None]
    try:
        sdk, _ = flex_sdk.ensure()
    except flex_sdk.Unavailable as e:
        missing.append("the Flex SDK (%s)" % e)
    if missing:
        print("not available: %s%s" % (", ".join(missing), "" if required else "; SKIPPED"))
        return 1 if required else flex_sdk.SKIP_CODE

    # The two builds run side by side, each in a folder of its own.
    timings = []
    with concurrent.futures.ThreadPoolExecutor() as pool:
        checks = [pool.submit(check_tool, "make", make_build(sdk, as3embed), timings),
                  pool.submit(check_tool, "ant", ant_build(sdk, as3embed), timings)]
        problems = [problem for check in checks for problem in check.result()]
    for tool, step, seconds in sorted(timings, key=lambda t: t[0] != "make"):
        print("%-4s %-26s %5.2f s" % (tool, step, seconds))
    for problem in problems:
        print(problem)
    print("check_build_recipes: %s" % ("FAILED" if problems else "the Makefile and build.xml hold"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
