#!/usr/bin/env python3
"""Differential check of as3embed's name warnings against mxmlc.

Each row of ROWS runs in a fresh temporary folder: real asset files (the
demo's hero.png and jump.mp3) are copied there under the row's names, with
the demo Main.as; as3embed runs there (with the row's arguments), then mxmlc
compiles Main.as. For every row:

  as3embed warned  ==  mxmlc rejected the class for a reason about names

A rejection counts only when every error lies in xData.as and none is about
an asset's content; any other failure fails the row. A row marked
`compiles_here` is warned about something this compile cannot show (a
case-insensitive file system, an asset left out by design, a copy under
data/ that stands in for the file found): there the warning must come and the
class must compile. Each row also names the kinds of warning it must give.

Usage: python3 tests/compiler/check_warnings.py --as3embed PATH [--require] [--keep]
  --require  fail (exit 1) rather than skip (exit 77) when the Flex SDK
             cannot be installed; env CI set does the same
  --keep     keep the temporary folders and print where they are
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
DEMO = os.path.join(REPO, "examples", "demo")
SRC = os.path.join(DEMO, "data")
sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree
sys.path.insert(0, HERE)

import flex_sdk  # noqa: E402
import swf  # noqa: E402

PNG, MP3 = "hero.png", "jump.mp3"

# The kinds of warning, by what their lines say.
KINDS = [
    ("name", "cannot be part of the field name"),
    ("name", "breaks the quoted embed path"),
    ("clash", "is declared"),
    ("case", "differ only in case"),
    ("ending", "is not embedded"),
    ("outside", "will be looked for under data/"),
]
# The kinds that foretell what this compile may not show.
ADVISORY = {"case", "ending", "outside"}


class Row:
    """files: path in the temporary folder -> file of examples/demo/data
    args: arguments for as3embed (none: it reads data/)
    warns: the kinds of warning as3embed must give (none for a good row)
    compiles_here: for a warned row that must compile, why"""

    def __init__(self, name, files, args=(), warns=(), compiles_here=None):
        self.name = name
        self.files = files
        self.args = list(args)
        self.warns = set(warns)
        self.compiles_here = compiles_here
        assert not compiles_here or (self.warns and self.warns <= ADVISORY), name


def pictures(*names):
    return {"data/%s.png" % n: PNG for n in names}


def sounds(*names):
    return {"data/%s.mp3" % n: MP3 for n in names}


ROWS = [
    # Names the compiler takes: no warning.
    Row("plain names, a leading digit, '$' and '_', beside a text file",
        dict(pictures("hero", "coin$", "_"), **sounds("2up"), **{"data/readme.txt": "readme.txt"})),
    Row("the empty name, for a picture only", pictures("")),
    Row("non-ASCII letters in UTF-8, composed or not",
        dict(pictures("h\u00e9ro", "he\u0301ro", "\u65e5\u672c", "\u03b1\u03b2"), **sounds("\u30b8\u30e3\u30f3\u30d7"))),
    Row("a picture and a sound whose names differ only in case",
        dict(pictures("Hero"), **sounds("hero"))),
    Row("data named as ./data/", pictures("hero"), args=["./data/"]),
    # Names that break the field, and with it the class.
    Row("a space", pictures("my sprite"), warns=["name"]),
    Row("a hyphen", pictures("big-tile"), warns=["name"]),
    Row("a dot", pictures("hero.v2"), warns=["name"]),
    Row("a per cent sign", sounds("50%off"), warns=["name"]),
    Row("an apostrophe", pictures("hero's"), warns=["name"]),
    Row("a tab", sounds("a\tb"), warns=["name"]),
    Row("a euro sign", pictures("5\u20ac"), warns=["name"]),
    Row("a check mark", sounds("done\u2713"), warns=["name"]),
    Row("a trade mark sign", pictures("boss\u2122"), warns=["name"]),
    Row("a no-break space", pictures("no\u00a0break"), warns=["name"]),
    Row("a zero-width joiner", pictures("a\u200db"), warns=["name"]),
    Row("an emoji, past U+FFFF", pictures("\U0001f600"), warns=["name"]),
    Row("a letter past U+FFFF", pictures("\U0001d400"), warns=["name"]),
    Row("Latin-1 bytes, not UTF-8", pictures("h\udce9ro"), warns=["name"]),
    # Names that break the quoted path and key as well.
    Row("a double quote", pictures('say"hi"'), warns=["name"]),
    Row("a backslash", pictures("back\\slash"), warns=["name"]),
    Row("a line feed", pictures("two\nlines"), warns=["name"]),
    Row("a carriage return", sounds("cr\r"), warns=["name"]),
    # One field declared twice.
    Row("a picture and a sound of one name", dict(pictures("hero"), **sounds("hero")), warns=["clash"]),
    Row("the empty name for a picture and a sound", dict(pictures(""), **sounds("")), warns=["clash"]),
    Row("one directory named twice", pictures("hero"), args=["data", "data"], warns=["clash"]),
    Row("data named as data and ./data", pictures("hero"), args=["data", "./data"], warns=["clash"]),
    Row("two directories holding one name", dict(pictures("hero"), **{"extra/hero.png": PNG}),
        args=["data", "extra"], warns=["clash", "outside"]),
    # Assets found outside data/ are looked for under data/.
    Row("assets only in another directory", {"extra/tile.png": PNG, "extra/blip.mp3": MP3},
        args=["extra"], warns=["outside"]),
    Row("a directory named like an option", {"-v/dash.mp3": MP3}, args=["-v"], warns=["outside"]),
    Row("the current directory", {"top.png": PNG}, args=[""], warns=["outside"]),
    Row("one name in two spellings from two directories", dict(pictures("hero"), **{"extra/Hero.png": PNG}),
        args=["data", "extra"], warns=["case", "outside"]),
    # Warned, yet this compile succeeds.
    Row("one name in two spellings in data", pictures("Hero", "hero"), warns=["case"],
        compiles_here="this file system tells them apart; on Windows or macOS they are one file"),
    Row("an ending in capitals", dict(pictures("hero"), **{"data/Logo.PNG": PNG}), warns=["ending"],
        compiles_here="Logo.PNG is left out of the class, so nothing refers to it"),
    Row("a copy under data stands in for the file found", {"pics/hero.png": PNG, "data/hero.png": PNG},
        args=["pics"], warns=["outside"],
        compiles_here="data/hero.png exists, and it is what gets embedded"),
]

CLASS_ERROR = re.compile(r"xData\.as\(\d+\)")
FILE_ERROR = re.compile(r"\.(as|mxml|xml)\(\d+\)")
UNRESOLVED = re.compile(r"unable to resolve '([^']*)' for transcoding")


def verdict(ok, output):
    """("accepted" | "rejected" | "other", the first error line)."""
    if ok:
        return "accepted", ""
    errors = [line.strip() for line in output.splitlines() if "Error:" in line]
    in_class = [e for e in errors if CLASS_ERROR.search(e)]
    elsewhere = [e for e in errors if FILE_ERROR.search(e) and not CLASS_ERROR.search(e)]
    unresolved = set(UNRESOLVED.findall(output))
    # A missing file fails its transcoding too; any other transcoding error
    # is about the asset's content, not its name.
    content = [e for e in in_class if "transcod" in e.lower() and not UNRESOLVED.search(e)
               and not any(e.endswith("Unable to transcode %s." % u) for u in unresolved)]
    first = (in_class or errors or [output.strip()[-300:] or "(no output)"])[0]
    if not in_class or elsewhere or content:
        return "other", (elsewhere + content + [first])[0]
    return "rejected", first


def warned_kinds(stderr):
    """The kinds of the warning lines, and the lines that are no warning we know."""
    kinds, strays = set(), []
    for line in stderr.splitlines():
        found = [kind for kind, text in KINDS if ": warning: " in line and text in line]
        if found:
            kinds.add(found[0])
        else:
            strays.append(line)
    return kinds, strays


def embedded_symbols(work):
    """The embed symbols the SWF should hold: one per field of xData.as."""
    with open(os.path.join(work, "xData.as"), encoding="utf-8") as f:
        fields = re.findall(r"private static var (embed_.*?):Class;", f.read())
    return sorted("xData_" + field for field in fields)


def run_row(row, as3embed, sdk, keep):
    """Returns (passed, detail)."""
    work = tempfile.mkdtemp(prefix="as3embed-warn-")
    try:
        for dest, src in row.files.items():
            path = os.path.join(work, dest)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copyfile(os.path.join(SRC, src), path)
        shutil.copyfile(os.path.join(DEMO, "Main.as"), os.path.join(work, "Main.as"))
        gen = subprocess.run([as3embed] + row.args, cwd=work, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, timeout=60)
        stderr = gen.stderr.decode("utf-8", "replace")
        if gen.returncode != 0:
            return False, "as3embed exited %d: %s" % (gen.returncode, stderr.strip()[-300:])
        kinds, strays = warned_kinds(stderr)
        if strays:
            return False, "as3embed printed lines that are no warning: %r" % strays
        if kinds != row.warns:
            return False, "warned %s, expected %s: %s" % (sorted(kinds), sorted(row.warns), stderr.strip())
        ok, output, _ = flex_sdk.compile_swf(sdk, work)
        outcome, error = verdict(ok, output)
        error = error.replace(work + os.sep, "")
        said = "warned (%s)" % ", ".join(sorted(kinds)) if kinds else "no warning"
        if outcome == "other":
            return False, "%s, and mxmlc failed for a reason that is not the names: %s" % (said, error)
        if outcome == "accepted":
            symbols = sorted(n for n in swf.read(os.path.join(work, "out.swf")).symbols()
                             if n.startswith("xData_embed_"))
            if symbols != embedded_symbols(work):
                return False, "compiled, but the SWF holds %s" % symbols
        if row.compiles_here:
            if outcome != "accepted":
                return False, "%s, and mxmlc rejected it: %s" % (said, error)
            return True, "%s; compiles here: %s" % (said, row.compiles_here)
        if bool(kinds) != (outcome == "rejected"):
            return False, "%s, but mxmlc %s %s" % (said, outcome, error)
        return True, "%s, mxmlc %s %s" % (said, outcome, error)
    finally:
        if keep:
            print("    kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--as3embed", required=True, metavar="PATH")
    ap.add_argument("--require", action="store_true")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    exe = os.path.abspath(args.as3embed)
    if not os.access(exe, os.X_OK):
        print("not an executable: %s" % exe)
        return 1
    # Java maps file names to bytes by the locale: under C, data/héro.png
    # cannot be found. The check is about names, so it asks for UTF-8.
    os.environ["LC_ALL"] = "C.UTF-8"

    try:
        sdk, install_time = flex_sdk.ensure()
    except flex_sdk.Unavailable as e:
        print("Flex SDK unavailable: %s" % e)
        if args.require or os.environ.get("CI"):
            return 1
        print("SKIPPED: no compiler, so none of the %d rows ran (set CI or pass --require to fail instead)"
              % len(ROWS))
        return flex_sdk.SKIP_CODE
    print("Flex SDK: %s in %s" % ("already installed" if install_time is None
                                   else "installed in %.1f s" % install_time, sdk))

    # A few compilers at once: each is a Java process of its own.
    workers = max(1, min(4, os.cpu_count() or 1))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        results = list(pool.map(lambda row: run_row(row, exe, sdk, args.keep), ROWS))
    failed = 0
    for row, (ok, detail) in zip(ROWS, results):
        print("%s %s\n    %s" % ("PASS" if ok else "FAIL", row.name, detail))
        failed += not ok
    print("check_warnings: %d rows, %d passed, %d failed" % (len(ROWS), len(ROWS) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
