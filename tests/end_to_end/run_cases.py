#!/usr/bin/env python3
"""Runs the as3embed program as a process over a table of cases, each in a
fresh temporary folder, and checks its exit status, standard output,
standard error and xData.as byte for byte.

  run_cases.py --program build/dev/as3embed
  run_cases.py --program build/windows/as3embed.exe --windows --runner wine

With --windows the expectations are the Windows program's: CR LF line ends,
FormatMessage's words as Wine gives them; names come in UTF-8 there too.
--compare-with LINUX_PROGRAM adds the checks that need both programs, and
--without-manifest PROGRAM those of the Windows program built without its
manifest, as on a Windows that ignores it.
"""

import argparse
import contextlib
import os
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TESTS, "support"))
sys.path.insert(0, TESTS)

import class_text  # noqa: E402
from check_packages import project_version  # noqa: E402 (the version CMakeLists.txt names)
import volumes  # noqa: E402

# The reasons the C library gives, as the program prints them.
REASONS = {
    "missing": os.strerror(2),
    "not_directory": os.strerror(20),
    "is_directory": os.strerror(21),
    "too_big": os.strerror(27),
    "no_space": os.strerror(28),
    "immutable": os.strerror(1),
}

# The Windows program's reasons, in the words Wine's FormatMessage gives, or
# the C library's where Windows has none of its own (a folder in the way).
# A write past the file-size limit fails with EFBIG, which Wine gives as a
# general failure.
WINDOWS_REASONS = {
    "missing": "Path not found",
    "not_directory": "Invalid name",
    "is_directory": "Is a directory",
    "held_open": "it is open in another program (Access denied); close it there and run again",
    "read_only": "Access denied",
    "too_big": "General failure",
    "no_space": "Disk full",
    "immutable": "Access denied",
}

# The program under test; main() sets these for the Windows program.
WINDOWS = False
RUNNER = []              # the command it runs under, as Wine
NEWLINE = b"\n"          # what a line feed becomes in its text output
HOLDER = None            # a program that holds a file open (Windows)


def as_written(text):
    """`text` as the program writes it: names in its code, lines ending in NEWLINE."""
    return text.encode("utf-8", "surrogateescape").replace(b"\n", NEWLINE)


def render_class(pictures, sounds):
    """The class text for the given asset names, as the program writes it."""
    def encoded(names):
        return [n.encode("utf-8", "surrogateescape") for n in names]
    return class_text.render(encoded(pictures), encoded(sounds)).replace(b"\n", NEWLINE)


HERE = os.path.dirname(os.path.abspath(__file__))
UMASK = os.umask(0o022)
os.umask(UMASK)

OLD_CLASS = b"// a good xData.as from an earlier run\n"

# The endings of the warnings' lines, as the program prints them.
BAD_NAME = ", so xData.as will not compile; rename the file to use only letters, digits, '_' and '$'"
CLASH = ", so xData.as will not compile; keep one and rename or remove the others"
GIVEN_AGAIN = ", so xData.as will not compile; give the folder once"
ODD_ENDING = " is not embedded: only names ending in \".png\" or \".mp3\", in lower case, are; rename it to "
OUTSIDE_DATA = "xData.as embeds from data/ only, so the %s will be looked for under data/; move %s there"
NO_OPTIONS = ("as3embed: note: as3embed %s takes no options; every argument is a directory to scan. "
              "Usage: as3embed [DIRECTORY ...]" % project_version())
LONG_PATH = "d" * 200 + "/" + "e" * 60  # 261 bytes
# In the order NTFS keeps: by UTF-16 units through its upper-case table.
NON_ASCII_NAMES = ["a.png", "\u00e9clair.png", "\u00e9t\u00e9.mp3", "\u03b1.png", "\u03a9.png",
                   "\u044f.mp3", "\u20ac.png", "\u65e5\u672c.png", "\U0001F600.mp3"]
NOTHING_SCANNED = "as3embed: no directory could be scanned, so xData.as was left as it was"

FULL_VOLUME_NAMES = ["asset_with_a_long_name_%04d.png" % i for i in range(600)]

