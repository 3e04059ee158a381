#!/usr/bin/env python3
"""Takes the output directory away from the program, before its run or
partway through it, and checks that it fails cleanly: status 2, one message
naming xData.as, the whole echo, the earlier xData.as as it was and no
temporary file left.

"Partway" is exact, not timed: the echo of a large folder is far bigger than
a pipe and the output buffer together, so once the first bytes arrive, the
program is held on the pipe before it writes xData.as, until the rest is
read; the change is made in between.

  unusable_directory.py --program build/dev/as3embed
"""

import argparse
import errno
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))

import class_text  # noqa: E402
import harness  # noqa: E402

ENTRIES = [b"entry%05d.txt" % i for i in range(40000)] + [b"hero.png", b"jump.mp3"]
HELD_BACK = 4096  # read before the change; far less than the echo less pipe and buffer


def message(code):
    return ("as3embed: cannot write 'xData.as': %s\n" % os.strerror(code)).encode()


def run_changed(program, cwd, data, change):
    """Runs the program on `data` from `cwd`, making `change` while it is held
    in the echo, or before it starts when `change` is given as `before`."""
    process = subprocess.Popen([program, data], cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        first = process.stdout.read1(HELD_BACK)
        change()
        rest, errors = process.communicate()
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return process.returncode, first + rest, harness.errors_only(errors)


def privileged(command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def removed(work):
    shutil.rmtree(work)


def class_made_a_directory(work):
    os.remove(os.path.join(work, "xData.as"))
    os.makedirs(os.path.join(work, "xData.as", "inside"))


def made_immutable(work):
    # Root passes any permission check, but not the immutable attribute.
    if not privileged(["chattr", "+i", work]):
        return "chattr +i is not allowed here"
    return None


def filled(work):
    filler = os.open(os.path.join(work, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        while os.write(filler, b"\0" * 4096) > 0:
            pass
    except OSError as error:
        if error.errno != errno.ENOSPC:
            raise
    finally:
        os.close(filler)
    return None


# Each case: what is done to the working directory, and what must follow.
# "mount" puts the directory on a small file system of its own first.
CASES = [
    dict(name="the working directory removed partway", change=removed,
         status=2, stderr=message(errno.ENOENT), keeps=None),
    dict(name="xData.as turned into a directory partway", change=class_made_a_directory,
         status=2, stderr=message(errno.EISDIR), keeps="directory"),
    dict(name="the working directory made immutable partway", change=made_immutable,
         undo=["chattr", "-i"], status=2, stderr=message(errno.EPERM), keeps=harness.OLD_CLASS),
    dict(name="the working directory's file system filled partway", change=filled, mount=True,
         status=2, stderr=message(errno.ENOSPC), keeps=harness.OLD_CLASS),
]


def check_case(program, root, data, echo, case):
    work = os.path.join(root, "work")
    os.mkdir(work)
    if case.get("mount") and not privileged(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", work]):
        os.rmdir(work)
        return None
    skipped = []
    try:
        with open(os.path.join(work, "xData.as"), "wb") as f:
            f.write(harness.OLD_CLASS)

        def change():
            why = case["change"](work)
            if why:
                skipped.append(why)

        status, out, errors = run_changed(program, work, data, change)
        if skipped:
            return None
        problems = []
        if (status, errors) != (case["status"], case["stderr"]):
            problems.append("status %d, stderr %r" % (status, errors))
        if out != echo:
            problems.append("the echo differs")
        keeps = case["keeps"]
        xdata = os.path.join(work, "xData.as")
        if keeps is None and os.path.exists(work):
            problems.append("the removed directory came back")
        if keeps == "directory" and not os.path.isdir(os.path.join(xdata, "inside")):
            problems.append("the xData.as directory was changed")
        if isinstance(keeps, bytes) and harness.read_or_none(xdata) != keeps:
            problems.append("the earlier xData.as was changed")
        if os.path.exists(work) and harness.leftovers(work):
            problems.append("left behind %s" % harness.leftovers(work))
        return problems
    finally:
        if case.get("undo") and os.path.exists(work):
            privileged(case["undo"] + [work])
        if case.get("mount"):
            privileged(["umount", work])
        shutil.rmtree(work, ignore_errors=True)


def check_removed_before(program, root, data, echo):
    """A deleted current directory before the run: the scan of a folder
    named by its full path still works; only xData.as fails."""
    gone = os.path.join(root, "gone")
    os.mkdir(gone)

    def enter_and_remove():
        os.chdir(gone)
        os.rmdir(gone)

    result = subprocess.run([program, data], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, preexec_fn=enter_and_remove)
    if (result.returncode, harness.errors_only(result.stderr)) != (2, message(errno.ENOENT)) or result.stdout != echo:
        return ["status %d, stderr %r" % (result.returncode, result.stderr)]
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    program = os.path.abspath(parser.parse_args().program)
    problems, tried, skipped = [], 0, []
    with tempfile.TemporaryDirectory(prefix="as3embed-unusable-") as root:
        data = os.path.join(root, "data")
        harness.make_files(data, ENTRIES)
        echo = harness.echo_of(class_text.listing_order(ENTRIES))
        checks = [("the working directory removed before the run",
                   lambda: check_removed_before(program, root, data, echo))]
        checks += [(case["name"], lambda case=case: check_case(program, root, data, echo, case))
                   for case in CASES]
        for name, check in checks:
            found = check()
            if found is None:
                skipped.append(name)
                print("SKIP  %s (not allowed here)" % name)
                continue
            tried += 1
            print("%s  %s" % ("FAIL" if found else "ok  ", name))
            problems += ["%s: %s" % (name, p) for p in found]
    return harness.finish("unusable directory", problems,
                          "%d cases failed cleanly, %d skipped" % (tried, len(skipped)))


if __name__ == "__main__":
    sys.exit(main())
