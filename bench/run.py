#!/usr/bin/env python3
"""Times as3embed against the floor of its job, and against the system's ls.

  bench/run.py --program build/release/as3embed
  bench/run.py --windows --program build/windows/as3embed.exe

The floor (bench/floor, built beside the program) does only the work no run
can leave out: it reads the folder in the file system's order, prints every
name in large pieces and writes a file as large as xData.as. Once, the
benchmark makes a project folder per size and kind of names under
build/bench-data: ASCII names only, or every name holding letters outside
ASCII. Then, with standard output to a file, a pipe and a character device
(/dev/null), it alternates as3embed, the floor, sorted `ls` and `ls -f` (on Linux) several
times each and prints per row the median wall times, the ratios to the floor
and to sorted `ls`, the peak resident memory and the time per entry.

With --windows the programs are the Windows ones, run under Wine on a Wine
prefix of the benchmark's own beside the program (made on first use, about
1.3 GB), with one Wine server up for the whole benchmark; `ls` is left out.
It needs GNU time (apt-get install -y time).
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
WITH_WINE = os.path.join(HERE, "..", "tests", "with-wine")
WORDS = ["hero", "enemy", "tile", "grass", "water", "coin", "jump", "hit", "boss", "menu",
         "button", "click", "explosion", "shadow", "walk", "run", "idle", "door", "key", "music"]
# Every name of a non-ASCII folder holds letters outside ASCII, of two and
# three bytes (Latin, Greek, Cyrillic, CJK), which the Linux sort decodes.
NON_ASCII_WORDS = ["h\u00e9ros", "ennemi", "\u00e9t\u00e9", "ch\u00e2teau", "\u00c9cole", "\u0436\u0443\u043a",
                   "\u0414\u0432\u0435\u0440\u044c", "\u03bd\u03b5\u03c1\u03cc", "\u03a4\u03bf\u03af\u03c7\u03bf\u03c2",
                   "\u5ca9", "\u6c34", "\u97f3\u697d", "m\u00fcnze", "\u00dcber", "sprung"]
OUTPUTS = ("file", "pipe", "device")
PIECE = 1 << 20


def entry_names(count, non_ascii):
    """Names like `enemy_walk_0042.png`: mostly pictures, some sounds, a few others."""
    rng = random.Random(count)
    words = NON_ASCII_WORDS if non_ascii else WORDS
    names = set()
    while len(names) < count:
        stem = "_".join(rng.choice(words) for _ in range(rng.randint(1, 3)))
        if non_ascii and stem.isascii():
            continue
        stem += "_%04d" % rng.randint(0, 9999)
        ending = rng.choices([".png", ".mp3", ".txt", ".psd", ""], [70, 20, 4, 4, 2])[0]
        names.add(stem + ending)
    return sorted(names)


def make_project(root, count, non_ascii):
    project = os.path.join(root, "%s-%d" % ("non-ascii" if non_ascii else "ascii", count))
    data = os.path.join(project, "data")
    marker = os.path.join(project, "complete")
    if os.path.exists(marker):
        return project
    print("making %d entries in %s ..." % (count, data), flush=True)
    os.makedirs(data, exist_ok=True)
    for name in entry_names(count, non_ascii):
        os.close(os.open(os.path.join(data, name), os.O_WRONLY | os.O_CREAT, 0o644))
    open(marker, "w").close()
    return project


def measure(command, cwd, output):
    """Wall time in seconds and peak resident memory in KiB of one run, with
    standard output to `output`: "file", "pipe" or "device".

    The command runs under GNU time, whose own small image is all the child
    holds before it starts the command: a child forked from this Python
    process would count Python's pages in its peak. Standard error (the
    warnings) goes to a file."""
    peak_file = os.path.join(cwd, "peak.txt")
    with open(os.path.join(cwd, "stderr.txt"), "wb") as errors:
        timed = [TIME, "-f", "%M", "-o", peak_file] + command
        start = time.perf_counter()
        if output == "pipe":
            process = subprocess.Popen(timed, cwd=cwd, stdout=subprocess.PIPE, stderr=errors)
            while process.stdout.read(PIECE):
                pass
            returncode = process.wait()
        else:
            path = os.path.join(cwd, "stdout.txt") if output == "file" else os.devnull
            with open(path, "wb") as out:
                returncode = subprocess.run(timed, cwd=cwd, stdout=out, stderr=errors).returncode
        wall = time.perf_counter() - start
    if returncode != 0:
        with open(os.path.join(cwd, "stderr.txt"), "rb") as errors:
            sys.exit("%s exited with %d: %s" % (command, returncode, errors.read()[-2000:].decode(errors="replace")))
    with open(peak_file) as peak:
        return wall, int(peak.read().split()[-1])


def runner(options):
    return ["wine"] if options.windows else []


def commands_for(options, class_bytes):
    commands = {
        "as3embed": runner(options) + [options.program],
        "floor": runner(options) + [options.floor, "data", "floor.out", str(class_bytes)],
    }
    if not options.windows:
        commands["sorted ls"] = ["ls", "-1", "data"]
        commands["ls -f"] = ["ls", "-1", "-f", "data"]
    return commands


def bench_project(options, project, output):
    """Median wall time and peak memory of each command, alternated; and the
    lines of warnings as3embed gave for the folder and xData.as's size."""
    measure(runner(options) + [options.program], project, output)  # warms the cache, writes xData.as
    class_bytes = os.path.getsize(os.path.join(project, "xData.as"))
    with open(os.path.join(project, "stderr.txt"), "rb") as errors:
        warnings = errors.read().count(b"\n")
    commands = commands_for(options, class_bytes)
    times = {name: [] for name in commands}
    memory = {name: 0 for name in commands}
    for _ in range(options.runs):
        for name, command in commands.items():
            wall, peak = measure(command, project, output)
            times[name].append(wall)
            memory[name] = max(memory[name], peak)
    floor_out = os.path.getsize(os.path.join(project, "floor.out"))
    if floor_out != class_bytes:
        sys.exit("the floor wrote %d bytes, xData.as has %d" % (floor_out, class_bytes))
    return {name: statistics.median(t) for name, t in times.items()}, memory, (warnings, class_bytes)


