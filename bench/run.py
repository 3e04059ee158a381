#!/usr/bin/env python3
"""Times as3embed against the system's ls on large asset folders.

  bench/run.py --program build/release/as3embed [--sizes 50000,200000,800000]

Makes, once, a project folder per size whose `data` holds that many entries
(pictures, sounds and other files with names of realistic lengths), then
alternates the three commands several times each and prints, per size, the
median wall time, the peak resident memory, the ratios and the time per entry.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time

TIME = "/usr/bin/time"  # GNU time: apt-get install -y time
HERE = os.path.dirname(os.path.abspath(__file__))
WORDS = ["hero", "enemy", "tile", "grass", "water", "coin", "jump", "hit", "boss", "menu",
         "button", "click", "explosion", "shadow", "walk", "run", "idle", "door", "key", "music"]


def entry_names(count):
    """Names like `enemy_walk_0042.png`: mostly pictures, some sounds, a few others."""
    rng = random.Random(count)
    names = set()
    while len(names) < count:
        stem = "_".join(rng.choice(WORDS) for _ in range(rng.randint(1, 3)))
        stem += "_%04d" % rng.randint(0, 9999)
        ending = rng.choices([".png", ".mp3", ".txt", ".psd", ""], [70, 20, 4, 4, 2])[0]
        names.add(stem + ending)
    return sorted(names)


def make_project(root, count):
    project = os.path.join(root, "p%d" % count)
    data = os.path.join(project, "data")
    marker = os.path.join(project, "complete")
    if os.path.exists(marker):
        return project
    print("making %d entries in %s ..." % (count, data), flush=True)
    os.makedirs(data, exist_ok=True)
    for name in entry_names(count):
        os.close(os.open(os.path.join(data, name), os.O_WRONLY | os.O_CREAT, 0o644))
    open(marker, "w").close()
    return project


def measure(command, cwd):
    """Wall time in seconds and peak resident memory in KiB of one run.

    The command runs under GNU time, whose own small image is all the child
    holds before it starts the command: a child forked from this Python
    process would count Python's pages in its peak."""
    with open(os.devnull, "wb") as devnull:
        start = time.perf_counter()
        result = subprocess.run([TIME, "-f", "%M"] + command, cwd=cwd, stdout=devnull,
                                stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
        wall = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("%s exited with %d: %s" % (command, result.returncode, result.stderr.decode()))
    return wall, int(result.stderr.split()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--sizes", default="50000,200000,800000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--folder", default=os.path.join(HERE, "..", "build", "bench-data"),
                        help="where the test folders are made and kept (local disk)")
    options = parser.parse_args()
    if not os.access(TIME, os.X_OK):
        sys.exit("the benchmark needs GNU time at %s: apt-get install -y time" % TIME)
    program = os.path.abspath(options.program)
    sizes = [int(s) for s in options.sizes.split(",")]
    projects = {size: make_project(os.path.abspath(options.folder), size) for size in sizes}

    commands = {
        "as3embed": [program],
        "sorted ls": ["ls", "-1", "data"],
        "ls -f": ["ls", "-1", "-f", "data"],
    }
    results = {}
    for size in sizes:
        times = {name: [] for name in commands}
        memory = {name: 0 for name in commands}
        measure(commands["as3embed"], projects[size])  # warm the cache
        for _ in range(options.runs):
            for name, command in commands.items():
                wall, peak = measure(command, projects[size])
                times[name].append(wall)
                memory[name] = max(memory[name], peak)
        results[size] = ({n: statistics.median(t) for n, t in times.items()}, memory)

    print()
    print("| entries | as3embed | sorted ls | ls -f | vs sorted ls | vs ls -f "
          "| as3embed peak | sorted ls peak | memory ratio | as3embed per entry |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for size in sizes:
        wall, memory = results[size]
        print("| %d | %.3f s | %.3f s | %.3f s | %.2fx | %.2fx | %.1f MiB | %.1f MiB | %.2fx | %.2f us |" % (
            size, wall["as3embed"], wall["sorted ls"], wall["ls -f"],
            wall["as3embed"] / wall["sorted ls"], wall["as3embed"] / wall["ls -f"],
            memory["as3embed"] / 1024, memory["sorted ls"] / 1024,
            memory["as3embed"] / memory["sorted ls"], wall["as3embed"] / size * 1e6))
    if len(sizes) > 1:
        first, last = sizes[0], sizes[-1]
        growth = (results[last][0]["as3embed"] / last) / (results[first][0]["as3embed"] / first)
        print("\ntime per entry at %d is %.2fx that at %d" % (last, growth, first))


if __name__ == "__main__":
    main()
