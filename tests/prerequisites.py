#!/usr/bin/env python3
"""What the tests need beyond a C++ compiler, CMake, Ninja, GoogleTest and
Python 3: for each tool, the tests that go without it and the Debian package
that brings it. One table for the configure step, the end of a test run and
.ci/run.

  prerequisites.py                 what this machine lacks, and which tests
                                   will be skipped for it (the configure step)
  prerequisites.py --missing       the Debian packages it lacks, one a line
  prerequisites.py --report BUILD  after a test run in BUILD: the tests that
                                   were skipped, why, and what brings them

Always exits 0 but for a wrong argument: CTest fails a run whose report fails.
"""

import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree
sys.path.insert(0, os.path.join(HERE, "compiler"))
import flex_sdk  # noqa: E402
import royale  # noqa: E402

COMPILER_TESTS = ["compiler_check", "name_warnings_check", "swf_run", "build_recipes", "editor_projects"]
# What the tests install from npm on first use, and its size there (measured).
DOWNLOAD = "the Flex SDK, the Royale compiler and the Ruffle player, about 890 MB, into ~/.cache/as3embed"


def vim_has_quickfix():
    # A small vim (vim-tiny) has no quickfix list, which the editors' check reads.
    if shutil.which("vim") is None:
        return False
    result = subprocess.run(["vim", "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL, text=True, timeout=30)
    return "+quickfix" in result.stdout


def ruffle_installed():
    cache = flex_sdk.cache_dir_for("ruffle", "AS3EMBED_RUFFLE_CACHE")
    return os.path.isfile(os.path.join(cache, "node_modules", "@ruffle-rs", "ruffle", "ruffle.js"))


def downloads_done():
    flex = flex_sdk.default_cache_dir()
    return (flex_sdk.is_installed(flex_sdk.sdk_root(flex)) and ruffle_installed() and
            flex_sdk.is_installed(royale.compiler_root(royale.default_cache_dir()), royale.NEEDED))


# (what is missing, whether this machine has it, its Debian package, the tests that need it)
TOOLS = [
    ("Java 17 (javac)", lambda: shutil.which("javac") is not None, "openjdk-17-jdk-headless",
     ["name_characters_current"] + COMPILER_TESTS),
    ("npm", lambda: shutil.which("npm") is not None or downloads_done(), "npm", COMPILER_TESTS),
    ("Chromium", lambda: shutil.which("chromium") or shutil.which("chromium-browser"), "chromium", ["swf_run"]),
    ("vim with its quickfix list", vim_has_quickfix, "vim", ["editors_check"]),
    ("Emacs", lambda: shutil.which("emacs") is not None, "emacs-nox", ["editors_check"]),
    ("man", lambda: shutil.which("man") is not None, "man-db", ["manual_page"]),
    ("make", lambda: shutil.which("make") is not None, "make", ["build_recipes"]),
    ("Ant", lambda: shutil.which("ant") is not None, "ant", ["build_recipes"]),
    ("mkntfs", lambda: shutil.which("mkntfs") is not None, "ntfs-3g", ["ntfs_order", "robustness.volumes"]),
    ("mkfs.vfat", lambda: shutil.which("mkfs.vfat") is not None, "dosfstools", ["robustness.volumes"]),
    ("fusefat", lambda: shutil.which("fusefat") is not None, "fusefat", ["robustness.volumes"]),
    ("mkfs.exfat", lambda: shutil.which("mkfs.exfat") is not None, "exfatprogs", ["robustness.volumes"]),
    ("mount.exfat-fuse", lambda: shutil.which("mount.exfat-fuse") is not None, "exfat-fuse",
     ["robustness.volumes"]),
    ("mkfs.xfs", lambda: shutil.which("mkfs.xfs") is not None, "xfsprogs", ["robustness.volumes"]),
    ("strace", lambda: shutil.which("strace") is not None, "strace", ["robustness.volumes"]),
]


def missing_tools():
    return [tool for tool in TOOLS if not tool[1]()]


def install_line(tools):
    return "apt-get install -y " + " ".join(dict.fromkeys(tool[2] for tool in tools))


def download_note():
    return "" if downloads_done() else "The first run that has Java and npm installs %s." % DOWNLOAD


def configure_report():
    """What the configure step says about the tests this machine will skip."""
    missing = missing_tools()
    lines = []
    if missing:
        verb = "fail, as CI is set" if os.environ.get("CI") else "be skipped"
        lines.append("These tests will %s, for want of what this machine lacks:" % verb)
        for what, _, _, tests in missing:
            lines.append("  %s: %s" % (what, ", ".join(tests)))
        lines.append("To run them: " + install_line(missing))
    note = download_note()
    if note:
        lines.append(note)
    return lines


# How a skipped check says so, at the end of its output: a line "SKIPPED..."
# after the one that says why, or "WHY; SKIPPED". ("SKIP  CASE" is one case
# of a table left out, not the whole test.)
SKIP_LINE = re.compile(r"^SKIPPED\b|^(.*); SKIPPED$")


def why_skipped(output):
    """The reason a skipped check's OUTPUT gives."""
    said = [line.strip() for line in output.splitlines() if line.strip()]
    for i, line in enumerate(said):
        match = SKIP_LINE.match(line)
        if match:
            return match.group(1) or (said[i - 1] if i > 0 else None)
    return None


def skipped_in_results(path):
    """(test, why) for each skipped test of the run's JUnit results, which the
    test presets have CTest write before it runs this."""
    return [(case.get("name"), why_skipped(case.findtext("system-out") or "") or "its output says nothing")
            for case in ElementTree.parse(path).getroot().iter("testcase") if case.find("skipped") is not None]


def skipped_in_log(log):
    """The same from CTest's test log, for a run without the results (the
    log counts a skip as a pass)."""
    found = []
    for block in re.finditer(r"^\d+/\d+ Test: (.*)\n(?:.*\n)*?Output:\n-+\n((?:.*\n)*?)<end of output>", log, re.M):
        why = why_skipped(block.group(2))
        if why:
            found.append((block.group(1), why))
    return found


def test_report(build):
    results = os.path.join(build, "Testing", "results.xml")
    # While CTest runs, its log is written to LastTest.log.tmp, renamed at
    # the end; results older than that are an earlier run's.
    log = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    if os.path.isfile(log + ".tmp"):
        log += ".tmp"
    try:
        if os.path.isfile(results) and (not os.path.isfile(log) or
                                        os.stat(results).st_mtime_ns >= os.stat(log).st_mtime_ns):
            skipped = skipped_in_results(results)
        else:
            with open(log, encoding="utf-8", errors="replace") as f:
                skipped = skipped_in_log(f.read())
    except (OSError, ElementTree.ParseError):
        return []
    if not skipped:
        return ["No test was skipped."]
    lines = ["Skipped (CTest lists them above as not run), and why:"]
    lines += ["  %s: %s" % (name, why) for name, why in skipped]
    names = {name for name, _ in skipped}
    missing = [tool for tool in missing_tools() if names & set(tool[3])]
    if missing:
        lines.append("To run them: " + install_line(missing) + ", then run the tests again")
    if names & set(COMPILER_TESTS):
        note = download_note()
        if note:
            lines.append(note)
    return lines


def main(argv):
    if argv == ["--missing"]:
        lines = list(dict.fromkeys(tool[2] for tool in missing_tools()))
    elif len(argv) == 2 and argv[0] == "--report":
        lines = test_report(argv[1])
    elif not argv:
        lines = configure_report()
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for line in lines:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
