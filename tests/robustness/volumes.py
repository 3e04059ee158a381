#!/usr/bin/env python3
"""The program on real volumes: NTFS (ntfs-3g), exFAT (exfat-fuse) and FAT
(fusefat), which have no O_TMPFILE and so take the named temporary file, and
XFS. On each, in fresh folders: a table of runs (status, standard error,
echo, xData.as, nothing left beside it), races made exact by holding the
program in one system call (strace), kills while the class is written, and
many runs at once in one folder.

  volumes.py --program build/ci/as3embed [--volume ntfs --volume fat ...]

Mounting needs root, /dev/fuse and the volumes' tools; without them the
check is skipped (77), unless CI is set, where it fails.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))

import class_text  # noqa: E402
import harness  # noqa: E402
import volumes  # noqa: E402

NAMED_TEMPORARIES = ("ntfs", "exfat", "fat")
# fusefat takes about 0.1 s to make a file in a folder of a few hundred:
# small folders there. Per volume: the entries of the folder that the kills
# land in, and of the one that runs at once write, and how many rounds run.
SIZES = {"fat": dict(kill_entries=40, entries_at_once=20, rounds=12)}
DEFAULT_SIZES = dict(kill_entries=3000, entries_at_once=300, rounds=48)
# 100 CJK letters and ".png": 304 bytes of UTF-8, which NTFS and exFAT hold
# (255 UTF-16 units) and the search's record (259 bytes) does not; the
# search gives the 86 whole letters that fit, as Windows does.
LONG_NAME = ("\u4e00" * 100 + ".png").encode()
LONG_NAME_CUT = ("\u4e00" * 86).encode()
NOTHING_SCANNED = b"as3embed: no directory could be scanned, so xData.as was left as it was\n"


def cannot_write(reason):
    return b"as3embed: cannot write 'xData.as': " + reason.encode() + b"\n"


# How a race is made: the program is held `seconds` in each of these system
# calls, and `meanwhile` is done once it is held there.
def another_run(program, folder):
    """A second run, whose clean-up meets the first run's temporary file."""
    return subprocess.run([program], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE).returncode


def remove_class(program, folder):
    os.remove(os.path.join(folder, "xData.as"))
    return 0


# The run table. "files" are made (a name ending in "/" is a folder), "old"
# puts an earlier xData.as in place; "class" is (pictures, sounds), "old" or
# "folder"; "echo" the names listed, in the search's order (computed for
# ASCII names when absent). "held" makes a race: (calls, seconds, meanwhile,
# when), `when` being "temporary" (once a temporary file shows) or "echoed"
# (once the echo is whole). "failed" makes calls on the data folder fail:
# (calls, how, as strace's inject= takes it). "only" lists the volumes a
# case is for. A listing of a few names takes two reads, the second finding
# the end: so a failed third read is the second listing's first.
CASES = [
    dict(name="a project's class is written",
         files=[b"data/hero.png", b"data/jump.mp3", b"data/notes.txt", b"data/tile_2.png"],
         status=0, stderr=b"", klass=([b"hero", b"tile_2"], [b"jump"])),
    dict(name="an earlier class is replaced", old=True,
         files=[b"data/hero.png"], status=0, stderr=b"", klass=([b"hero"], [])),
    dict(name="no data folder keeps the earlier class", old=True,
         files=[b"other/hero.png"], status=2, echo=[],
         stderr=b"as3embed: cannot open directory 'data': No such file or directory\n" + NOTHING_SCANNED,
         klass="old"),
    dict(name="a folder named xData.as stays", files=[b"data/hero.png", b"xData.as/"],
         status=2, stderr=cannot_write("Is a directory"), klass="folder"),
    dict(name="a name longer than the search's record is told, not cut silently", only=("ntfs", "exfat"),
         files=[b"data/a.png", b"data/" + LONG_NAME], status=1,
         echo=[b".", b"..", b"a.png", LONG_NAME_CUT],
         stderr=b"as3embed: cannot list 'data/" + LONG_NAME + b"' whole: its name takes 304 bytes, more than "
                b"the 259 the directory search holds\n",
         klass=([b"a"], [])),
    dict(name="a listing that fails partway is told, and what it gave is kept",
         files=[b"data/hero.png", b"data/jump.mp3"], failed=("getdents64", "error=EIO:when=2"), status=1,
         stderr=b"as3embed: cannot read directory 'data' to its end: Input/output error\n",
         klass=([b"hero"], [b"jump"])),
    dict(name="a listing that fails at once is a folder that cannot be opened", old=True,
         files=[b"data/hero.png"], failed=("getdents64", "error=EIO:when=1"), status=2, echo=[],
         stderr=b"as3embed: cannot open directory 'data': Input/output error\n" + NOTHING_SCANNED, klass="old"),
    dict(name="a second listing for the names the search cuts that fails is told", only=("ntfs", "exfat"),
         files=[b"data/a.png", b"data/" + LONG_NAME], failed=("getdents64", "error=EIO:when=3"), status=1,
         echo=[b".", b"..", b"a.png", LONG_NAME_CUT],
         stderr=b"as3embed: cannot list directory 'data' again for the names the directory search cuts: "
                b"Input/output error\n",
         klass=([b"a"], [])),
    # Another run's clean-up takes the lock of a temporary file not yet
    # locked and removes it: the run makes another.
    dict(name="another run removes the temporary file before it is locked", only=NAMED_TEMPORARIES,
         files=[b"data/hero.png"], status=0, stderr=b"", klass=([b"hero"], []),
         held=(["flock"], 0.5, another_run, "temporary")),
    # Where a rename over a file is not atomic, another run's rename can
    # leave the name missing for a moment.
    dict(name="xData.as gone between the first look and the access check", old=True,
         files=[b"data/hero.png"], status=0, stderr=b"", klass=([b"hero"], []),
         held=(["faccessat", "faccessat2"], 1.0, remove_class, "echoed")),
]


