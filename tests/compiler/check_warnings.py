#!/usr/bin/env python3
"""Differential check of as3embed's name warnings against both compilers.

Each row of ROWS runs in a fresh temporary folder: real asset files (the
demo's hero.png and jump.mp3) are copied there under the row's names, with
the demo Main.as; as3embed runs there (with the row's arguments), then each
compiler (the Flex SDK's mxmlc, the Royale compiler) compiles Main.as in a
copy of the folder. For every row and each compiler:

  as3embed warned that this compiler rejects the class
      ==  the compiler rejected the class for a reason about names
      ==  the row's column for that compiler

A warning about a name's characters says which compilers reject it (one of
them, or both: "will not compile"); every other warning counts for both. A
rejection counts only when every located error lies in xData.as and none is
about an asset's content; any other failure fails the row. A row marked
`compiles_here` is warned about something this compile cannot show (a
case-insensitive file system, an asset left out by design, a copy under
data/ that stands in for the file found): there the warning must come and the
class must compile with both. Each row also names the kinds of warning it
must give.

Usage: python3 tests/compiler/check_warnings.py --as3embed PATH [--require] [--keep]
  --require  fail (exit 1) rather than skip (exit 77) when a compiler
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
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree
sys.path.insert(0, HERE)

import compilers  # noqa: E402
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


BOTH = {"flex", "royale"}
FLEX = {"flex"}


class Row:
    """files: path in the temporary folder -> file of examples/demo/data
    args: arguments for as3embed (none: it reads data/)
    warns: the kinds of warning as3embed must give (none for a good row)
    rejects: the compilers that reject the class (by default both for a
        warned row, none for a good one): the columns of the table
    compiles_here: for a warned row that must compile, why"""

    def __init__(self, name, files, args=(), warns=(), rejects=None, compiles_here=None):
        self.name = name
        self.files = files
        self.args = list(args)
        self.warns = set(warns)
        self.compiles_here = compiles_here
        if rejects is None:
            rejects = BOTH if self.warns and not compiles_here else set()
        self.rejects = set(rejects)
        assert not compiles_here or (self.warns and self.warns <= ADVISORY and not self.rejects), name
        assert bool(self.warns) == bool(self.rejects or compiles_here), name


def pictures(*names):
    return {"data/%s.png" % n: PNG for n in names}


def sounds(*names):
    return {"data/%s.mp3" % n: MP3 for n in names}


ROWS = [
    # Names both compilers take: no warning.
    Row("plain names, a leading digit, '$' and '_', beside a text file",
        dict(pictures("hero", "coin$", "_"), **sounds("2up"), **{"data/readme.txt": "readme.txt"})),
    Row("the empty name, for a picture only", pictures("")),
    Row("non-ASCII letters in UTF-8, composed or not",
        dict(pictures("h\u00e9ro", "he\u0301ro", "\u65e5\u672c", "\u03b1\u03b2"), **sounds("\u30b8\u30e3\u30f3\u30d7"))),
    Row("Latin, Cyrillic and Hangul names, a kana length mark, digits and a Roman numeral",
        dict(pictures("caf\u00e9_01", "ni\u00f1o", "stra\u00dfe", "\u00c6r\u00f8", "\u0433\u0435\u0440\u043e\u0439",
                      "\uce90\ub9ad\ud130", "\u30ad\u30e3\u30e9\u30fc_2", "\u0661\u0662", "level\u2160"),
             **sounds("\u3072\u3089\u304c\u306a", "\u4e2d\u6587\u540d"))),
    Row("a variation selector, a connector, and a letter new in Unicode 13",
        pictures("a\ufe0f", "a\u203fb", "a\u08be")),
    Row("a picture and a sound of one name: the sound has a field of its own",
        dict(pictures("jet", "", "Flare"), **sounds("jet", "", "flare"))),
    Row("a picture and a sound whose names differ only in case",
        dict(pictures("Hero"), **sounds("hero"))),
    Row("data named as ./data/", pictures("hero"), args=["./data/"]),
    # Names that break the field for both, and with it the class.
    Row("a space", pictures("my sprite"), warns=["name"]),
    Row("a hyphen", pictures("big-tile"), warns=["name"]),
    Row("a dot", pictures("hero.v2"), warns=["name"]),
    Row("a per cent sign", sounds("50%off"), warns=["name"]),
    Row("an apostrophe", pictures("hero's"), warns=["name"]),
    Row("a tab", sounds("a\tb"), warns=["name"]),
    Row("a check mark", sounds("done\u2713"), warns=["name"]),
    Row("a trade mark sign", pictures("boss\u2122"), warns=["name"]),
    Row("a no-break space", pictures("no\u00a0break"), warns=["name"]),
    Row("a middle dot", pictures("a\u00b7b"), warns=["name"]),
    Row("a superscript two", pictures("x\u00b2"), warns=["name"]),
    Row("an enclosing mark", pictures("a\u20dd"), warns=["name"]),
    Row("a katakana middle dot", pictures("\u30ad\u30e3\u30e9\u30fb\u30a2"), warns=["name"]),
    Row("an unassigned code point", pictures("a\u0378"), warns=["name"]),
    Row("a letter new in Unicode 14, unassigned in Java 17", pictures("a\u0870"), warns=["name"]),
    Row("a private-use character", pictures("a\ue000"), warns=["name"]),
    Row("a line separator", pictures("a\u2028b"), warns=["name"]),
    Row("an emoji, past U+FFFF", pictures("\U0001f600"), warns=["name"]),
    Row("Latin-1 bytes, not UTF-8", pictures("h\udce9ro"), warns=["name"]),
    # Names the Royale compiler takes, as Java takes them in identifiers,
    # and the Flex SDK's mxmlc does not. The character stands inside the
    # name: mxmlc reads some of them (U+FEFF, the controls) as a space, which
    # at the very end would only end the field name early.
    Row("a euro sign", pictures("5\u20ac"), warns=["name"], rejects=FLEX),
    Row("a pound sign", sounds("\u00a3"), warns=["name"], rejects=FLEX),
    Row("a bitcoin sign", pictures("a\u20bf"), warns=["name"], rejects=FLEX),
    Row("a fullwidth dollar sign", pictures("a\uff04"), warns=["name"], rejects=FLEX),
    Row("a zero-width joiner", pictures("a\u200db"), warns=["name"], rejects=FLEX),
    Row("a soft hyphen", pictures("a\u00adb"), warns=["name"], rejects=FLEX),
    Row("a byte-order mark", pictures("a\ufeffb"), warns=["name"], rejects=FLEX),
    Row("a tag character", pictures("a\U000e0041b"), warns=["name"], rejects=FLEX),
    Row("a control character U+0001", pictures("a\u0001b"), warns=["name"], rejects=FLEX),
    Row("an escape character", pictures("a\u001bb"), warns=["name"], rejects=FLEX),
    Row("a delete character", pictures("a\u007fb"), warns=["name"], rejects=FLEX),
    Row("a C1 control character", pictures("a\u0085b"), warns=["name"], rejects=FLEX),
    Row("a letter past U+FFFF", pictures("\U0001d400"), warns=["name"], rejects=FLEX),
    Row("a Deseret letter past U+FFFF", pictures("\U00010400"), warns=["name"], rejects=FLEX),
    Row("a CJK ideograph past U+FFFF", sounds("\U00020000"), warns=["name"], rejects=FLEX),
    # Names that break the quoted path and key as well.
    Row("a double quote", pictures('say"hi"'), warns=["name"]),
    Row("a backslash", pictures("back\\slash"), warns=["name"]),
    Row("a line feed", pictures("two\nlines"), warns=["name"]),
    Row("a carriage return", sounds("cr\r"), warns=["name"]),
    # One field declared twice.
    Row("a sound named x$mp3 beside a picture and a sound named x",
        dict(pictures("x"), **sounds("x", "x$mp3")), warns=["clash"]),
    Row("a picture and a sound of one name, found twice", dict(pictures("jet"), **sounds("jet")),
        args=["data", "data"], warns=["clash"]),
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
ERROR = re.compile(r"(Syntax error|Error):")
UNRESOLVED = re.compile(r"unable to resolve '([^']*)' for transcoding|Could not find Embed source '([^']*)'")
# The errors the Royale compiler gives with no location, about the class.
UNLOCATED = ("Embed only supported with variables of type Class or String", "Could not find Embed source")


def verdict(ok, output):
    """("accepted" | "rejected" | "other", the first error line)."""
    if ok:
        return "accepted", ""
    errors = [line.strip() for line in output.splitlines() if ERROR.search(line)]
    in_class = [e for e in errors if CLASS_ERROR.search(e)]
    elsewhere = [e for e in errors if FILE_ERROR.search(e) and not CLASS_ERROR.search(e)]
    unlocated = [e for e in errors if not FILE_ERROR.search(e)]
    unknown = [e for e in unlocated if not any(known in e for known in UNLOCATED)]
    unresolved = {a or b for a, b in UNRESOLVED.findall(output)}
    # A missing file fails its transcoding too; any other transcoding error
    # is about the asset's content, not its name.
    content = [e for e in in_class if "transcod" in e.lower() and not UNRESOLVED.search(e)
               and not any(e.endswith("Unable to transcode %s." % u) for u in unresolved)]
    first = (in_class or errors or [output.strip()[-300:] or "(no output)"])[0]
    if not (in_class or unresolved) or elsewhere or unknown or content:
        return "other", (elsewhere + unknown + content + [first])[0]
    return "rejected", first


def warned(stderr):
    """The kinds of the warning lines, the compilers they say reject the
    class, and the lines that are no warning we know."""
    kinds, rejecting, strays = set(), set(), []
    for line in stderr.splitlines():
        found = [kind for kind, text in KINDS if ":1: warning: " in line and text in line]
        if not found:
            strays.append(line)
            continue
        kinds.add(found[0])
        if found[0] in ADVISORY:
            rejecting |= BOTH  # unless the row says why this compile cannot show it
        elif found[0] == "name" and " for the Flex SDK's mxmlc (the Royale compiler takes it)" in line:
            rejecting.add("flex")
        elif found[0] == "name" and " for the Royale compiler (the Flex SDK's mxmlc takes it)" in line:
            rejecting.add("royale")
        elif "so xData.as will not compile" in line:
            rejecting |= BOTH
        else:
            strays.append(line)
    return kinds, rejecting, strays


def run_row(row, as3embed, found, keep):
    """Returns (passed, detail)."""
    work = tempfile.mkdtemp(prefix="as3embed-warn-")
    try:
        compilers.make_project(work, row.files)
        gen = subprocess.run([as3embed] + row.args, cwd=work, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, timeout=60)
        stderr = gen.stderr.decode("utf-8", "replace")
        if gen.returncode != 0:
            return False, "as3embed exited %d: %s" % (gen.returncode, stderr.strip()[-300:])
        kinds, rejecting, strays = warned(stderr)
        if strays:
            return False, "as3embed printed lines that are no warning we know: %r" % strays
        if kinds != row.warns:
            return False, "warned %s, expected %s: %s" % (sorted(kinds), sorted(row.warns), stderr.strip())
        said = "warned (%s) for %s" % (", ".join(sorted(kinds)), "+".join(sorted(rejecting)) or "neither") \
            if kinds else "no warning"
        # Each compiler in its own copy of the folder, at the same time.
        copies = []
        for compiler in found:
            copy = os.path.join(work, compiler.key)
            shutil.copytree(work, copy, symlinks=True, ignore=shutil.ignore_patterns(*[c.key for c in found]))
            copies.append(copy)
        with concurrent.futures.ThreadPoolExecutor(len(found)) as pool:
            compiled = list(pool.map(lambda pair: pair[0].compile(pair[1]), zip(found, copies)))
        verdicts = []
        for compiler, copy, (ok, output, _) in zip(found, copies, compiled):
            outcome, error = verdict(ok, output)
            error = error.replace(copy + os.sep, "")
            if outcome == "other":
                return False, "%s, and %s failed for a reason that is not the names: %s" % (
                    said, compiler.title, error)
            if outcome == "accepted":
                problem = check_symbols(copy, compiler)
                if problem:
                    return False, "%s compiled, but %s" % (compiler.title, problem)
            verdicts.append("%s %s%s" % (compiler.key, outcome, " (%s)" % error if error else ""))
            rejected = outcome == "rejected"
            if rejected != (compiler.key in row.rejects):
                return False, "%s, and %s %s, expected %s" % (
                    said, compiler.title, outcome, "rejected" if compiler.key in row.rejects else "accepted")
            if not row.compiles_here and rejected != (compiler.key in rejecting):
                return False, "%s, but %s %s: %s" % (said, compiler.title, outcome, error)
        if row.compiles_here:
            return True, "%s; compiles here: %s" % (said, row.compiles_here)
        return True, "%s; %s" % (said, "; ".join(verdicts))
    finally:
        if keep:
            print("    kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def check_symbols(work, compiler):
    """Why the SWF in WORK does not hold a class per field of xData.as, or None."""
    with open(os.path.join(work, "xData.as"), encoding="utf-8") as f:
        text = f.read()
    symbols = swf.read(os.path.join(work, "out.swf")).symbols()
    missing = []
    for path, field in re.findall(r'\[Embed\(source = "data/(.*?)"\)\] private static var (embed_.*?):Class;', text):
        if compiler.symbol_of(symbols, field, path) is None:
            missing.append(field)
    return "the SWF has no class for %s" % missing if missing else None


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
        found, said = compilers.ensure_all()
    except flex_sdk.Unavailable as e:
        return compilers.unavailable("compiler unavailable: %s" % e, args.require, len(ROWS))
    print(said)

    # Rows at once, each compiling with both compilers at once: each compile
    # is a Java process of its own.
    start = time.monotonic()
    workers = max(1, compilers.parallel_compiles() // len(found))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        results = list(pool.map(lambda row: run_row(row, exe, found, args.keep), ROWS))
    failed = 0
    for row, (ok, detail) in zip(ROWS, results):
        print("%s %s\n    %s" % ("PASS" if ok else "FAIL", row.name, detail))
        failed += not ok
    disagree = [row.name for row in ROWS if len(row.rejects) == 1]
    print("the compilers disagree on %d rows: %s" % (len(disagree), "; ".join(disagree)))
    print("check_warnings: %d rows x %d compilers in %.1f s, %d passed, %d failed"
          % (len(ROWS), len(found), time.monotonic() - start, len(ROWS) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
