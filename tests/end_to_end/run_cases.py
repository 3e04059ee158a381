#!/usr/bin/env python3
"""Runs the as3embed program as a process over a table of cases, each in a
fresh temporary folder, and checks its exit status, standard output,
standard error and xData.as byte for byte.

  run_cases.py --program build/dev/as3embed
  run_cases.py --program build/windows/as3embed.exe --windows --runner wine

With --windows the expectations are the Windows program's: CR LF line ends,
names in the ANSI code page, FormatMessage's words as Wine gives them.
--compare-with LINUX_PROGRAM adds the checks that need both programs.
"""

import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # tests/

import class_text  # noqa: E402

# The reasons the C library gives, as the program prints them.
REASONS = {
    "missing": os.strerror(2),
    "not_directory": os.strerror(20),
    "is_directory": os.strerror(21),
    "too_big": os.strerror(27),
    "no_space": os.strerror(28),
}

# The Windows program's reasons, in the words Wine's FormatMessage gives, or
# the C library's where no Windows code comes with the failure: a write past
# the file-size limit comes back from the C library as EINVAL alone.
WINDOWS_REASONS = {
    "missing": "Path not found",
    "not_directory": "Invalid name",
    "is_directory": "Access denied",
    "held_open": "Access denied",
    "too_big": "Invalid argument",
    "no_space": "Disk full",
}

# The program under test; main() sets these for the Windows program.
WINDOWS = False
RUNNER = []              # the command it runs under, as Wine
NEWLINE = b"\n"          # what a line feed becomes in its text output
NAME_ENCODING = "utf-8"  # how names come back from its directory search
HOLDER = None            # a program that holds a file open (Windows)


def as_written(text):
    """`text` as the program writes it: names in its code, lines ending in NEWLINE."""
    return text.encode(NAME_ENCODING, "surrogateescape").replace(b"\n", NEWLINE)


def render_class(pictures, sounds):
    """The class text for the given asset names, as the program writes it."""
    def encoded(names):
        return [n.encode(NAME_ENCODING, "surrogateescape") for n in names]
    return class_text.render(encoded(pictures), encoded(sounds)).replace(b"\n", NEWLINE)


HERE = os.path.dirname(os.path.abspath(__file__))
UMASK = os.umask(0o022)
os.umask(UMASK)

OLD_CLASS = b"// a good xData.as from an earlier run\n"

# The endings of the warnings' lines, as the program prints them.
BAD_NAME = ", so xData.as will not compile; rename the file to use only letters, digits, '_' and '$'"
CLASH = ", so xData.as will not compile; keep one and rename or remove the others"
ODD_ENDING = " is not embedded: only names ending in \".png\" or \".mp3\", in lower case, are; rename it to "
OUTSIDE_DATA = " found here will be looked for under data/; move them there"
NO_OPTIONS = ("as3embed: note: as3embed takes no options; every argument is a directory to scan. "
              "Usage: as3embed [DIRECTORY ...]")
LONG_PATH = "d" * 200 + "/" + "e" * 60  # 261 characters