def start(program, folder, held=None, failed=None):
    command, environment = [program], None
    if held:
        calls = ",".join(held[0])
        command = ["strace", "-f", "-o", "/dev/null", "-e", "trace=" + calls,
                   "-e", "inject=%s:delay_enter=%d" % (calls, held[1] * 1e6)] + command
    elif failed:
        # -P: only the calls on the data folder count, its descriptor's too.
        command = ["strace", "-f", "-o", "/dev/null", "-P", os.path.join(folder, "data"), "-e", "trace=" + failed[0],
                   "-e", "inject=%s:%s" % failed] + command
    if held or failed:
        # LeakSanitizer cannot work under a tracer (the sanitizer build).
        environment = dict(os.environ, ASAN_OPTIONS=":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"])))
    return subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=environment)


def read_echo(process, echo):
    """Reads standard output until the whole echo has come: the program then
    has the class to write."""
    out = b""
    while len(out) < len(echo):
        piece = process.stdout.read1(1 << 16)
        if not piece:
            break
        out += piece
    return out


def wait_for_temporary(folder, process, deadline=20):
    end = time.monotonic() + deadline
    while not harness.leftovers(folder) and process.poll() is None and time.monotonic() < end:
        time.sleep(0.005)


def check_case(program, root, case):
    folder = tempfile.mkdtemp(dir=root)
    harness.make_files(folder, case["files"])
    xdata = os.path.join(folder, "xData.as")
    if case.get("old"):
        with open(xdata, "wb") as f:
            f.write(harness.OLD_CLASS)
    entries = [f[len(b"data/"):] for f in case["files"] if f.startswith(b"data/")]
    echo = harness.echo_of(case["echo"] if "echo" in case else class_text.listing_order(entries))
    held = case.get("held")
    process = start(program, folder, held, case.get("failed"))
    problems = []
    out = b""
    if held:
        meanwhile, when = held[2], held[3]
        if when == "temporary":
            wait_for_temporary(folder, process)
        else:
            out = read_echo(process, echo)
            time.sleep(0.3)
        if meanwhile(program, folder) != 0:
            problems.append("the run made meanwhile failed")
    rest, errors = process.communicate(timeout=120)
    out += rest
    if (process.returncode, errors) != (case["status"], case["stderr"]):
        problems.append("status %d, stderr %r" % (process.returncode, errors))
    if out != echo:
        problems.append("echo %r, expected %r" % (out[:300], echo[:300]))
    klass = case["klass"]
    if klass == "old":
        if harness.read_or_none(xdata) != harness.OLD_CLASS:
            problems.append("the earlier xData.as was changed")
    elif klass == "folder":
        if not os.path.isdir(xdata):
            problems.append("the folder xData.as was replaced")
    elif harness.read_or_none(xdata) != class_text.render(*klass):
        problems.append("xData.as is not the class of %r" % (klass,))
    if harness.leftovers(folder):
        problems.append("left behind: %s" % harness.leftovers(folder))
    return problems


