#!/usr/bin/env python3
"""Ordinary mishaps that must do no harm: kills during the write in PID
namespaces, an address-space limit, a small stack, a protected xData.as or
its folder run as another user, entries named like stale temporary files,
interrupts while the handlers are set, an unnamed temporary file that
cannot be linked, and runs that scan nothing. Each case checks the status,
the message, xData.as before and after, and what is left beside it.

  bad_runs.py --program build/ci/as3embed [--no-memory-limit] [--no-hidden-proc]
              [--posix-declarations-only]
"""

import argparse
import errno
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

NOBODY = 65534
KILLS = 40
NOTHING_SCANNED = b"as3embed: no directory could be scanned, so xData.as was left as it was\n"
DENIED = ("as3embed: cannot write 'xData.as': %s\n" % os.strerror(errno.EACCES)).encode()
STICKY = b"as3embed: cannot write 'xData.as': its folder is sticky, which lets only the file's owner replace it\n"
# A program built with POSIX's declarations alone does not know the sticky
# bit, which is XSI's: it tells the system's reason instead.
STICKY_UNKNOWN = ("as3embed: cannot write 'xData.as': %s\n" % os.strerror(errno.EPERM)).encode()
CLOSED = b"as3embed: cannot write 'xData.as': its folder does not let this user create files\n"


def allowed(command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def in_new_pid_namespace(command):
    # --kill-child: killing unshare kills the program, which is PID 1 inside.
    return ["unshare", "--pid", "--fork", "--kill-child"] + command


def live_in_group(group):
    """Whether a process of the group still runs: a zombie has ended, though
    it stays in the group until some init reaps it."""
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError, ValueError):
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            return True
    return False


def wait_until_gone(group):
    """Until no process of the group runs, the program inside included."""
    deadline = time.monotonic() + 10
    while live_in_group(group) and time.monotonic() < deadline:
        time.sleep(0.005)


def temporaries(work):
    return [(n, os.path.getsize(os.path.join(work, n))) for n in harness.leftovers(work)]