# Each case: files and folders to make (a name ending in "/" is a folder),
# the arguments, and what must come out. "class" is the (pictures, sounds)
# that xData.as must hold, or "old" when an earlier xData.as must survive.
# "only" names the one platform a case is for; "hold" keeps xData.as open in
# another program during the run.
CASES = [
    dict(name="no argument scans data alone",
         files=["data/hero.png", "data/jump.mp3", "data/notes.txt", "other/extra.png"],
         args=[], status=0,
         stdout=[".", "..", "hero.png", "jump.mp3", "notes.txt"],
         klass=(["hero"], ["jump"])),
    dict(name="two arguments are scanned in order and data is not",
         files=["data/skipped.png", "b/b1.png", "a/a1.png", "a/a2.mp3"],
         args=["b", "a"], status=0,
         stdout=[".", "..", "b1.png", ".", "..", "a1.png", "a2.mp3"],
         stderr=["b: warning: xData.as embeds from data/ only, so the 1 asset" + OUTSIDE_DATA,
                 "a: warning: xData.as embeds from data/ only, so the 2 assets" + OUTSIDE_DATA],
         klass=(["b1", "a1"], ["a2"])),
    dict(name="the same directory twice gives its assets twice",
         files=["data/hero.png", "data/jump.mp3"],
         args=["data", "data"], status=0,
         stdout=[".", "..", "hero.png", "jump.mp3"] * 2,
         stderr=["data/hero.png: warning: the field embed_hero is declared 2 times, "
                 "for data/hero.png and data/hero.png" + CLASH,
                 "data/jump.mp3: warning: the field embed_jump is declared 2 times, "
                 "for data/jump.mp3 and data/jump.mp3" + CLASH],
         klass=(["hero", "hero"], ["jump", "jump"])),
    dict(name="an empty argument scans the current directory",
         files=["top.png", "data/inner.png"],
         args=[""], status=0,
         stdout=[".", "..", "data", "top.png"],
         stderr=[".: warning: xData.as embeds from data/ only, so the 1 asset" + OUTSIDE_DATA],
         klass=(["top"], [])),
    dict(name="an argument starting with a dash is a path",
         files=["-v/dash.mp3"],
         args=["-v"], status=0,
         stdout=[".", "..", "dash.mp3"],
         stderr=["-v: warning: xData.as embeds from data/ only, so the 1 asset" + OUTSIDE_DATA],
         klass=([], ["dash"])),
    dict(name="names are classified by their exact ending alone",
         files=["data/.png", "data/.mp3", "data/Logo.PNG", "data/a.png.bak", "data/dir.png/",
                "data/100%s.png", "data/my sprite.png"],
         args=[], status=0,
         stdout=[".", "..", ".mp3", ".png", "100%s.png", "a.png.bak", "dir.png", "Logo.PNG",
                 "my sprite.png"],
         stderr=["data/100%s.png: warning: '%' cannot be part of the field name embed_100%s" + BAD_NAME,
                 "data/my sprite.png: warning: ' ' cannot be part of the field name embed_my sprite"
                 + BAD_NAME,
                 "data/Logo.PNG: warning: Logo.PNG" + ODD_ENDING + "Logo.png to embed it",
                 "data/.png: warning: the field embed_ is declared 2 times, for data/.png and data/.mp3"
                 + CLASH],
         klass=(["", "100%s", "dir", "my sprite"], [""])),
    # Wine shows a name that is not UTF-8 on the Linux disk as "?": POSIX only.
    dict(name="warnings escape what would break their line, and change nothing else", only="posix",
         files=["data/two\nlines.png", "data/h\udce9ro.mp3", "data/fine.png", "data/Fine.png"],
         args=["data/"], status=0,
         stdout=[".", "..", "Fine.png", "fine.png", "h\udce9ro.mp3", "two\nlines.png"],
         stderr=["data/two\\nlines.png: warning: '\\n' breaks the quoted embed path and Dictionary key"
                 + BAD_NAME,
                 "data/h\\xE9ro.mp3: warning: the byte \\xE9, which is not UTF-8 text, cannot be part of "
                 "the field name embed_h\\xE9ro" + BAD_NAME,
                 "data/Fine.png: warning: data/Fine.png and data/fine.png differ only in case, so on a "
                 "case-insensitive file system (as on Windows and macOS) they are the same file; "
                 "rename all but one"],
         klass=(["Fine", "fine", "two\nlines"], ["h\udce9ro"])),
    dict(name="a missing directory among good ones",
         files=["a/a1.png", "c/c1.mp3"],
         args=["a", "missing", "c"], status=1,
         stdout=[".", "..", "a1.png", ".", "..", "c1.mp3"],
         stderr=["as3embed: cannot open directory 'missing': {missing}",
                 "a: warning: xData.as embeds from data/ only, so the 1 asset" + OUTSIDE_DATA,
                 "c: warning: xData.as embeds from data/ only, so the 1 asset" + OUTSIDE_DATA],
         klass=(["a1"], ["c1"])),
    dict(name="no data folder at all still writes the empty class",
         files=[], args=[], status=1,
         stdout=[],
         stderr=["as3embed: cannot open directory 'data': {missing}"],
         klass=([], [])),
    # Windows gives another reason for such a name: POSIX only.
    dict(name="a path that would break its message line is shown escaped", only="posix",
         files=[], args=["two\nlines"], status=1, stdout=[],
         stderr=["as3embed: cannot open directory 'two\\nlines': {missing}"],
         klass=([], [])),
    dict(name="data by another spelling is data",
         files=["data/hero.png", "data/jump.mp3"], args=["data/../data"], status=0,
         stdout=[".", "..", "hero.png", "jump.mp3"], klass=(["hero"], ["jump"])),
    dict(name="a file given as a directory",
         files=["plain.png"], args=["plain.png"], status=1, stdout=[],
         stderr=["as3embed: cannot open directory 'plain.png': {not_directory}"],
         klass=([], [])),
    dict(name="a dash argument that names nothing",
         files=[], args=["--help"], status=1, stdout=[],
         stderr=["as3embed: cannot open directory '--help': {missing}", NO_OPTIONS],
         klass=([], [])),
    dict(name="a path over 260 characters is refused, not cut",
         files=[LONG_PATH[:200] + "/parent.png", LONG_PATH + "/deep.png"],
         args=[LONG_PATH], status=1, stdout=[],
         stderr=["as3embed: cannot open directory '%s': the path is longer than 260 characters"
                 % LONG_PATH],
         klass=([], [])),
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
         stderr=["data/X-2.mp3: warning: '-' cannot be part of the field name embed_X-2, so xData.as "
                 "will not compile; rename the file to use only letters, digits, '_' and '$'"],
         klass=(["10", "2", "a", "AB_c", "B", "x10", "x9", "x_1", "zz", "_u"],
                ["abc", "X-2", "Zz"])),
    dict(name="names outside ASCII come back in the platform's code (UTF-8, or code page 1252)",
         files=["data/zebra.png", "data/\u00e9clair.png", "data/\u00fcber.mp3"],
         args=[], status=0,
         stdout=[".", "..", "zebra.png", "\u00e9clair.png", "\u00fcber.mp3"],
         # UTF-8 letters compile; the bytes of code page 1252 are not UTF-8 text.
         stderr_windows=["data/\\x%02X%s: warning: the byte \\x%02X, which is not UTF-8 text, cannot be part "
                         "of the field name embed_\\x%02X%s, so xData.as will not compile; rename the file "
                         "to use only letters, digits, '_' and '$'" % (code, rest + ending, code, code, rest)
                         for code, rest, ending in [(0xE9, "clair", ".png"), (0xFC, "ber", ".mp3")]],
         klass=(["zebra", "\u00e9clair"], ["\u00fcber"])),
    dict(name="xData.as held open by another program keeps it", only="windows", hold=True,
         files=["data/hero.png"], old=True, args=[], status=2,
         stdout=[".", "..", "hero.png"],
         stderr=["as3embed: cannot write 'xData.as': {held_open}"],
         klass="old"),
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


