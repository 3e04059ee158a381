#!/usr/bin/env python3
"""Runs the program again and again over a large folder while another
process adds and removes entries in it, and checks each run: no crash,
every name printed once and real (a lasting entry or one the other process
made), every lasting entry printed, and xData.as holding just the assets of
what was printed.

  changing_folder.py --program build/dev/as3embed
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))

import class_text  # noqa: E402
import harness  # noqa: E402

RUNS = 20
LASTING = [b"lasting%05d.%s" % (i, (b"png", b"mp3", b"txt")[i % 3]) for i in range(20000)]
CHURNED = re.compile(rb"churn\d{7}\.(png|mp3|dir\.png)\Z")

# Adds an entry and removes the one made 64 steps before, for ever; a file,
# a sound or a folder by turns. Says "ready" once the first is there.
CHURNER = r"""
import os, sys
data = sys.argv[1]
i = 0
while True:
    kind = ("png", "mp3", "dir.png")[i % 3]
    path = os.path.join(data, "churn%07d.%s" % (i, kind))
    os.mkdir(path) if kind == "dir.png" else open(path, "w").close()
    if i == 0:
        print("ready", flush=True)
    if i >= 64:
        old_kind = ("png", "mp3", "dir.png")[(i - 64) % 3]
        old = os.path.join(data, "churn%07d.%s" % (i - 64, old_kind))
        os.rmdir(old) if old_kind == "dir.png" else os.remove(old)
    i += 1
"""


def check_run(result, root):
    problems = []
    if (result.returncode, result.stderr) != (0, b""):
        return ["status %d, stderr %r" % (result.returncode, result.stderr)], 0, False
    printed = result.stdout.split(b"\n")[:-1]
    if printed[:2] != [b".", b".."] or class_text.listing_order(printed[2:]) != printed:
        problems.append("the names are not in the search's order")
    others = set(printed[2:]) - set(LASTING)
    if len(set(printed)) != len(printed):
        problems.append("a name was printed twice")
    if not set(LASTING) <= set(printed):
        problems.append("lasting entries missing: %r" % sorted(set(LASTING) - set(printed))[:3])
    unreal = [n for n in others if not CHURNED.match(n)]
    if unreal:
        problems.append("names nobody made: %r" % unreal[:3])
    expected = class_text.render(*class_text.classify(printed))
    if harness.read_or_none(os.path.join(root, "xData.as")) != expected:
        problems.append("xData.as does not hold what was printed")
    # A still folder shows exactly the last 64 made; anything else means the
    # listing ran while the folder changed.
    made = sorted(int(n[5:12]) for n in others if CHURNED.match(n))
    mid_change = bool(made) and (len(made) != 64 or made[-1] - made[0] != 63)
    return problems, len(others), mid_change


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    program = os.path.abspath(parser.parse_args().program)
    problems, churned_seen, caught = [], 0, 0
    with tempfile.TemporaryDirectory(prefix="as3embed-changing-") as root:
        data = os.path.join(root, "data")
        harness.make_files(data, LASTING)
        churner = subprocess.Popen([sys.executable, "-c", CHURNER, data],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        try:
            if churner.stdout.readline() != b"ready\n":
                return harness.finish("changing folder", ["the other process did not start"], "")
            for run in range(RUNS):
                found, seen, mid_change = check_run(harness.run(program, root), root)
                problems += ["run %d: %s" % (run, p) for p in found]
                churned_seen += seen
                caught += mid_change
        finally:
            churner.kill()
            churner.wait()
    return harness.finish("changing folder", problems,
                          "%d runs over %d lasting entries while another process changed the folder:"
                          " %d passing names printed, all real; %d listings caught it mid-change;"
                          " no crash" % (RUNS, len(LASTING), churned_seen, caught))


if __name__ == "__main__":
    sys.exit(main())