# Each case: files and folders to make (a name ending in "/" is a folder),
# the arguments, and what must come out. In an argument "{here}" stands for
# the case's folder by its full path, in the program's spelling, and
# "{drive}" for a drive letter given to its folder "drive" (Wine only).
# "class" is the (pictures, sounds) that xData.as must hold, "old" when an
# earlier xData.as must survive, or "none" when none may be made.
# "only" names the one platform a case is for; "hold" keeps xData.as open in
# another program during the run: "keep" to its end, "release" a moment
# after the program meets it, "interrupt" until the program gets a Ctrl-C.
# "read_only" makes the earlier xData.as read-only. "setting" puts the
# folder on a small volume of its own ("full"), makes the earlier xData.as
# immutable ("immutable"), or maps a drive letter ("drive"); "at_most" is
# the time the run may take.
CASES = [
    dict(name="no argument scans data alone",
         files=["data/hero.png", "data/jump.mp3", "data/notes.txt", "other/extra.png"],
         args=[], status=0,
         stdout=[".", "..", "hero.png", "jump.mp3", "notes.txt"],
         klass=(["hero"], ["jump"])),
    dict(name="two arguments are scanned in order and data is not",
         files=["data/skipped.png", "b/b1.png", "a/a0.mp3", "a/a1.png", "a/a2.mp3"],
         args=["b", "a"], status=0,
         stdout=[".", "..", "b1.png", ".", "..", "a0.mp3", "a1.png", "a2.mp3"],
         stderr=["b/b1.png:1: warning: " + OUTSIDE_DATA % ("asset found in b", "it"),
                 "a/a0.mp3:1: warning: " + OUTSIDE_DATA % ("3 assets found in a", "them")],
         klass=(["b1", "a1"], ["a0", "a2"])),
    dict(name="the same directory twice gives its assets twice",
         files=["data/hero.png", "data/jump.mp3"],
         args=["data", "data"], status=0,
         stdout=[".", "..", "hero.png", "jump.mp3"] * 2,
         stderr=["data/hero.png:1: warning: the field embed_hero is declared 2 times: "
                 "data/hero.png, as 'data' was given 2 times" + GIVEN_AGAIN,
                 "data/jump.mp3:1: warning: the field embed_jump is declared 2 times: "
                 "data/jump.mp3, as 'data' was given 2 times" + GIVEN_AGAIN],
         klass=(["hero", "hero"], ["jump", "jump"])),
    dict(name="one directory by two spellings is one directory given twice",
         files=["data/hero.png"],
         args=["data", "{here}/data"], status=0,
         stdout=[".", "..", "hero.png"] * 2,
         stderr=["data/hero.png:1: warning: the field embed_hero is declared 2 times: "
                 "data/hero.png, as 'data' was given 2 times" + GIVEN_AGAIN],
         klass=(["hero", "hero"], [])),
    dict(name="an empty argument scans the current directory",
         files=["top.png", "data/inner.png"],
         args=[""], status=0,
         stdout=[".", "..", "data", "top.png"],
         stderr=["top.png:1: warning: " + OUTSIDE_DATA % ("asset found in the current directory", "it")],
         klass=(["top"], [])),
    dict(name="an argument starting with a dash is a path",
         files=["-v/dash.mp3"],
         args=["-v"], status=0,
         stdout=[".", "..", "dash.mp3"],
         stderr=["-v/dash.mp3:1: warning: " + OUTSIDE_DATA % ("asset found in -v", "it")],
         klass=([], ["dash"])),
    dict(name="names are classified by their exact ending alone",
         files=["data/.png", "data/.mp3", "data/Logo.PNG", "data/a.png.bak", "data/dir.png/",
                "data/100%s.png", "data/my sprite.png"],
         args=[], status=0,
         stdout=[".", "..", ".mp3", ".png", "100%s.png", "a.png.bak", "dir.png", "Logo.PNG",
                 "my sprite.png"],
         stderr=["data/100%s.png:1: warning: '%' cannot be part of the field name embed_100%s" + BAD_NAME,
                 "data/my sprite.png:1: warning: ' ' cannot be part of the field name embed_my sprite"
                 + BAD_NAME,
                 "data/Logo.PNG:1: warning: Logo.PNG" + ODD_ENDING + "Logo.png to embed it"],
         klass=(["", "100%s", "dir", "my sprite"], [""])),
    dict(name="an odd ending is not told to take the name of a file that is there", only="posix",
         files=["data/Logo.PNG", "data/Logo.png", "data/jump.MP3"],
         args=[], status=0,
         stdout=[".", "..", "jump.MP3", "Logo.PNG", "Logo.png"],
         stderr=["data/jump.MP3:1: warning: jump.MP3" + ODD_ENDING + "jump.mp3 to embed it",
                 "data/Logo.PNG:1: warning: Logo.PNG" + ODD_ENDING.replace("rename it to ", "")
                 + "Logo.png is there already: give it another name to embed it too, or remove it"],
         klass=(["Logo"], [])),
    # Wine shows a name that is not UTF-8 on the Linux disk as "?": POSIX only.
    dict(name="warnings escape what would break their line, and change nothing else", only="posix",
         files=["data/two\nlines.png", "data/h\udce9ro.mp3", "data/fine.png", "data/Fine.png"],
         args=["data/"], status=0,
         stdout=[".", "..", "Fine.png", "fine.png", "h\udce9ro.mp3", "two\nlines.png"],
         stderr=["data/two\\nlines.png:1: warning: '\\n' breaks the quoted embed path and Dictionary key"
                 + BAD_NAME,
                 "data/h\\xE9ro.mp3:1: warning: the byte \\xE9, which is not UTF-8 text, cannot be part of "
                 "the field name embed_h\\xE9ro" + BAD_NAME,
                 "data/Fine.png:1: warning: data/Fine.png and data/fine.png differ only in case, so on a "
                 "case-insensitive file system (as on Windows and macOS) they are the same file; "
                 "rename all but one"],
         klass=(["Fine", "fine", "two\nlines"], ["h\udce9ro"])),
    dict(name="a missing directory among good ones",
         files=["a/a1.png", "c/c1.mp3"],
         args=["a", "missing", "c"], status=1,
         stdout=[".", "..", "a1.png", ".", "..", "c1.mp3"],
         stderr=["as3embed: cannot open directory 'missing': {missing}",
                 "a/a1.png:1: warning: " + OUTSIDE_DATA % ("asset found in a", "it"),
                 "c/c1.mp3:1: warning: " + OUTSIDE_DATA % ("asset found in c", "it")],
         klass=(["a1"], ["c1"])),
    dict(name="no data folder at all leaves a good xData.as as it was",
         files=["other/hero.png"], old=True, args=[], status=2,
         stdout=[],
         stderr=["as3embed: cannot open directory 'data': {missing}", NOTHING_SCANNED],
         klass="old"),
    # Windows gives another reason for such a name: POSIX only.
    dict(name="a path that would break its message line is shown escaped", only="posix",
         files=[], args=["two\nlines"], status=2, stdout=[],
         stderr=["as3embed: cannot open directory 'two\\nlines': {missing}", NOTHING_SCANNED],
         klass="none"),
    dict(name="data by another spelling is data",
         files=["data/hero.png", "data/jump.mp3"], args=["data/../data"], status=0,
         stdout=[".", "..", "hero.png", "jump.mp3"], klass=(["hero"], ["jump"])),
    dict(name="a file given as a directory",
         files=["plain.png"], args=["plain.png"], status=2, stdout=[],
         stderr=["as3embed: cannot open directory 'plain.png': {not_directory}", NOTHING_SCANNED],
         klass="none"),
    dict(name="a dash argument that names nothing leaves a good xData.as as it was",
         files=["data/hero.png"], old=True, args=["--help"], status=2, stdout=[],
         stderr=["as3embed: cannot open directory '--help': {missing}", NO_OPTIONS, NOTHING_SCANNED],
         klass="old"),
    dict(name="a path over 260 bytes is refused, not cut",
         files=[LONG_PATH[:200] + "/parent.png", LONG_PATH + "/deep.png"],
         args=[LONG_PATH], status=2, stdout=[],
         stderr=["as3embed: cannot open directory '%s': the path is longer than 260 bytes"
                 % LONG_PATH, NOTHING_SCANNED],
         klass="none"),
    # On Windows a backslash separates folders: POSIX only.
    dict(name="a backslash is part of a folder's name", only="posix",
         files=["x\\/inside.png", "x/outside.png"], args=["x\\"], status=0,
         stdout=[".", "..", "inside.png"],
         stderr=["x\\/inside.png:1: warning: " + OUTSIDE_DATA % ("asset found in x\\", "it")],
         klass=(["inside"], [])),
    # Under Wine the current folder is on drive Z:, so "Z:" is the current folder.
    dict(name="a path ending in a backslash or a drive's colon gets no second separator",
         only="windows",
         files=["data/hero.png", "top.mp3"], args=["data\\", "Z:"], status=0,
         stdout=[".", "..", "hero.png", ".", "..", "data", "top.mp3"],
         stderr=["Z:top.mp3:1: warning: " + OUTSIDE_DATA % ("asset found in Z:", "it")],
         klass=(["hero"], ["top"])),
    dict(name="xData.as being a directory",
         files=["data/hero.png", "xData.as/"], args=[], status=2,
         stdout=[".", "..", "hero.png"],
         stderr=["as3embed: cannot write 'xData.as': {is_directory}"],
         klass="dir"),
    dict(name="a write cut short by the file-size limit keeps the old file",
         files=["data/hero.png", "data/jump.mp3"], old=True, args=[], status=2,
         fsize_limit=100,
         stdout=[".", "..", "hero.png", "jump.mp3"],
         stderr=["as3embed: cannot write 'xData.as': {too_big}"],
         klass="old"),
    dict(name="an earlier xData.as is replaced whole",
         files=["data/hero.png"], old=True, args=[], status=0,
         stdout=[".", "..", "hero.png"], klass=(["hero"], [])),
    dict(name="names sort as NTFS keeps them: a-z read as A-Z, digits and underscores by their bytes",
         files=["data/" + n for n in ["B.png", "a.png", "_u.png", "zz.png", "10.png", "2.png",
                                      "Zz.mp3", "x_1.png", "x10.png", "x9.png", "AB_c.png",
                                      "abc.mp3", "X-2.mp3"]],
         args=[], status=0,
         stdout=[".", "..", "10.png", "2.png", "a.png", "abc.mp3", "AB_c.png", "B.png", "X-2.mp3",
                 "x10.png", "x9.png", "x_1.png", "Zz.mp3", "zz.png", "_u.png"],
         stderr=["data/X-2.mp3:1: warning: '-' cannot be part of the field name embed_X-2, so xData.as "
                 "will not compile; rename the file to use only letters, digits, '_' and '$'"],
         klass=(["10", "2", "a", "AB_c", "B", "x10", "x9", "x_1", "zz", "_u"],
                ["abc", "X-2", "Zz"])),
    dict(name="names outside ASCII come in UTF-8, in NTFS's order",
         files=["data/" + n for n in NON_ASCII_NAMES], args=[], status=0,
         stdout=[".", ".."] + NON_ASCII_NAMES,
         stderr=["data/\u20ac.png:1: warning: '\u20ac' (U+20AC) cannot be part of the field name embed_\u20ac"
                 " for the Flex SDK's mxmlc (the Royale compiler takes it); rename the file to use only letters, "
                 "digits, '_' and '$'",
                 "data/\U0001F600.mp3:1: warning: '\U0001F600' (U+1F600) cannot be part of the field name "
                 "embed_\U0001F600" + BAD_NAME],
         klass=(["a", "\u00e9clair", "\u03b1", "\u03a9", "\u20ac", "\u65e5\u672c"],
                ["\u00e9t\u00e9", "\u044f", "\U0001F600"])),
    dict(name="xData.as held open by another program is retried for 2 s, then kept", only="windows",
         hold="keep", files=["data/hero.png"], old=True, args=[], status=2,
         stdout=[".", "..", "hero.png"],
         stderr=["as3embed: cannot write 'xData.as': {held_open}"],
         klass="old", at_least=1.9),
    dict(name="xData.as let go of 300 ms after the program met it is replaced", only="windows",
         hold="release", files=["data/hero.png"], old=True, args=[], status=0,
         stdout=[".", "..", "hero.png"], klass=(["hero"], [])),
    # Wine turns SIGINT into the console's Ctrl-C; the process then ends
    # with status 0 under Wine.
    dict(name="Ctrl-C while xData.as is held removes the temporary file", only="windows",
         hold="interrupt", files=["data/hero.png"], old=True, args=[], status=None,
         stdout=[".", "..", "hero.png"], klass="old"),
    dict(name="a read-only xData.as fails at once with its own reason", only="windows",
         read_only=True, files=["data/hero.png"], old=True, args=[], status=2,
         stdout=[".", "..", "hero.png"],
         stderr=["as3embed: cannot write 'xData.as': {read_only}"],
         klass="old"),
    # Windows gives a move over it the same code as a move over a file held
    # open: it must be told at once, not waited on as one.
    dict(name="an xData.as the system keeps from being replaced fails at once with its reason",
         setting="immutable", files=["data/hero.png"], old=True, args=[], status=2,
         stdout=[".", "..", "hero.png"],
         stderr=["as3embed: cannot write 'xData.as': {immutable}"],
         klass="old", at_most=1.5),
    dict(name="a disk that fills while xData.as is written gives the full disk's reason",
         setting="full", files=["data/" + n for n in FULL_VOLUME_NAMES], old=True, args=[], status=2,
         stdout=[".", ".."] + FULL_VOLUME_NAMES,
         stderr=["as3embed: cannot write 'xData.as': {no_space}"],
         klass="old"),
    dict(name="data by its full path with a trailing separator is data",
         files=["data/hero.png"], args=["{here}/data/"], status=0,
         stdout=[".", "..", "hero.png"], klass=(["hero"], [])),
    # A drive's root has no "." or "..": the search finds nothing at all.
    dict(name="the root of an empty drive is an empty listing", only="windows", setting="drive",
         files=["drive/"], args=["{drive}\\"], status=0, stdout=[], klass=([], [])),
]


