#!/usr/bin/env python3
"""Checks the manual page doc/as3embed.1, the reference of every line the
tool prints:

- every error, note and warning line that the program prints over a set of
  projects made to give each kind it can give here (folders missing or too
  long, a dash argument, standard output full, a file size limit, a name of
  every kind of warning) is among the example lines of the page (its .EX ...
  .EE blocks), exactly;
- so is every such line that README.md or a file of doc/ shows in a code
  block, and every warning is in the form PLACE:1: warning: WHAT;
- the page's .TH line names the project's version;
- `man --warnings` has nothing to say about the page.

Exit status 0 when all holds, 1 when not, 77 (skipped) when man is missing,
unless CI is set or --require given.

  check_manual.py --as3embed PATH [--require]
"""

import argparse
import glob
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree
from check_packages import project_version  # noqa: E402 (the version CMakeLists.txt names)

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
PAGE = os.path.join(SOURCE, "doc", "as3embed.1")
SKIP_CODE = 77

# The roff escapes the page's example lines may use, and what they stand for.
ESCAPES = {r"\(aq": "'", r"\(dq": '"', r"\(rs": "\\", r"\e": "\\", r"\-": "-", r"\&": ""}


def plain(roff_line):
    """The text a line of the page shows; an escape not in ESCAPES is an
    error, so that a line is never compared in a form it does not show."""
    def replace(match):
        escape = match.group(0)
        if escape not in ESCAPES:
            raise ValueError("the escape %s is not known to check_manual.py: %r" % (escape, roff_line))
        return ESCAPES[escape]
    return re.sub(r"\\\(..|\\.", replace, roff_line)


def shown_forms(text):
    """The error, note and warning lines of a Markdown text's code blocks."""
    forms, in_block = [], False
    for line in text.splitlines():
        if line.lstrip().startswith("```"):
            in_block = not in_block
        elif in_block and (line.startswith("as3embed: ") or ": warning: " in line):
            forms.append(line)
    return forms


def documents():
    """The Markdown files that may show the tool's lines: name -> text."""
    texts = {}
    for path in [os.path.join(SOURCE, "README.md")] + sorted(glob.glob(os.path.join(SOURCE, "doc", "*.md"))):
        with open(path, encoding="utf-8") as f:
            texts[os.path.relpath(path, SOURCE)] = f.read()
    return texts


# Projects whose runs give every line the program can give on this platform
# without a fault of the machine: each is the files to make (bytes, as a
# name may not be UTF-8), the arguments, and how the run is set up.
LONG_PATH = "d" * 200 + "/" + "e" * 60  # 261 bytes, shown in the page as PATH
WARNING_FILES = ["data/my sprite.png", "data/done\u2713.png", b"data/h\xe9ro.png", "data/5\u20ac.png",
                 'data/say"hi".png', "data/two\nlines.mp3", "data/hero.png", "data/Hero.png", "data/Logo.PNG",
                 "data/x.png", "data/x.mp3", "data/x$mp3.mp3", "extra/hero.png", "extra/tile.png",
                 "sounds/jump.mp3", "data/coin\u00a0.png", "data/gem\u00ad.png", "data/jet.png", "data/jet\u00a0.png",
                 "data/bar\u2028.png", "data/._hero.png", "data/\u00c4rger.png", "data/\u00e4rger.png",
                 "data/Map.PNG", "data/Map.png"]
RUNS = [
    ("folders that cannot be opened", [], ["missing", "--help", LONG_PATH], None),
    ("standard output full", ["data/hero.png"], [], "full output"),
    ("a limit on the size of a file", ["data/hero.png"], [], "size limit"),
    ("a name of every kind of warning", WARNING_FILES, ["data", "extra", "sounds"], None),
    ("a folder given three times", ["data/a.png"], ["data", "data", "data"], None),
]


def limited_file_size():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))


def printed_lines(as3embed):
    """The lines the program printed to standard error over RUNS."""
    lines = []
    for _, files, args, setup in RUNS:
        with tempfile.TemporaryDirectory(prefix="as3embed-manual-") as project:
            os.makedirs(os.path.join(project, LONG_PATH))
            for name in files:
                path = os.path.join(project.encode(), name if isinstance(name, bytes) else name.encode())
                os.makedirs(os.path.dirname(path), exist_ok=True)
                open(path, "wb").close()
            with open(os.devnull if setup != "full output" else "/dev/full", "wb") as out:
                result = subprocess.run([as3embed] + args, cwd=project, stdout=out, stderr=subprocess.PIPE,
                                        preexec_fn=limited_file_size if setup == "size limit" else None,
                                        timeout=60)
        for line in result.stderr.decode("utf-8").splitlines():
            lines.append(line.replace(LONG_PATH, "PATH"))
    return lines


def page_examples(page):
    lines, in_example = set(), False
    for line in page.splitlines():
        if line.startswith(".EX"):
            in_example = True
        elif line.startswith(".EE"):
            in_example = False
        elif in_example:
            lines.add(plain(line))
    return lines


def page_problems(page, printed):
    problems = []
    examples = page_examples(page)
    problems += ["the program printed a line the page lacks: %s" % line for line in printed if line not in examples]
    for name, text in documents().items():
        forms = shown_forms(text)
        problems += ["%s shows a warning not in the form PLACE:1: warning: WHAT: %s" % (name, form)
                     for form in forms if ": warning: " in form and ":1: warning: " not in form]
        problems += ["%s shows a line the page lacks: %s" % (name, form) for form in forms if form not in examples]
    title = re.search(r'^\.TH AS3EMBED 1 \S+ "as3embed ([^"]+)"', page, re.M)
    if not title or title.group(1) != project_version():
        problems.append("the .TH line does not name version %s" % project_version())
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--as3embed", required=True)
    parser.add_argument("--require", action="store_true")
    options = parser.parse_args()
    required = bool(os.environ.get("CI")) or options.require
    with open(PAGE, encoding="utf-8") as f:
        page = f.read()
    printed = printed_lines(os.path.abspath(options.as3embed))
    kinds = ["cannot open directory", "the path is longer", "note: ", "no directory could be scanned",
             "standard output", "File too large", ":1: warning: "]
    problems = ["no run printed a line with %r: have the runs stopped giving it?" % kind
                for kind in kinds if not any(kind in line for line in printed)]
    problems += page_problems(page, printed)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("the page holds the %d lines the program printed and every line the README and doc/ show"
          % len(printed))

    if shutil.which("man") is None:
        print("man is not installed" + ("" if required else "; SKIPPED"))
        return 1 if required else SKIP_CODE
    # As lintian runs it: UTF-8 output, the formatter's warnings on.
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", PAGE], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=60)
    if result.returncode != 0 or result.stderr:
        print("man --warnings: status %d\n%s" % (result.returncode, result.stderr))
        return 1
    print("man --warnings: nothing to say")
    return 0


if __name__ == "__main__":
    sys.exit(main())