def check_case(program, case):
    platform = "windows" if WINDOWS else "posix"
    if case.get("only", platform) != platform:
        return "for %s only" % case["only"]
    problems = []
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as root:
        make_tree(root, case["files"])
        xdata = os.path.join(root, "xData.as")
        if case.get("old"):
            with open(xdata, "wb") as f:
                f.write(OLD_CLASS)
        if case.get("hold") and HOLDER is None:
            return "no --holder given"
        holder = hold_open(xdata) if case.get("hold") else None
        if case.get("hold") and holder is None:
            return ["the holder could not open xData.as"]
        result = run(program, case["args"], root, case.get("fsize_limit"))
        if holder:
            holder.stdin.close()
            holder.wait(timeout=60)

        if result.returncode != case["status"]:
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
                    "as3embed: cannot write 'xData.as': {missing}\n").format(**REASONS).encode()
        if (result.returncode, result.stdout, result.stderr) != (2, b"", expected):
            return ["status %d, stdout %r, stderr %r"
                    % (result.returncode, result.stdout, result.stderr)]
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


def outcome(command, files):
    """Runs `command` in a fresh folder holding `files`: status, stdout, stderr, xData.as."""
    with tempfile.TemporaryDirectory(prefix="as3embed-e2e-") as root:
        make_tree(root, files)
        result = subprocess.run(command, cwd=root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        xdata = os.path.join(root, "xData.as")
        got = open(xdata, "rb").read() if os.path.isfile(xdata) else b""
        return result.returncode, result.stdout, result.stderr, got


# Folders of ASCII names that either program must turn into the same bytes,
# but for CR LF.
COMPARED_FOLDERS = [
    ("no asset", ["data/readme.txt"]),
    ("case, digits and underscores",
     ["data/" + n for n in ["B.png", "a.png", "_u.png", "zz.png", "10.png", "2.png", "Zz.mp3",
                            "x_1.png", "x10.png", "x9.png", "AB_c.png", "abc.mp3", "X-2.mp3",
                            "Logo.PNG", "dir.png/", "notes.txt"]]),
    ("the demo's assets", ["data/hero.png", "data/tile_2.png", "data/jump.mp3", "data/readme.txt"]),
    ("names of 255 characters", ["data/" + "n" * 251 + ".png", "data/" + "s" * 251 + ".mp3"]),
]


def check_same_on_linux(linux_program, program, files):
    """The same folder: the same echo and xData.as on Linux and on Windows, but for CR LF."""
    linux = outcome([linux_program], files)
    windows = outcome(RUNNER + [program], files)
    crlf = tuple(part.replace(b"\n", b"\r\n") if isinstance(part, bytes) else part
                 for part in linux)
    if windows != crlf:
        return ["Linux gave %r, Windows %r" % (linux, windows)]
    assets = sum(1 for name in files if name.rstrip("/").endswith((".png", ".mp3")))
    if len(windows[3]) != len(linux[3]) + 17 + 2 * assets:
        return ["xData.as: %d bytes on Windows, %d on Linux" % (len(windows[3]), len(linux[3]))]
    return []


def check_code_page(linux_program, program):
    """A name outside ASCII: its UTF-8 bytes on Linux, code page 1252 on Windows."""
    files = ["data/\u00e9.png"]
    linux = outcome([linux_program], files)
    windows = outcome(RUNNER + [program], files)
    problems = []
    if linux[1] != b".\n..\n\xc3\xa9.png\n" or b"embed_\xc3\xa9:Class" not in linux[3]:
        problems.append("Linux gave %r" % (linux,))
    if windows[1] != b".\r\n..\r\n\xe9.png\r\n" or b"embed_\xe9:Class" not in windows[3]:
        problems.append("Windows gave %r" % (windows,))
    if windows[3] != linux[3].replace(b"\xc3\xa9", b"\xe9").replace(b"\n", b"\r\n"):
        problems.append("the two xData.as differ in more than that name and CR LF")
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
    checks.append(("a name outside ASCII on Linux and Windows",
                   lambda: check_code_page(linux_program, program)))
    return checks


def main():
    global WINDOWS, RUNNER, NEWLINE, NAME_ENCODING, HOLDER, REASONS
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--windows", action="store_true",
                        help="the program is the Windows one")
    parser.add_argument("--holder", help="the program that holds a file open (Windows)")
    parser.add_argument("--compare-with", metavar="LINUX_PROGRAM",
                        help="the Linux program, to compare the Windows one with")
    parser.add_argument("--runner", nargs=argparse.REMAINDER, default=[],
                        help="the command the program runs under, to the end of the line")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    if options.windows:
        WINDOWS, NEWLINE, NAME_ENCODING, REASONS = True, b"\r\n", "cp1252", WINDOWS_REASONS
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
        ("a deleted working directory", lambda: check_deleted_working_directory(program)),
        ("xData.as has the size its lines add up to", lambda: check_sizes(program)),
    ]
    if options.compare_with:
        checks += compared_with_linux(os.path.abspath(options.compare_with), program)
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
