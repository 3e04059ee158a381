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

The small sizes (--small-sizes, those of real asset folders) take a few
milliseconds, nearly all of it process start-up, and the machine's noise
moves from one run to the next. So they run in pairs, as3embed then the
floor (then the two `ls`), many times (--pairs), each started directly
rather than under GNU time, whose own start-up would blur the difference;
their peak memory comes from one more run under it. Every row also shows
the median of the per-pair ratios to the floor, which shrugs off a slow
moment that a ratio of medians keeps. A row takes its pairs at once; with
--rows-in-turn the rows take theirs one pair of each row a round, so that a
slow stretch of the machine falls on all of them alike, and each program
then runs with many others between two of its runs, as a build runs it:
colder, which costs the tool's larger program more than the small floor.

With --windows the programs are the Windows ones, run under Wine on a Wine
prefix of the benchmark's own beside the program (made on first use, about
1.3 GB), with one Wine server up for the whole benchmark; `ls` is left out.

With --replacing-floor each round also runs the floor writing its file as
as3embed must write the class, so that a killed run leaves the old one
whole: unnamed, then named and renamed over the old file (`floor ...
--replace`). Its columns leave out what that costs, which the floor's
writing in place does not pay.

It needs GNU time (apt-get install -y time).
"""

import argparse
import os
import random
import shutil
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


def spawn_and_wait(command, cwd, output):
    """Wall time in seconds of one run started directly, with standard output
    to `output` as for measure(); the fewest steps between the two clocks."""
    errors = os.open(os.path.join(cwd, "stderr.txt"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    if output == "pipe":
        reader, out = os.pipe()
    else:
        path = os.path.join(cwd, "stdout.txt") if output == "file" else os.devnull
        reader, out = None, os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    actions = [(os.POSIX_SPAWN_DUP2, out, 1), (os.POSIX_SPAWN_DUP2, errors, 2)]
    here = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(command[0], command, os.environ, file_actions=actions)
        os.close(out)
        if reader is not None:
            while os.read(reader, PIECE):
                pass
        status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
        wall = time.perf_counter() - start
    finally:
        os.chdir(here)
        if reader is not None:
            os.close(reader)
        os.close(errors)
    if status != 0:
        with open(os.path.join(cwd, "stderr.txt"), "rb") as text:
            sys.exit("%s exited with %d: %s" % (command, status, text.read()[-2000:].decode(errors="replace")))
    return wall


def runner(options):
    return ["wine"] if options.windows else []


def commands_for(options, class_bytes):
    commands = {
        "as3embed": runner(options) + [options.program],
        "floor": runner(options) + [options.floor, "data", "floor.out", str(class_bytes)],
    }
    if options.replacing_floor:
        commands["replacing floor"] = [options.floor, "data", "floor-replaced.out", str(class_bytes), "--replace"]
    if not options.windows:
        commands["sorted ls"] = ["ls", "-1", "data"]
        commands["ls -f"] = ["ls", "-1", "-f", "data"]
    # By their paths: the pairs start them without a search of PATH.
    return {name: [shutil.which(command[0])] + command[1:] for name, command in commands.items()}


def prepare_row(options, project, output, paired):
    """One row's commands, their times so far (none) and peak memory, and
    the lines of warnings as3embed gave for the folder and xData.as's size.
    `paired`: the peaks taken now, from one run of each under GNU time."""
    measure(runner(options) + [options.program], project, output)  # warms the cache, writes xData.as
    class_bytes = os.path.getsize(os.path.join(project, "xData.as"))
    with open(os.path.join(project, "stderr.txt"), "rb") as errors:
        warnings = errors.read().count(b"\n")
    commands = commands_for(options, class_bytes)
    row = dict(project=project, output=output, commands=commands, class_bytes=class_bytes,
               times={name: [] for name in commands}, memory={name: 0 for name in commands},
               found=(warnings, class_bytes), paired=paired)
    if paired:
        for name, command in commands.items():
            row["memory"][name] = measure(command, project, output)[1]
    return row


def run_round(row):
    """Each command of the row once, in turn."""
    for name, command in row["commands"].items():
        if row["paired"]:
            wall = spawn_and_wait(command, row["project"], row["output"])
        else:
            wall, peak = measure(command, row["project"], row["output"])
            row["memory"][name] = max(row["memory"][name], peak)
        row["times"][name].append(wall)


def row_results(row):
    """Median wall time and peak memory of each command, the median of the
    per-pair ratios of as3embed to the floor, and the number of runs of each."""
    for name, written in (("floor", "floor.out"), ("replacing floor", "floor-replaced.out")):
        if name in row["commands"]:
            floor_out = os.path.getsize(os.path.join(row["project"], written))
            if floor_out != row["class_bytes"]:
                sys.exit("the %s wrote %d bytes, xData.as has %d" % (name, floor_out, row["class_bytes"]))
    times = row["times"]
    ratios = {name: statistics.median(tool / other for tool, other in zip(times["as3embed"], times[name]))
              for name in ("floor", "replacing floor") if name in times}
    medians = {name: statistics.median(t) for name, t in times.items()}
    runs = "%d %s" % (len(times["floor"]), "pairs" if row["paired"] else "runs")
    return medians, row["memory"], ratios, runs


def seconds(wall):
    """Milliseconds below a tenth of a second, where a run is mostly start-up."""
    return "%.2f ms" % (wall * 1e3) if wall < 0.1 else "%.3f s" % wall


def print_results(options, sizes, results):
    ls = not options.windows
    heading = ["names", "stdout", "entries", "measured", "as3embed", "floor"]
    heading += ["sorted ls", "ls -f"] if ls else []
    heading += ["vs floor", "pairs vs floor"]
    heading += ["replacing floor", "pairs vs replacing floor"] if options.replacing_floor else []
    heading += ["vs sorted ls"] if ls else []
    heading += ["as3embed peak", "floor peak"]
    heading += ["sorted ls peak", "peak vs sorted ls"] if ls else []
    heading += ["per entry", "floor per entry"]
    print()
    print("| " + " | ".join(heading) + " |")
    print("|" + "---|" * len(heading))
    for (kind, output, size), (wall, memory, ratios, runs) in results.items():
        row = [kind, output, "{:,}".format(size), runs, seconds(wall["as3embed"]), seconds(wall["floor"])]
        if ls:
            row += [seconds(wall["sorted ls"]), seconds(wall["ls -f"])]
        row += ["%.2fx" % (wall["as3embed"] / wall["floor"]), "%.2fx" % ratios["floor"]]
        if options.replacing_floor:
            row += [seconds(wall["replacing floor"]), "%.2fx" % ratios["replacing floor"]]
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
    parser.add_argument("--rows-in-turn", action="store_true",
                        help="the small rows take their pairs in turn, one pair of each row a round")
    parser.add_argument("--replacing-floor", action="store_true",
                        help="also a floor that writes its file as as3embed must: unnamed, then renamed over the old one")
    parser.add_argument("--sizes", default="50000,200000,800000")
    parser.add_argument("--runs", type=int, default=5, help="of each program, at --sizes")
    parser.add_argument("--small-sizes", default="100,2000", help="measured in pairs ('' for none)")
    parser.add_argument("--pairs", type=int, default=100, help="of as3embed and the floor, at --small-sizes")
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
    if options.windows and options.replacing_floor:
        parser.error("--replacing-floor is for the POSIX floor")
    if options.windows:
        under_wine(options)
    sizes = [int(s) for s in options.sizes.split(",") if s]
    small_sizes = [int(s) for s in options.small_sizes.split(",") if s]
    if options.pairs < 1 or options.runs < 1 or not sizes + small_sizes:
        parser.error("nothing to measure")
    outputs = options.outputs.split(",")
    kinds = options.names.split(",")
    if not set(outputs) <= set(OUTPUTS) or not set(kinds) <= {"ascii", "non-ascii"}:
        parser.error("unknown --outputs or --names")

    folder = os.path.abspath(options.folder)
    projects = {(kind, size): make_project(folder, size, kind == "non-ascii")
                for kind in kinds for size in small_sizes + sizes}
    results, found = {}, {}
    keys = [(kind, output, size) for kind in kinds for output in outputs for size in small_sizes + sizes]
    # With --rows-in-turn the small rows take their pairs one pair of each
    # row a round; else, as a large row its runs, each row all at once.
    rows = {key: prepare_row(options, projects[(key[0], key[2])], key[1], True)
            for key in keys if options.rows_in_turn and key[2] in small_sizes}
    for _ in range(options.pairs if rows else 0):
        for row in rows.values():
            run_round(row)
    for key in keys:
        kind, output, size = key
        row = rows.get(key)
        if row is None:
            paired = size in small_sizes
            row = prepare_row(options, projects[(kind, size)], output, paired)
            for _ in range(options.pairs if paired else options.runs):
                run_round(row)
        results[key] = row_results(row)
        found[(kind, size)] = row["found"]
    print_results(options, sizes, results)
    print()
    for (kind, size), (lines, class_bytes) in found.items():
        size_text = "%.1f MB" % (class_bytes / 1e6) if class_bytes >= 1e6 else "%.1f kB" % (class_bytes / 1e3)
        print("%s names, %s entries: xData.as %s, %s lines of warnings" % (
            kind, "{:,}".format(size), size_text, "{:,}".format(lines)))


if __name__ == "__main__":
    main()
