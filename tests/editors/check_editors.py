#!/usr/bin/env python3
"""Checks that editors take as3embed's own warning lines as warnings located
in the files they name: vim's quickfix list with its default 'errorformat',
Emacs's compilation mode (both run non-interactively), and VS Code's $gcc
problem matcher, whose expression is applied here.

The project below gives every kind of warning, at places that are real
files, so that each line must lead an editor to an existing file, line 1.

Exit status 0 when all holds, 1 when not, 77 (skipped) when vim or Emacs is
missing, unless CI is set or --require given.

  check_editors.py --as3embed PATH [--require]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP_CODE = 77

# The files of the project, and the directories as3embed is given. A name
# holding a double quote is left out: vim's default 'errorformat' reads
# `"NAME"` as a file name of its own (the README says so).
FILES = ["data/my sprite.png", "data/5\u20ac.png", "data/hero.png", "data/hero.mp3", "extra/hero.png", "data/Tile.png",
         "data/tile.png", "data/Logo.PNG", "extra/a-b.png", "my assets/x.mp3"]
DIRECTORIES = ["data", "extra", "my assets"]

# VS Code's $gcc problem matcher: file, line, column, severity, message.
GCC_MATCHER = re.compile(r"^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$")

WARNING = ":1: warning: "


def warning_lines(as3embed, project):
    result = subprocess.run([as3embed] + DIRECTORIES, cwd=project, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, timeout=60)
    return result.stderr.decode("utf-8").splitlines()


def run_editor(command, script, project, lines):
    """Runs an editor's check script over `lines`; returns its output lines."""
    lines_file, out_file = os.path.join(project, "warnings.txt"), os.path.join(project, "found.txt")
    with open(lines_file, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    env = dict(os.environ, AS3EMBED_LINES=lines_file, AS3EMBED_OUT=out_file, LC_ALL="C.UTF-8", HOME=project)
    subprocess.run(command + [os.path.join(HERE, script)], cwd=project, env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120, check=True)
    with open(out_file, encoding="utf-8") as f:
        return f.read().splitlines()


def compare(editor, lines, found, expected_for):
    """Problems where what the editor found for each line is not expected_for(place)."""
    if len(found) != len(lines):
        return ["%s: %d entries for %d lines: %r" % (editor, len(found), len(lines), found)]
    return ["%s read %r as %r" % (editor, line, got)
            for line, got in zip(lines, found) if got != expected_for(line.split(WARNING, 1)[0])]


def gcc_matches(line):
    match = GCC_MATCHER.match(line)
    return "\t".join(match.group(1, 2, 4)) if match else "no match"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--as3embed", required=True)
    parser.add_argument("--require", action="store_true")
    options = parser.parse_args()
    required = options.require or bool(os.environ.get("CI"))

    with tempfile.TemporaryDirectory(prefix="as3embed-editors-") as project:
        for name in FILES:
            os.makedirs(os.path.join(project, os.path.dirname(name)), exist_ok=True)
            open(os.path.join(project, name), "wb").close()
        lines = warning_lines(os.path.abspath(options.as3embed), project)
        problems = []
        kinds = ["cannot be part of the field name", "is declared", "differ only in case", "is not embedded",
                 "will be looked for under data/"]
        problems += ["no warning says %r" % kind for kind in kinds if not any(kind in line for line in lines)]
        for line in lines:
            place = line.split(WARNING, 1)[0]
            if place == line or not os.path.isfile(os.path.join(project, place)):
                problems.append("not a warning at a file of the project: %r" % line)

        problems += compare("$gcc", lines, [gcc_matches(line) for line in lines],
                            lambda place: "%s\t1\twarning" % place)
        missing = [name for name in ("vim", "emacs") if shutil.which(name) is None]
        if "vim" not in missing:
            found = run_editor(["vim", "-Nes", "-u", "NONE", "-i", "NONE", "-S"], "quickfix.vim", project, lines)
            problems += compare("vim", lines, found, lambda place: "1\t1\t%s" % place)
        if "emacs" not in missing:
            found = run_editor(["emacs", "-Q", "-batch", "-l"], "compilation.el", project, lines)
            problems += compare("Emacs", lines, found, lambda place: "1\t1\t%s" % place)

    for problem in problems:
        print(problem)
    if problems:
        return 1
    checked = [name for name in ("$gcc", "vim", "Emacs") if name.lower() not in missing]
    print("%s: each of the %d warning lines is a warning at its file, line 1" % (", ".join(checked), len(lines)))
    if missing:
        print("not installed: %s%s" % (", ".join(missing), "" if required else "; SKIPPED"))
        return 1 if required else SKIP_CODE
    return 0


if __name__ == "__main__":
    sys.exit(main())
