#!/usr/bin/env python3
"""Checks the manual page doc/as3embed.1 against the README and man:

- every error, note and warning line that README.md shows in a code block
  is among the example lines of the page (its .EX ... .EE blocks), and
  every warning is in the form PLACE:1: warning: WHAT;
- the page's .TH line names the project's version;
- `man --warnings` has nothing to say about the page.

Exit status 0 when all holds, 1 when not, 77 (skipped) when man is missing,
unless CI is set or --require given.

  check_manual.py [--require]
"""

import os
import re
import shutil
import subprocess
import sys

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


def readme_forms(readme):
    """The error, note and warning lines of the README's code blocks."""
    forms, in_block = [], False
    for line in readme.splitlines():
        if line.startswith("```"):
            in_block = not in_block
        elif in_block and (line.startswith("as3embed: ") or ": warning: " in line):
            forms.append(line)
    return forms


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


def consistency_problems(readme, page):
    problems = []
    forms = readme_forms(readme)
    if not forms:
        problems.append("README.md shows no error, note or warning line: has its form changed?")
    examples = page_examples(page)
    problems += ["README.md shows a warning not in the form PLACE:1: warning: WHAT: %s" % form
                 for form in forms if ": warning: " in form and ":1: warning: " not in form]
    problems += ["README.md shows a line the page lacks: %s" % form for form in forms if form not in examples]
    title = re.search(r'^\.TH AS3EMBED 1 \S+ "as3embed ([^"]+)"', page, re.M)
    if not title or title.group(1) != project_version():
        problems.append("the .TH line does not name version %s" % project_version())
    return problems


def main():
    required = bool(os.environ.get("CI")) or "--require" in sys.argv
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    with open(PAGE, encoding="utf-8") as f:
        page = f.read()
    problems = consistency_problems(readme, page)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("the page holds the README's %d error, note and warning lines" % len(readme_forms(readme)))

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