def check_kills(program, root, figures, unnamed_files=True):
    """SIGKILLs at random moments of the class's writing, in runs in fresh
    PID namespaces (so every run is PID 1); then, beside a killed run's file
    and a file still locked by a live process of another namespace, a run
    that must succeed and remove the first alone. A program that makes only
    named temporary files may leave a part of a class under its temporary
    name, which that run must remove too."""
    if not allowed(in_new_pid_namespace(["true"])):
        return None
    work = os.path.join(root, "kills")
    entries = [b"asset_number_%06d.png" % i for i in range(20000)]
    harness.make_files(work, [b"data/" + n for n in entries])
    whole = class_text.class_of(entries)
    xdata = os.path.join(work, "xData.as")
    echo = harness.echo_of(class_text.listing_order(entries))
    command = in_new_pid_namespace([program])

    def start():
        """A run held until its echo is read whole: then it has the class to
        write. A session of its own, so that one signal reaches unshare and
        the program at once, and the program's end can be waited for."""
        run = subprocess.Popen(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               start_new_session=True)
        read = 0
        while read < len(echo):
            piece = run.stdout.read1(1 << 16)
            if not piece:
                break
            read += len(piece)
        return run

    run = start()
    echoed = time.monotonic()
    run.communicate()
    writing = time.monotonic() - echoed

    problems, whole_left, landed = [], 0, 0
    chance = random.Random(13)
    for _ in range(KILLS):
        before = os.stat(xdata).st_ino
        run = start()
        time.sleep(chance.uniform(0, writing))
        os.killpg(run.pid, signal.SIGKILL)
        run.communicate()
        wait_until_gone(run.pid)
        content = harness.read_or_none(xdata)
        if content != whole:
            problems.append("after a kill xData.as is %s" % ("absent" if content is None else "torn"))
        elif os.stat(xdata).st_ino == before:
            landed += 1
        # Killed between naming its file and renaming it, a run leaves the
        # whole class under a temporary name, for the next run to remove;
        # a part of a class left anywhere is a fault.
        for name, _ in temporaries(work):
            if harness.read_or_none(os.path.join(work, name)) == whole:
                whole_left += 1
                os.remove(os.path.join(work, name))
    left = temporaries(work)
    figures["kills"] = "%d kills in PID namespaces while the class was written (%.3f s), %d before the" \
        " rename: %d partial files left (%d bytes), %d whole ones" % (
            KILLS, writing, landed, len(left), sum(size for _, size in left), whole_left)
    # Kills that all came after the rename would show nothing.
    if landed == 0:
        problems.append("no kill came before the rename")
    if unnamed_files:
        problems += ["a kill left %s (%d bytes)" % entry for entry in left]

    # A killed run's file (unlocked), and a live run's (locked from another
    # namespace): the next run removes the first alone, and still succeeds.
    stale = os.path.join(work, "xData.as.00000000deadbeef.tmp")
    live = os.path.join(work, "xData.as.0000000012345678.tmp")
    for path in (stale, live):
        with open(path, "wb") as f:
            f.write(b"half a class")
    holder = subprocess.Popen(in_new_pid_namespace(
        [sys.executable, "-c", "import fcntl,sys; f=open(sys.argv[1]); fcntl.flock(f, fcntl.LOCK_EX);"
         " print('held', flush=True); sys.stdin.read()", live]),
        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        if holder.stdout.readline().strip() != b"held":
            return problems + ["the holder could not lock its file"]
        result = subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if (result.returncode, harness.read_or_none(xdata)) != (0, whole):
            problems.append("the run after the kills: status %d" % result.returncode)
        if os.path.exists(stale):
            problems.append("a killed run's file was not removed")
        problems += ["a killed run's %s was not removed" % name for name, _ in temporaries(work)
                     if os.path.join(work, name) not in (stale, live)]
        if harness.read_or_none(live) != b"half a class":
            problems.append("a live run's locked file was touched")
    finally:
        holder.stdin.close()
        holder.wait()
    return problems


def check_memory_limits(program, root, figures):
    """Address-space limits from too little to enough: each run either
    writes the whole class or fails with one line, the earlier xData.as kept,
    no temporary file and no core."""
    work = os.path.join(root, "memory")
    entries = [b"asset_with_a_longer_name_%06d.png" % i for i in range(50000)]
    harness.make_files(work, [b"data/" + n for n in entries])
    whole = class_text.class_of(entries)
    xdata = os.path.join(work, "xData.as")
    problems, outcomes = [], []
    for mebibytes in range(4, 26, 2):
        with open(xdata, "wb") as f:
            f.write(harness.OLD_CLASS)
        result = subprocess.run(["prlimit", "--as=%d" % (mebibytes << 20), "--core=unlimited", program],
                                cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        errors = harness.errors_only(result.stderr)
        content = harness.read_or_none(xdata)
        if result.returncode == 0 and errors == b"" and content == whole:
            outcomes.append("%d MiB: written" % mebibytes)
        elif (result.returncode == 2 and errors.startswith(b"as3embed: out of memory while ")
              and errors.count(b"\n") == 1 and content == harness.OLD_CLASS):
            outcomes.append("%d MiB: %s" % (mebibytes, errors.split(b" while ")[1].split(b",")[0].decode()))
        elif result.returncode == 127 and content == harness.OLD_CLASS:
            outcomes.append("%d MiB: cannot start" % mebibytes)
        else:
            problems.append("%d MiB: status %d, stderr %r, xData.as %s" % (
                mebibytes, result.returncode, errors[-200:], "kept" if content == harness.OLD_CLASS
                else "changed"))
        left = [n for n in os.listdir(work) if n != "data" and n != "xData.as"]
        if left:
            problems.append("%d MiB: left %s" % (mebibytes, left))
            for name in left:
                os.remove(os.path.join(work, name))
    if not any(o.endswith("written") for o in outcomes) or not any("scanning" in o for o in outcomes):
        problems.append("the limits tried did not both fail and succeed: %s" % outcomes)
    figures["memory"] = "; ".join(outcomes)
    return problems


# Folders a run under a stack of 64 KiB (ulimit -s 64, under which ls -l
# runs) must go through: an echo longer than its pieces, and names whose sort
# keys part at every byte, each byte's bucket holding enough names to be
# sorted by the next.
SMALL_STACK_FOLDERS = [
    ("an echo of many pieces", [b"asset_with_a_longer_name_%05d.png" % i for i in range(4000)]),
    ("names parting at every byte of their keys",
     [b"A" * place + b"B.png" for place in range(16)] + [b"A" * 16 + b"%03d.png" % i for i in range(200)]),
]


def check_small_stack(program, root, figures):
    problems = []
    for name, entries in SMALL_STACK_FOLDERS:
        work = os.path.join(root, "stack-%d" % len(entries))
        harness.make_files(work, [b"data/" + n for n in entries])
        result = subprocess.run(["prlimit", "--stack=65536", program], cwd=work, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        if (result.returncode, result.stderr) != (0, b""):
            problems.append("%s: status %d, stderr %r" % (name, result.returncode, result.stderr[-200:]))
        elif result.stdout != harness.echo_of(class_text.listing_order(entries)):
            problems.append("%s: the echo differs" % name)
        elif harness.read_or_none(os.path.join(work, "xData.as")) != class_text.class_of(entries):
            problems.append("%s: xData.as is not the whole class" % name)
    figures["small stack"] = "64 KiB: %d folders written" % (len(SMALL_STACK_FOLDERS) - len(problems))
    return problems


def as_user(uid, gid):
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups"]


# Who runs, the mode of the folder (root's), the earlier xData.as (owner,
# mode) or none, and what must follow: the status, the message, and the new
# file's owner and mode, or "old".
PROTECTED = [
    ("another user's file in a folder both may write", NOBODY, 0o777, (0, 0o644), 2, DENIED, "old"),
    ("a read-only file of the user's own", NOBODY, 0o777, (NOBODY, 0o444), 2, DENIED, "old"),
    ("a file the user may write keeps its mode", NOBODY, 0o777, (NOBODY, 0o640), 0, b"", (NOBODY, 0o640)),
    ("no earlier file: the user's, with the usual mode", NOBODY, 0o777, None, 0, b"", (NOBODY, 0o644)),
    ("root replacing another user's file keeps its owner", 0, 0o777, (NOBODY, 0o600), 0, b"", (NOBODY, 0o600)),
    # The file is writable: the folder is what refuses, and is named.
    ("another user's writable file in a sticky folder", NOBODY, 0o1777, (0, 0o666), 2, STICKY, "old"),
    ("the user's own file in a folder the user may not write", NOBODY, 0o755, (NOBODY, 0o644), 2, CLOSED, "old"),
    # A new file takes the folder's group (root's) there, the old one's is the user's.
    ("a setgid folder: the file keeps the user's group", NOBODY, 0o2777, (NOBODY, 0o644), 0, b"", (NOBODY, 0o644)),
]


def check_protected(program, root, figures, knows_sticky=True):
    if os.geteuid() != 0 or not allowed(as_user(NOBODY, NOBODY) + ["true"]):
        return None
    project = os.path.join(root, "protected")
    harness.make_files(project, [b"data/hero.png"])
    os.chmod(root, 0o755)
    whole = class_text.render([b"hero"], [])
    xdata = os.path.join(project, "xData.as")
    problems, rows = [], []
    for name, user, folder_mode, earlier, status, message, after in PROTECTED:
        if message == STICKY and not knows_sticky:
            message = STICKY_UNKNOWN
        os.chmod(project, folder_mode)
        if os.path.lexists(xdata):
            os.remove(xdata)
        if earlier:
            with open(xdata, "wb") as f:
                f.write(harness.OLD_CLASS)
            os.chown(xdata, earlier[0], earlier[0])
            os.chmod(xdata, earlier[1])
        result = subprocess.run(as_user(user, user) + [program], cwd=project, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, preexec_fn=lambda: os.umask(0o022))
        got = (result.returncode, harness.errors_only(result.stderr))
        state = os.stat(xdata) if os.path.exists(xdata) else None
        if got != (status, message):
            problems.append("%s: status %d, stderr %r" % ((name,) + got))
        if after == "old":
            if harness.read_or_none(xdata) != harness.OLD_CLASS or (state.st_uid, state.st_mode & 0o777) != earlier:
                problems.append("%s: the earlier xData.as was changed" % name)
        elif harness.read_or_none(xdata) != whole or (state.st_uid, state.st_gid, state.st_mode & 0o777) != (
                after[0], after[0], after[1]):
            problems.append("%s: xData.as is not the class with owner %d and mode %o" % ((name,) + after))
        if harness.leftovers(project):
            problems.append("%s: left %s" % (name, harness.leftovers(project)))
        rows.append("%s: %d" % (name, result.returncode))
    figures["protected"] = "; ".join(rows)
    return problems


def wait_until_blocked_on_fifo(pid):
    """Until `pid` waits in its open of a FIFO for a reader (Linux names the
    place it sleeps in), or a while where that cannot be read."""
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/wchan" % pid) as f:
                if f.read().strip() == "wait_for_partner":
                    return
        except OSError:
            pass
        time.sleep(0.005)


def check_stale_lookalikes(program, root, figures):
    """Entries named like a killed run's temporary file that are not the
    user's own regular file: the clean-up neither opens nor removes them. A
    FIFO's writer, blocked until a reader opens it, stays blocked."""
    project = os.path.join(root, "lookalikes")
    harness.make_files(project, [b"data/hero.png"])
    fifo = os.path.join(project, "xData.as.0123456789abcdef.tmp")
    others = os.path.join(project, "xData.as.fedcba9876543210.tmp")
    os.mkfifo(fifo, 0o600)
    with open(others, "wb") as f:
        f.write(b"another user's")
    owned_by_another = os.geteuid() == 0
    if owned_by_another:
        os.chown(others, NOBODY, NOBODY)
    writer = subprocess.Popen([sys.executable, "-c", "import sys; open(sys.argv[1], 'wb').close()", fifo])
    try:
        wait_until_blocked_on_fifo(writer.pid)
        result = harness.run(program, project)
        problems = []
        if (result.returncode, result.stderr) != (0, b""):
            problems.append("status %d, stderr %r" % (result.returncode, result.stderr))
        # An open for reading would have let the writer finish by now.
        time.sleep(0.2)
        if writer.poll() is not None:
            problems.append("the FIFO was opened: its writer went through")
        if not os.path.exists(fifo):
            problems.append("the FIFO was removed")
        if owned_by_another and harness.read_or_none(others) != b"another user's":
            problems.append("another user's file was removed")
    finally:
        if writer.poll() is None:
            os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
            writer.wait()
    figures["look-alikes"] = "a FIFO%s named like stale files: left alone" % (
        " and another user's file" if owned_by_another else "")
    return problems


def traced_environment():
    """LeakSanitizer cannot work under a tracer (the sanitizer build)."""
    return dict(os.environ, ASAN_OPTIONS=":".join(
        filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"])))


def check_interrupt_while_watching(program, root, figures):
    """An interrupt that comes while the program sets its handlers, through
    strace's injection at each of the first sigaction calls: one the program
    did not ignore stops it as before, one it ignored changes nothing."""
    if shutil.which("strace") is None:
        return None
    project = os.path.join(root, "watching")
    harness.make_files(project, [b"data/hero.png"])
    xdata = os.path.join(project, "xData.as")
    whole = class_text.render([b"hero"], [])
    trace = os.path.join(root, "watching.trace")
    problems, stopped = [], 0
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for ignored in (False, True):
            for call in range(1, 7):
                with open(xdata, "wb") as f:
                    f.write(harness.OLD_CLASS)
                inject = "inject=rt_sigaction:signal=%s:when=%d" % (signal.Signals(number).name, call)
                result = subprocess.run(
                    ["strace", "-f", "-o", trace, "-e", "trace=rt_sigaction", "-e", inject, program], cwd=project,
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                    env=traced_environment(), preexec_fn=lambda: signal.signal(number, signal.SIG_IGN if ignored else signal.SIG_DFL))
                with open(trace) as f:
                    came = "si_code=SI_KERNEL" in f.read()
                case = "%s%s at sigaction %d" % (signal.Signals(number).name, " ignored" if ignored else "", call)
                if came and not ignored:
                    stopped += 1
                    if result.returncode != -number or harness.read_or_none(xdata) != harness.OLD_CLASS:
                        problems.append("%s: status %d, or xData.as changed" % (case, result.returncode))
                elif result.returncode != 0 or harness.read_or_none(xdata) != whole:
                    problems.append("%s: status %d, or xData.as not the class" % (case, result.returncode))
                if harness.leftovers(project):
                    problems.append("%s: left %s" % (case, harness.leftovers(project)))
                    harness.remove_leftovers(project)
    if stopped == 0:
        problems.append("no interrupt was injected")
    figures["interrupt while watching"] = "%d runs stopped by it, the ignored ones ran on" % stopped
    return problems


def check_unnamed_file_without_a_name(program, root, figures, hidden_proc=True):
    """A kernel that links a descriptor only through /proc, with no /proc
    (linkat failed by strace's injection): the class goes to a named
    temporary file, keeping the old file's mode; a read of the unnamed file
    that fails there fails the run and leaves the earlier class. A run with
    /proc hidden (a mount namespace, as root) links the file by its
    descriptor."""
    if shutil.which("strace") is None:
        return None
    project = os.path.join(root, "unlinkable")
    harness.make_files(project, [b"data/hero.png"])
    xdata = os.path.join(project, "xData.as")
    whole = class_text.render([b"hero"], [])
    trace = os.path.join(root, "unlinkable.trace")

    def traced(case, *injections):
        with open(xdata, "wb") as f:
            f.write(harness.OLD_CLASS)
        os.chmod(xdata, 0o640)
        command = ["strace", "-f", "-o", trace, "-e", "trace=linkat,openat,pread64"]
        for injection in injections:
            command += ["-e", "inject=" + injection]
        result = subprocess.run(command + [program], cwd=project, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=traced_environment())
        with open(trace) as f:
            calls = f.read().splitlines()
        # Looked at before the next run, whose clean-up would remove them.
        if harness.leftovers(project):
            problems.append("%s: left %s" % (case, harness.leftovers(project)))
            harness.remove_leftovers(project)
        return result, calls

    problems = []
    result, calls = traced("no link", "linkat:error=ENOENT")
    if (result.returncode, harness.errors_only(result.stderr)) != (0, b""):
        problems.append("no link: status %d, stderr %r" % (result.returncode, result.stderr))
    if not any("O_CREAT|O_EXCL" in call for call in calls):
        problems.append("no link: no named temporary file was made")
    if harness.read_or_none(xdata) != whole or os.stat(xdata).st_mode & 0o777 != 0o640:
        problems.append("no link: xData.as is not the class with mode 640")
    # The copy reads the unnamed file last: its first read fails.
    reads = sum(1 for call in calls if " pread64(" in call)
    result, calls = traced("a failed copy", "linkat:error=ENOENT", "pread64:error=EIO:when=%d" % (reads - 1))
    failed = b"as3embed: cannot write 'xData.as': " + os.strerror(errno.EIO).encode() + b"\n"
    if (result.returncode, harness.errors_only(result.stderr)) != (2, failed):
        problems.append("a failed copy: status %d, stderr %r" % (result.returncode, result.stderr))
    if harness.read_or_none(xdata) != harness.OLD_CLASS:
        problems.append("a failed copy: the earlier xData.as was changed")
    hidden = "no /proc: not run" if not hidden_proc else "no /proc: not allowed here"
    if hidden_proc and os.geteuid() == 0 and allowed(["unshare", "--mount", "true"]):
        result = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                                 'mount -t tmpfs none /proc && exec "$0"', program], cwd=project,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if (result.returncode, harness.errors_only(result.stderr)) != (0, b""):
            problems.append("no /proc: status %d, stderr %r" % (result.returncode, result.stderr))
        if harness.read_or_none(xdata) != whole or harness.leftovers(project):
            problems.append("no /proc: xData.as is not the class, or something was left")
        hidden = "no /proc: written"
    figures["unnamed file without a name"] = "copied to a named one, mode kept; a failed copy keeps the old; " + hidden
    return problems


def check_nothing_scanned(program, root, figures):
    """A typo or an option: xData.as keeps its bytes, its inode and its time."""
    project = os.path.join(root, "typo")
    harness.make_files(project, [b"data/hero.png"])
    xdata = os.path.join(project, "xData.as")
    with open(xdata, "wb") as f:
        f.write(harness.OLD_CLASS)
    os.utime(xdata, (1000000000, 1000000000))
    before = os.stat(xdata)
    problems = []
    for args in (["dat"], ["--help"], ["dat", "--help"]):
        result = harness.run(program, project, args)
        after = os.stat(xdata)
        if result.returncode != 2 or not result.stderr.endswith(NOTHING_SCANNED):
            problems.append("%s: status %d, stderr %r" % (args, result.returncode, result.stderr))
        if (after.st_ino, after.st_mtime_ns, harness.read_or_none(xdata)) != (
                before.st_ino, before.st_mtime_ns, harness.OLD_CLASS):
            problems.append("%s: xData.as was touched" % args)
    figures["nothing scanned"] = "typo, --help: status 2, xData.as untouched"
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--no-memory-limit", action="store_true",
                        help="skip the address-space limits (a sanitizer cannot start under them)")
    parser.add_argument("--no-hidden-proc", action="store_true",
                        help="skip the run with /proc hidden (a sanitizer reads its options there)")
    parser.add_argument("--posix-declarations-only", action="store_true",
                        help="the program was built with POSIX's declarations alone: it makes named "
                             "temporary files only and does not know the sticky bit")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    checks = [("nothing scanned", check_nothing_scanned),
              ("kills", lambda program, root, figures: check_kills(
                  program, root, figures, not options.posix_declarations_only)),
              ("protected xData.as", lambda program, root, figures: check_protected(
                  program, root, figures, not options.posix_declarations_only)),
              ("small stack", check_small_stack),
              ("stale look-alikes", check_stale_lookalikes),
              ("interrupt while watching", check_interrupt_while_watching)]
    if options.posix_declarations_only:
        # No unnamed file to link: the named one is what every run makes.
        print("SKIP  unnamed file without a name (this build makes named temporary files only)")
    else:
        checks.append(("unnamed file without a name", lambda program, root, figures: check_unnamed_file_without_a_name(
            program, root, figures, not options.no_hidden_proc)))
    if not options.no_memory_limit:
        checks.append(("memory limits", check_memory_limits))
    problems, figures = [], {}
    root = tempfile.mkdtemp(prefix="as3embed-bad-runs-")
    try:
        for name, check in checks:
            found = check(program, root, figures)
            if found is None:
                # In CI a check that cannot run fails instead of being skipped.
                if os.environ.get("CI"):
                    problems.append("%s: not allowed here, so not checked" % name)
                print("SKIP  %s (not allowed here)" % name)
                continue
            print("%s  %s" % ("FAIL" if found else "ok  ", name))
            problems += ["%s: %s" % (name, p) for p in found]
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return harness.finish("bad runs", problems, "; ".join("%s: %s" % item for item in figures.items()))


if __name__ == "__main__":
    sys.exit(main())