def expected_errors(case):
    """The case's lines on standard error, for the program under test."""
    if WINDOWS and "stderr_windows" in case:
        return case["stderr_windows"]
    return case.get("stderr", [])


def make_tree(root, names):
    for name in names:
        path = os.path.join(root, name)
        if name.endswith("/"):
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "wb").close()


def limit_file_size(limit):
    def apply():
        # The program must survive the limit by itself, so SIGXFSZ keeps its
        # default action here: a write past the limit kills an unprepared program.
        # A Windows program has no say over Unix signals: under Wine the limit
        # stands for a write that fails, so the signal is ignored for it.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN if WINDOWS else signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def run(program, args, cwd, fsize_limit=None, stdout=subprocess.PIPE):
    return subprocess.run(RUNNER + [program] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=stdout, stderr=subprocess.PIPE,
                          preexec_fn=limit_file_size(fsize_limit) if fsize_limit else None,
                          timeout=60)


def hold_open(path):
    """Starts HOLDER on `path` and waits until it has the file open."""
    holder = subprocess.Popen(RUNNER + [HOLDER, path], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    if holder.stdout.readline().strip() != b"held":
        holder.kill()
        holder.wait()
        return None
    return holder


def leftovers(root):
    return sorted(n for n in os.listdir(root) if n.startswith("xData.as") and n != "xData.as")


def run_while_held(program, args, root, holder, action):
    """Runs the program while `holder` holds xData.as; once its temporary
    file shows (it has met the held file), lets go or interrupts it."""
    process = subprocess.Popen(RUNNER + [program] + args, cwd=root, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 20
    while not leftovers(root) and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.01)
    if action == "release":
        time.sleep(0.3)
        holder.stdin.close()
    elif action == "interrupt":
        process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=60)
    return subprocess.CompletedProcess(process.args, process.returncode, out, err)