def print_results(options, sizes, results):
    ls = not options.windows
    heading = ["names", "stdout", "entries", "as3embed", "floor"]
    heading += ["sorted ls", "ls -f", "vs floor", "vs sorted ls"] if ls else ["vs floor"]
    heading += ["as3embed peak", "floor peak"]
    heading += ["sorted ls peak", "peak vs sorted ls"] if ls else []
    heading += ["per entry", "floor per entry"]
    print()
    print("| " + " | ".join(heading) + " |")
    print("|" + "---|" * len(heading))
    for (kind, output, size), (wall, memory) in results.items():
        row = [kind, output, "{:,}".format(size), "%.3f s" % wall["as3embed"], "%.3f s" % wall["floor"]]
        if ls:
            row += ["%.3f s" % wall["sorted ls"], "%.3f s" % wall["ls -f"]]
        row += ["%.2fx" % (wall["as3embed"] / wall["floor"])]
        if ls:
            row += ["%.2fx" % (wall["as3embed"] / wall["sorted ls"])]
        row += ["%.1f MiB" % (memory["as3embed"] / 1024), "%.1f MiB" % (memory["floor"] / 1024)]
        if ls:
            row += ["%.1f MiB" % (memory["sorted ls"] / 1024), "%.2fx" % (memory["as3embed"] / memory["sorted ls"])]
        row += ["%.2f us" % (wall["as3embed"] / size * 1e6), "%.2f us" % (wall["floor"] / size * 1e6)]
        print("| " + " | ".join(row) + " |")
    if len(sizes) > 1:
        first, last = sizes[0], sizes[-1]
        print()
        for kind, output, size in results:
            if size != first:
                continue
            per_entry = lambda n: results[(kind, output, n)][0]["as3embed"] / n
            print("%s names, stdout to a %s: time per entry at %s is %.2fx that at %s" % (
                kind, output, "{:,}".format(last), per_entry(last) / per_entry(first), "{:,}".format(first)))


def under_wine(options):
    """Runs this benchmark again inside tests/with-wine, on the benchmark's own
    prefix beside the Windows program, unless that is already so."""
    if os.environ.get("AS3EMBED_BENCH_WINE") == "1":
        return
    env = dict(os.environ, AS3EMBED_BENCH_WINE="1",
               AS3EMBED_WINDOWS_BUILD=os.path.join(os.path.dirname(options.program), "bench-wine"))
    os.execvpe(WITH_WINE, [WITH_WINE, sys.executable] + sys.argv, env)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="as3embed, or as3embed.exe with --windows")
    parser.add_argument("--floor", help="the floor program (default: bench/floor beside the program)")
    parser.add_argument("--windows", action="store_true", help="run the Windows programs under Wine")
    parser.add_argument("--sizes", default="50000,200000,800000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--outputs", default=",".join(OUTPUTS), help="of: " + ", ".join(OUTPUTS))
    parser.add_argument("--names", default="ascii,non-ascii", help="of: ascii, non-ascii")
    parser.add_argument("--folder", default=os.path.join(HERE, "..", "build", "bench-data"),
                        help="where the test folders are made and kept (local disk)")
    options = parser.parse_args()
    if not os.access(TIME, os.X_OK):
        sys.exit("the benchmark needs GNU time at %s: apt-get install -y time" % TIME)
    options.program = os.path.abspath(options.program)
    if options.floor is None:
        options.floor = os.path.join(os.path.dirname(options.program), "bench",
                                     "floor.exe" if options.windows else "floor")
    options.floor = os.path.abspath(options.floor)
    for path in (options.program, options.floor):
        if not os.path.isfile(path):
            sys.exit("no program at %s: build it first" % path)
    if options.windows:
        under_wine(options)
    sizes = [int(s) for s in options.sizes.split(",")]
    outputs = options.outputs.split(",")
    kinds = options.names.split(",")
    if not set(outputs) <= set(OUTPUTS) or not set(kinds) <= {"ascii", "non-ascii"}:
        parser.error("unknown --outputs or --names")

    folder = os.path.abspath(options.folder)
    projects = {(kind, size): make_project(folder, size, kind == "non-ascii") for kind in kinds for size in sizes}
    results, found = {}, {}
    for kind in kinds:
        for output in outputs:
            for size in sizes:
                medians, memory, found[(kind, size)] = bench_project(options, projects[(kind, size)], output)
                results[(kind, output, size)] = medians, memory
    print_results(options, sizes, results)
    print()
    for (kind, size), (lines, class_bytes) in found.items():
        print("%s names, %s entries: xData.as %.1f MB, %s lines of warnings" % (
            kind, "{:,}".format(size), class_bytes / 1e6, "{:,}".format(lines)))


if __name__ == "__main__":
    main()