def check_kills(program, root, figures, entry_count, kills=10):
    """SIGKILLs at random moments while the class is written: xData.as is
    whole after each, and the next run removes what the killed ones left."""
    folder = tempfile.mkdtemp(dir=root)
    entries = [b"asset_number_%05d.png" % i for i in range(entry_count)]
    harness.make_files(folder, [b"data/" + n for n in entries])
    whole = class_text.class_of(entries)
    echo = harness.echo_of(class_text.listing_order(entries))
    xdata = os.path.join(folder, "xData.as")

    process = start(program, folder)
    read_echo(process, echo)
    echoed = time.monotonic()
    process.communicate()
    writing = time.monotonic() - echoed

    problems, left = [], 0
    chance = random.Random(7)
    for _ in range(kills):
        process = start(program, folder)
        read_echo(process, echo)
        time.sleep(chance.uniform(0, writing))
        process.send_signal(signal.SIGKILL)
        process.communicate()
        if harness.read_or_none(xdata) != whole:
            problems.append("after a kill xData.as is not the whole class")
        left = max(left, len(harness.leftovers(folder)))
    result = subprocess.run([program], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    if (result.returncode, result.stderr) != (0, b"") or harness.read_or_none(xdata) != whole:
        problems.append("the run after the kills: status %d, %r" % (result.returncode, result.stderr))
    if harness.leftovers(folder):
        problems.append("the run after the kills left %s" % harness.leftovers(folder))
    figures.append("%d kills while the class was written (%.3f s), at most %d temporary files left between "
                   "runs, none after the next" % (kills, writing, left))
    return problems


def check_at_once(program, root, figures, entry_count, rounds, width=10):
    """Many runs at once in one folder: every one succeeds, and the class is
    whole with nothing left beside it."""
    folder = tempfile.mkdtemp(dir=root)
    entries = [b"asset%03d.png" % i for i in range(entry_count)]
    harness.make_files(folder, [b"data/" + n for n in entries])
    whole = class_text.class_of(entries)
    failures = {}
    started = time.monotonic()
    for _ in range(rounds):
        runs = [subprocess.Popen([program], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE) for _ in range(width)]
        for run in runs:
            errors = run.communicate()[1]
            if run.returncode != 0:
                failures[errors] = failures.get(errors, 0) + 1
    took = time.monotonic() - started
    problems = ["%d of %d runs failed: %r" % (count, rounds * width, errors) for errors, count in failures.items()]
    if harness.read_or_none(os.path.join(folder, "xData.as")) != whole:
        problems.append("xData.as is not the whole class")
    if harness.leftovers(folder):
        problems.append("left behind: %s" % harness.leftovers(folder))
    figures.append("%d runs, %d at once, in %.1f s: %d failed" % (
        rounds * width, width, took, sum(failures.values())))
    return problems


def check_volume(program, kind, work):
    """The problems found on a volume of `kind`, and its figures."""
    problems, figures = [], []
    with volumes.mounted(kind, work) as root:
        for case in CASES:
            if kind not in case.get("only", (kind,)):
                continue
            if (case.get("held") or case.get("failed")) and not shutil.which("strace"):
                problems.append("%s: strace is missing, so the case is not made" % case["name"])
                continue
            problems += ["%s: %s" % (case["name"], p) for p in check_case(program, root, case)]
        sizes = SIZES.get(kind, DEFAULT_SIZES)
        problems += ["kills: " + p for p in check_kills(program, root, figures, sizes["kill_entries"])]
        problems += ["runs at once: " + p for p in check_at_once(program, root, figures, sizes["entries_at_once"],
                                                                 sizes["rounds"])]
    return problems, figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--volume", action="append", choices=sorted(volumes.KINDS),
                        help="a kind of volume to check (default: all)")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    problems, skipped = [], []
    kinds = options.volume or list(volumes.KINDS)
    for kind in kinds:
        work = tempfile.mkdtemp(prefix="as3embed-volume-")
        try:
            started = time.monotonic()
            found, figures = check_volume(program, kind, work)
        except volumes.Unmountable as why:
            skipped.append("%s (%s)" % (kind, why))
            print("SKIP  %s: %s" % (kind, why), flush=True)
            continue
        finally:
            shutil.rmtree(work, ignore_errors=True)
        print("%s  %s (%.1f s): %s" % ("FAIL" if found else "ok  ", kind, time.monotonic() - started,
                                       "; ".join(figures)), flush=True)
        problems += ["%s: %s" % (kind, p) for p in found]
    if skipped and volumes.in_ci():
        problems += ["%s cannot be mounted here, so not checked (CI is set)" % s for s in skipped]
    status = harness.finish("volumes", problems, "%d kinds checked, %d skipped" % (
        len(kinds) - len(skipped), len(skipped)))
    if status == 0 and skipped and len(skipped) == len(kinds):
        print("no volume could be mounted here: %s; SKIPPED" % "; ".join(skipped))
        return volumes.SKIPPED
    return status


if __name__ == "__main__":
    sys.exit(main())