class CannotMake(Exception):
    """A case's setting cannot be made on this machine."""


def cannot_make(why):
    """A case that cannot be made here is skipped, but fails in CI."""
    return ["cannot be made here (%s), and CI is set" % why] if os.environ.get("CI") else why


def quiet(command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


@contextlib.contextmanager
def small_volume(root):
    """`root` on a file system of its own, too small for the class."""
    if not quiet(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", root]):
        raise CannotMake("mounting a small tmpfs needs root")
    try:
        yield
    finally:
        quiet(["umount", root])


@contextlib.contextmanager
def immutable(path):
    if not quiet(["chattr", "+i", path]):
        raise CannotMake("chattr +i is not allowed here")
    try:
        yield
    finally:
        quiet(["chattr", "-i", path])


@contextlib.contextmanager
def drive_letter(folder):
    """A free drive letter of the Wine prefix given to `folder`."""
    devices = os.path.join(os.environ.get("WINEPREFIX", ""), "dosdevices")
    if not RUNNER or not os.path.isdir(devices):
        raise CannotMake("no Wine prefix to map a drive in")
    free = [d for d in "qrstuvwxy" if not os.path.lexists(os.path.join(devices, d + ":"))]
    if not free:
        raise CannotMake("no free drive letter")
    link = os.path.join(devices, free[0] + ":")
    os.symlink(folder, link)
    try:
        yield free[0].upper() + ":"
    finally:
        os.remove(link)


def full_path(root):
    """`root` as the program spells a full path: under Wine on drive Z:."""
    return "Z:" + root.replace("/", "\\") if WINDOWS else root


def check_case(program, case):
    platform = "windows" if WINDOWS else "posix"
    if case.get("only", platform) != platform:
        return "for %s only" % case["only"]
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as root, contextlib.ExitStack() as setting:
        try:
            if case.get("setting") == "full":
                setting.enter_context(small_volume(root))
            make_tree(root, case["files"])
            xdata = os.path.join(root, "xData.as")
            if case.get("old"):
                with open(xdata, "wb") as f:
                    f.write(OLD_CLASS)
            drive = None
            if case.get("setting") == "immutable":
                setting.enter_context(immutable(xdata))
            elif case.get("setting") == "drive":
                drive = setting.enter_context(drive_letter(os.path.join(root, "drive")))
        except CannotMake as why:
            return cannot_make(str(why))
        args = [arg.format(here=full_path(root), drive=drive) for arg in case["args"]]
        if WINDOWS:
            args = [arg.replace("/", "\\") if "{here}" in template else arg
                    for arg, template in zip(args, case["args"])]
        return check_run(program, case, root, args)


def check_run(program, case, root, args):
    problems = []
    xdata = os.path.join(root, "xData.as")
    if case.get("hold") and HOLDER is None:
        return "no --holder given"
    if case.get("read_only"):
        os.chmod(xdata, 0o444)
    holder = hold_open(xdata) if case.get("hold") else None
    if case.get("hold") and holder is None:
        return ["the holder could not open xData.as"]
    started = time.monotonic()
    if case.get("hold") in ("release", "interrupt"):
        result = run_while_held(program, args, root, holder, case["hold"])
    else:
        result = run(program, args, root, case.get("fsize_limit"))
    took = time.monotonic() - started
    if holder:
        if not holder.stdin.closed:
            holder.stdin.close()
        holder.wait(timeout=60)

    if took < case.get("at_least", 0):
        problems.append("gave up after %.2f s" % took)
    if took > case.get("at_most", took):
        problems.append("took %.2f s" % took)
    if case["status"] is not None and result.returncode != case["status"]:
        problems.append("status %d, expected %d" % (result.returncode, case["status"]))
    expected_out = as_written("".join(n + "\n" for n in case["stdout"]))
    if result.stdout != expected_out:
        problems.append("stdout %r, expected %r" % (result.stdout, expected_out))
    expected_err = as_written("".join(line.format(**REASONS) + "\n"
                                      for line in expected_errors(case)))
    if result.stderr != expected_err:
        problems.append("stderr %r, expected %r" % (result.stderr, expected_err))

    klass = case["klass"]
    if klass == "old":
        if open(xdata, "rb").read() != OLD_CLASS:
            problems.append("the earlier xData.as was changed")
    elif klass == "none":
        if os.path.lexists(xdata):
            problems.append("xData.as was made")
    elif klass == "dir":
        if not os.path.isdir(xdata):
            problems.append("the xData.as directory was replaced")
    else:
        got = open(xdata, "rb").read() if os.path.isfile(xdata) else None
        if got != render_class(*klass):
            problems.append("xData.as %r, expected %r" % (got, render_class(*klass)))
        elif os.stat(xdata).st_mode & 0o777 != 0o666 & ~UMASK:
            problems.append("xData.as has mode %o" % (os.stat(xdata).st_mode & 0o777))
    if leftovers(root):
        problems.append("left behind: %s" % leftovers(root))
    return problems


def check_closed_pipe(program):
    """A reader that stops early ends the echo quietly; the job still gets done."""
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as root:
        names = ["asset%05d.png" % i for i in range(20000)]
        make_tree(root, ["data/" + n for n in names])
        reader = subprocess.Popen(["head", "-n", "1"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        result = run(program, [], root, stdout=reader.stdin)
        reader.stdin.close()
        first = reader.stdout.read()
        reader.wait()
        problems = []
        if (result.returncode, result.stderr, first) != (0, b"", as_written(".\n")):
            problems.append("status %d, stderr %r, head saw %r"
                            % (result.returncode, result.stderr, first))
        pictures = [n[:-4] for n in names]
        if open(os.path.join(root, "xData.as"), "rb").read() != render_class(pictures, []):
            problems.append("xData.as is not the whole class")
        return problems


def check_failing_stdout(program):
    """A full disk behind standard output is told once; xData.as is still written."""
    if not os.path.exists("/dev/full"):
        return None
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as root:
        make_tree(root, ["data/hero.png"])
        with open("/dev/full", "wb") as full:
            result = run(program, [], root, stdout=full)
        problems = []
        expected = as_written("as3embed: cannot write the list of entries to standard output: %s\n"
                              % REASONS["no_space"])
        if (result.returncode, result.stderr) != (1, expected):
            problems.append("status %d, stderr %r" % (result.returncode, result.stderr))
        if open(os.path.join(root, "xData.as"), "rb").read() != render_class(["hero"], []):
            problems.append("xData.as is not the whole class")
        return problems


def check_error_before_echo(program):
    """An error told during the scan comes out before the names of a folder
    listed before it whose echo still waits in its first piece (64 KiB), in
    a log or a terminal given both streams."""
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as root:
        names = ["data/n%04d_%s.png" % (i, "q" * 20) for i in range(1500)]  # about 46 KB of echo
        make_tree(root, names)
        result = subprocess.run(RUNNER + [program, "data", "missing"], cwd=root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        error = as_written("as3embed: cannot open directory 'missing': {missing}\n".format(**REASONS))
        if not result.stdout.startswith(error):
            return ["the error is not first: %r" % result.stdout[:80]]
        return []


def check_deleted_working_directory(program):
    """A current directory that was removed: told clearly, no crash."""
    if WINDOWS:
        # Windows keeps a program's current folder from being removed; Wine
        # puts the program in / instead.
        return "Windows does not let a current folder be removed"
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as root:
        gone = os.path.join(root, "gone")
        os.mkdir(gone)

        def enter_and_remove():
            os.chdir(gone)
            os.rmdir(gone)

        result = subprocess.run([program], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=enter_and_remove, timeout=60)
        expected = ("as3embed: cannot open directory 'data': {missing}\n"
                    + NOTHING_SCANNED + "\n").format(**REASONS).encode()
        if (result.returncode, result.stdout, result.stderr) != (2, b"", expected):
            return ["status %d, stdout %r, stderr %r"
                    % (result.returncode, result.stdout, result.stderr)]
        return []


def check_console(program):
    """In a console window names show as they were named. Wine gives a program
    run on a terminal a console, whose code page (437 here) would show the
    UTF-8 bytes of `é` as `Ã©`; script(1) makes the terminal."""
    if not WINDOWS:
        return "a console window is Windows' own"
    if not shutil.which("script"):
        return "no script(1) to run Wine on a terminal"
    names = ["\u00e9.png", "\u03a9.mp3", "\u65e5\u672c.png"]
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as root:
        make_tree(root, ["data/" + n for n in names])
        command = " ".join(shlex.quote(part) for part in RUNNER + [program])
        result = subprocess.run(["script", "-qec", command, "/dev/null"], cwd=root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        # What the terminal shows, less the console's cursor movements.
        screen = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", result.stdout)
        missing = [name for name in names if name.encode("utf-8") not in screen]
        if result.returncode != 0 or missing:
            return ["status %d, %s not shown: %r" % (result.returncode, missing, screen)]
        return []


def check_example(program, example):
    """The example project gives exactly the class its golden file holds."""
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as root:
        project = os.path.join(root, "demo")
        shutil.copytree(os.path.join(example, "demo"), project,
                        ignore=shutil.ignore_patterns("xData.as", "*.swf"))
        result = run(program, [], project)
        golden = open(os.path.join(HERE, "..", "golden", "two_pictures_one_sound.as"), "rb").read()
        golden = golden.replace(b"\n", NEWLINE)
        got = open(os.path.join(project, "xData.as"), "rb").read()
        expected_out = as_written(".\n..\nhero.png\njump.mp3\nreadme.txt\ntile_2.png\n")
        if (result.returncode, result.stdout, result.stderr, got) != (0, expected_out, b"", golden):
            return ["status %d, stdout %r, stderr %r, xData.as %r"
                    % (result.returncode, result.stdout, result.stderr, got)]
        return []


# (pictures, sounds): the class is 278 bytes, and each picture or sound name
# of n bytes adds 107 + 4n or 105 + 4n; CR LF adds a byte to every line, 17
# to the empty class and 2 to each asset's two lines.
SIZED_CLASSES = [
    ([], []),
    (["hero"], []),
    ([], ["jump"]),
    (["hero", "tile_2"], ["jump"]),
    (["p" * 100, "q"], ["s", "tt", "uuu"]),
]


def check_sizes(program):
    """xData.as has the size its lines add up to."""
    empty, picture, sound = (295, 109, 107) if WINDOWS else (278, 107, 105)
    problems = []
    for pictures, sounds in SIZED_CLASSES:
        with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as root:
            make_tree(root, ["data/%s.png" % n for n in pictures] +
                      ["data/%s.mp3" % n for n in sounds] + ["data/"])
            run(program, [], root)
            xdata = os.path.join(root, "xData.as")
            size = os.path.getsize(xdata) if os.path.isfile(xdata) else None
            expected = (empty + sum(picture + 4 * len(n) for n in pictures)
                        + sum(sound + 4 * len(n) for n in sounds))
            if size != expected:
                problems.append("%r, %r: %s bytes, expected %d" % (pictures, sounds, size, expected))
    return problems


def outcome(command, files, where=None):
    """Runs `command` in a fresh folder (inside `where`) holding `files`:
    status, stdout, stderr, xData.as."""
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-", dir=where) as root:
        make_tree(root, files)
        result = subprocess.run(command, cwd=root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        xdata = os.path.join(root, "xData.as")
        got = open(xdata, "rb").read() if os.path.isfile(xdata) else b""
        return result.returncode, result.stdout, result.stderr, got


# Folders that either program must turn into the same bytes, but for CR LF.
COMPARED_FOLDERS = [
    ("no asset", ["data/readme.txt"]),
    ("case, digits and underscores",
     ["data/" + n for n in ["B.png", "a.png", "_u.png", "zz.png", "10.png", "2.png", "Zz.mp3",
                            "x_1.png", "x10.png", "x9.png", "AB_c.png", "abc.mp3", "X-2.mp3",
                            "Logo.PNG", "dir.png/", "notes.txt"]]),
    ("the demo's assets", ["data/hero.png", "data/tile_2.png", "data/jump.mp3", "data/readme.txt"]),
    ("names of 255 characters", ["data/" + "n" * 251 + ".png", "data/" + "s" * 251 + ".mp3"]),
    ("names outside ASCII", ["data/" + n for n in NON_ASCII_NAMES] + ["data/\u00c9clair.png", "data/\u0430.png"]),
]


def check_same_on_linux(linux_program, program, files, where=None):
    """The same folder: the same echo and xData.as on Linux and on Windows, but for CR LF."""
    linux = outcome([linux_program], files, where)
    windows = outcome(RUNNER + [program], files, where)
    crlf = tuple(part.replace(b"\n", b"\r\n") if isinstance(part, bytes) else part
                 for part in linux)
    if windows != crlf:
        return ["Linux gave %r, Windows %r" % (linux, windows)]
    return []


# 100 CJK letters and ".png": 304 bytes of UTF-8, which NTFS holds and the
# search's record (259 bytes) does not.
LONG_NAME = "\u4e00" * 100 + ".png"


def check_long_name_on_ntfs(linux_program, program):
    """A name longer than the search's record, on a real NTFS volume: both
    programs tell it (status 1) and give the same echo, with the name cut at
    whole characters, and the same class, but for CR LF."""
    files = ["data/a.png", "data/" + LONG_NAME]
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as work:
        try:
            with volumes.mounted("ntfs", work) as folder:
                linux = outcome([linux_program], files, folder)
                problems = check_same_on_linux(linux_program, program, files, folder)
        except volumes.Unmountable as why:
            return cannot_make(str(why))
    told = ("as3embed: cannot list 'data/%s' whole: its name takes 304 bytes, more than the 259 the "
            "directory search holds\n" % LONG_NAME).encode()
    if (linux[0], linux[2]) != (1, told):
        problems.append("Linux: status %d, stderr %r" % (linux[0], linux[2]))
    return problems


def check_without_manifest(program):
    """A Windows that ignores the manifest gives names in code page 1252, with
    best fit: each such picture or sound is warned about by its true name's
    listing; the echo and xData.as keep the names as the search gave them."""
    files = ["data/" + n for n in ["a.png", "\u00e9.png", "\u03a9.png", "\u65e5\u672c.mp3", "notes\u00e9.txt"]]
    status, out, err, klass = outcome(RUNNER + [program], files)
    code_page = ("Windows gave this name in code page 1252, which cannot hold it as it is named, so "
                 "xData.as will not compile or may embed another file; rename the file using only ASCII "
                 "letters, digits and '_'")
    # In the order Wine sorts a listing in.
    expected_out = b".\r\n..\r\na.png\r\nnotes\xe9.txt\r\n\xe9.png\r\nO.png\r\n??.mp3\r\n"
    rename = b", so xData.as will not compile; rename the file to use only letters, digits, '_' and '$'"
    # Then the names' own warnings, for the names as the search gave them.
    expected_warnings = [b"data/\\xE9.png:1: warning: " + code_page.encode(),
                         b"data/O.png:1: warning: " + code_page.encode(),
                         b"data/??.mp3:1: warning: " + code_page.encode(),
                         b"data/\\xE9.png:1: warning: the byte \\xE9, which is not UTF-8 text, cannot be part of "
                         b"the field name embed_\\xE9" + rename,
                         b"data/??.mp3:1: warning: '?' cannot be part of the field name embed_??" + rename]
    problems = []
    if (status, out) != (0, expected_out):
        problems.append("status %d, stdout %r, expected %r" % (status, out, expected_out))
    if err != b"".join(line + b"\r\n" for line in expected_warnings):
        problems.append("stderr %r" % err)
    if klass != class_text.render([b"a", b"\xe9", b"O"], [b"??"]).replace(b"\n", b"\r\n"):
        problems.append("xData.as %r" % klass)
    return problems


def compared_with_linux(linux_program, program):
    """The checks that need the Linux program beside the Windows one."""
    if not os.access(linux_program, os.X_OK):
        missing = ["no Linux program at %s: build it first (cmake --workflow --preset ci)"
                   % linux_program]
        return [("the same folder on Linux and Windows", lambda: missing)]
    checks = [("the same folder on Linux and Windows: %s" % name,
               lambda files=files: check_same_on_linux(linux_program, program, files))
              for name, files in COMPARED_FOLDERS]
    checks.append(("a name too long for the search, on NTFS, on Linux and Windows",
                   lambda: check_long_name_on_ntfs(linux_program, program)))
    return checks


def main():
    global WINDOWS, RUNNER, NEWLINE, HOLDER, REASONS
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--windows", action="store_true",
                        help="the program is the Windows one")
    parser.add_argument("--holder", help="the program that holds a file open (Windows)")
    parser.add_argument("--compare-with", metavar="LINUX_PROGRAM",
                        help="the Linux program, to compare the Windows one with")
    parser.add_argument("--without-manifest", metavar="PROGRAM",
                        help="the Windows program built without its manifest")
    parser.add_argument("--runner", nargs=argparse.REMAINDER, default=[],
                        help="the command the program runs under, to the end of the line")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    if options.windows:
        WINDOWS, NEWLINE, REASONS = True, b"\r\n", WINDOWS_REASONS
        RUNNER = options.runner
        HOLDER = options.holder and os.path.abspath(options.holder)
        # Wine takes the code page and the language of its messages from the
        # locale: the expectations are an English one's.
        os.environ["LC_ALL"] = "C.UTF-8"

    checks = [(case["name"], lambda case=case: check_case(program, case)) for case in CASES]
    checks += [
        ("the example project", lambda: check_example(program, os.path.join(HERE, "..", "..", "examples"))),
        ("a closed pipe ends the echo quietly", lambda: check_closed_pipe(program)),
        ("a failing standard output is told once", lambda: check_failing_stdout(program)),
        ("an error during the scan comes before the names still held", lambda: check_error_before_echo(program)),
        ("a deleted working directory", lambda: check_deleted_working_directory(program)),
        ("a console window shows the names as named", lambda: check_console(program)),
        ("xData.as has the size its lines add up to", lambda: check_sizes(program)),
    ]
    if options.compare_with:
        checks += compared_with_linux(os.path.abspath(options.compare_with), program)
    if options.without_manifest:
        checks.append(("without the manifest, names outside ASCII are warned about",
                       lambda: check_without_manifest(os.path.abspath(options.without_manifest))))
    failed = skipped = 0
    for name, check in checks:
        problems = check()
        # None or a reason: the case cannot be made here.
        if problems is None or isinstance(problems, str):
            print("SKIP  %s%s" % (name, ": " + problems if problems else ""))
            skipped += 1
            continue
        print("%s  %s" % ("FAIL" if problems else "ok  ", name))
        for problem in problems:
            print("      " + problem)
        failed += bool(problems)
    print("%d passed, %d failed, %d skipped" % (len(checks) - failed - skipped, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
