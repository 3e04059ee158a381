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

A warning says which compilers reject the class: "xData.as will not
compile" both, "will not compile with" or "cannot be part of the field name
... for" one of them, and a name whose field a compiler ends early at white
space, "xData.as compiles", neither; the advisory kinds count for both. A
rejection counts only when every located error lies in xData.as and none is
about an asset's content; any other failure fails the row. Where a class
compiles, the fields of xData in the SWF's code must be those the class
declares, but where a warning says that a compiler ends one early: then the
shorter field it names. A row marked `compiles_here` is warned about
something this compile cannot show (a case-insensitive file system, an asset
left out by design, a copy under data/ that stands in for the file found):
there the warning must come and the class must compile with both. Each row
also names the kinds of warning it must give, and may name words they must
hold.

Usage: python3 tests/compiler/check_warnings.py --as3embed PATH [--require] [--keep]
                                                [--runner COMMAND ...]
  --require  fail (exit 1) rather than skip (exit 77) when a compiler
             cannot be installed; env CI set does the same
  --keep     keep the temporary folders and print where they are
  --runner   the command as3embed runs under (Wine, for the Windows
             program); only the rows marked for Windows run then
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
    ("short", "at the end of the name ends the field name"),
    ("metadata", "looks like macOS metadata"),
    ("clash", "is declared"),
    ("case", "differ only in case"),
    ("ending", "is not embedded"),
    ("outside", "will be looked for under data/"),
]
# The kinds that foretell what this compile may not show.
ADVISORY = {"case", "ending", "outside"}


BOTH = {"flex", "royale"}
FLEX = {"flex"}
ROYALE = {"royale"}
TITLES = {"flex": "the Flex SDK's mxmlc", "royale": "the Royale compiler"}


class Row:
    """files: path in the temporary folder -> file of examples/demo/data
    args: arguments for as3embed (none: it reads data/)
    warns: the kinds of warning as3embed must give (none for a good row)
    rejects: the compilers that reject the class (by default both for a
        warned row, none for a good one): the columns of the table
    compiles_here: for a warned row that must compile, why
    says: words the warnings must hold
    windows: also run for the Windows program (names Windows can hold)"""

    def __init__(self, name, files, args=(), warns=(), rejects=None, compiles_here=None, says=(), windows=False):
        self.name = name
        self.files = files
        self.args = list(args)
        self.warns = set(warns)
        self.compiles_here = compiles_here
        self.says = list(says)
        self.windows = windows
        if rejects is None:
            rejects = BOTH if self.warns and not compiles_here and "short" not in self.warns else set()
        self.rejects = set(rejects)
        assert not compiles_here or (self.warns and self.warns <= ADVISORY and not self.rejects), name
        assert bool(self.warns) == bool(self.rejects or compiles_here or "short" in self.warns), name


def pictures(*names):
    return {"data/%s.png" % n: PNG for n in names}


def sounds(*names):
    return {"data/%s.mp3" % n: MP3 for n in names}


def ending_in(characters, *stems):
    """A picture per character, named STEM + the character, STEM running
    through STEMS and then a, b, ..."""
    stems = list(stems) + ["%s%d" % (chr(ord("a") + i % 26), i // 26) for i in range(len(characters))]
    return pictures(*(stem + c for stem, c in zip(stems, characters)))


def code_points(*spans):
    """The characters of SPANS, each a code point or a (first, last) pair."""
    out = []
    for span in spans:
        first, last = span if isinstance(span, tuple) else (span, span)
        out += [chr(c) for c in range(first, last + 1)]
    return out


# What both compilers read as white space, and so end a field name at: the
# spaces of Unicode, the tab and the form feed.
BOTH_SPACES = code_points(0x09, 0x0C, 0x20, 0xA0, 0x1680, (0x2000, 0x200A), 0x202F, 0x205F, 0x3000)
# What mxmlc reads so too, in the Basic Multilingual Plane: the controls and
# format characters, most of which the Royale compiler takes in names (it
# rejects U+001C to U+001F, cannot end a quoted string in U+2028 or U+2029,
# and cannot read U+000B at all).
FLEX_SPACES = code_points((0x01, 0x08), (0x0E, 0x1B), (0x7F, 0x9F), 0xAD, (0x600, 0x605), 0x61C, 0x6DD, 0x70F,
                          0x8E2, 0x180E, (0x200B, 0x200F), (0x202A, 0x202E), (0x2060, 0x2064), (0x2066, 0x206F),
                          0xFEFF, (0xFFF9, 0xFFFB))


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
    # White space at the end of a name ends the field name there: the class
    # compiles, with the shorter field (seen in the fields of the SWF's code).
    Row("a no-break space at the end", pictures("hero\u00a0"), warns=["short"], windows=True),
    Row("each character both compilers read as white space, at the end", ending_in(BOTH_SPACES),
        warns=["short"]),
    Row("several of them at the end", pictures("hero\u00a0\u3000 \t\u2003"), warns=["short"]),
    Row("a name of no-break spaces alone: the field embed_", pictures("\u00a0\u00a0"), warns=["short"],
        windows=True),
    Row("a soft hyphen at the end: mxmlc ends the field there, the Royale compiler keeps it",
        pictures("hero\u00ad"), warns=["short"], windows=True),
    Row("each character only mxmlc reads as white space, at the end", ending_in(FLEX_SPACES), warns=["short"]),
    Row("a soft hyphen, then a no-break space, at the end", pictures("hero\u00ad\u00a0"), warns=["short"]),
    Row("a line separator at the end, which ends the Royale compiler's quoted key", pictures("hero\u2028"),
        warns=["name"], rejects=ROYALE),
    Row("a paragraph separator at the end", pictures("hero\u2029"), warns=["name"], rejects=ROYALE),
    Row("a vertical tab at the end, which the Royale compiler cannot read", pictures("hero\u000b"),
        warns=["name"], rejects=ROYALE),
    Row("an information separator at the end, which the Royale compiler rejects", pictures("hero\u001f"),
        warns=["name"], rejects=ROYALE),
    Row("a euro sign, then a no-break space at the end", pictures("5\u20ac\u00a0"), warns=["name"],
        rejects=FLEX),
    # ... unless the shorter field is another asset's, or white space is
    # not at the end of the field.
    Row("a no-break space at the end beside the name it leaves", pictures("hero", "hero\u00a0"),
        warns=["short"], rejects=BOTH, says=["as for data/hero.png"], windows=True),
    Row("a name of white space beside the empty name", pictures("", "\u3000"), warns=["short"], rejects=BOTH),
    Row("a soft hyphen at the end beside the name it leaves", pictures("hero", "hero\u00ad"),
        warns=["short"], rejects=FLEX, windows=True),
    Row("a shorter field that is a sound's embed_NAME$mp3", dict(pictures("x", "x$mp3\u00a0"), **sounds("x")),
        warns=["short"], rejects=BOTH, says=["as for data/x.mp3"]),
    Row("a sound named like a picture, both ending in a no-break space: the sound's field goes on",
        dict(pictures("hero\u00a0"), **sounds("hero\u00a0")), warns=["short", "name"], rejects=BOTH,
        says=["embed_hero\u00a0$mp3"], windows=True),
    Row("a sound named like a picture, both ending in a soft hyphen",
        dict(pictures("a\u00ad"), **sounds("a\u00ad")), warns=["short", "name"], rejects=FLEX,
        says=["field name embed_a\u00ad$mp3 for the Flex SDK's mxmlc"], windows=True),
    # Names NTFS takes for one file.
    Row("one name in two spellings outside ASCII", pictures("\u00c4rger", "\u00e4rger"), warns=["case"],
        compiles_here="this file system tells them apart; on NTFS they are one file", windows=True),
    Row("one name in two spellings in Greek, for sounds", sounds("\u03b1\u03b2", "\u0391\u0392"), warns=["case"],
        compiles_here="this file system tells them apart; on NTFS they are one file"),
    # A folder given many times: each place named once.
    Row("one directory given 40 times", pictures("hero"), args=["data"] * 40, warns=["clash"],
        says=["is declared 40 times: data/hero.png, as 'data' was given 40 times"], windows=True),
    # The metadata a Mac leaves beside each file it copies: no asset.
    Row("macOS metadata beside its picture", pictures("hero", "._hero"), warns=["name", "metadata"],
        says=["looks like macOS metadata for hero.png, not a picture: delete it"], windows=True),
    Row("macOS metadata for a sound, alone", sounds("._jump"), warns=["name", "metadata"],
        says=["looks like macOS metadata for jump.mp3, not a sound: delete it"]),
]

CLASS_ERROR = re.compile(r"xData\.as\(\d+\)")
FILE_ERROR = re.compile(r"\.(as|mxml|xml)\(\d+\)")
ERROR = re.compile(r"(Syntax error|Error):")
UNRESOLVED = re.compile(r"unable to resolve '([^']*)' for transcoding|Could not find Embed source '([^']*)'")
# The errors the Royale compiler gives with no location, about the class.
UNLOCATED = ("Embed only supported with variables of type Class or String", "Could not find Embed source")
# Its tokenizer stopping on a character it cannot read at all: that names no
# file, and leaves Main.as without the class.
CRASH = "Error: could not match input"
WITHOUT_CLASS = "Access of possibly undefined property xData"


def verdict(ok, output):
    """("accepted" | "rejected" | "other", the first error line)."""
    if ok:
        return "accepted", ""
    errors = [line.strip() for line in output.splitlines() if ERROR.search(line)]
    in_class = [e for e in errors if CLASS_ERROR.search(e)]
    elsewhere = [e for e in errors if FILE_ERROR.search(e) and not CLASS_ERROR.search(e)]
    unlocated = [e for e in errors if not FILE_ERROR.search(e)]
    crashed = [e for e in unlocated if CRASH in e]
    if crashed:
        elsewhere = [e for e in elsewhere if WITHOUT_CLASS not in e]
    unknown = [e for e in unlocated if not any(known in e for known in UNLOCATED + (CRASH,))]
    unresolved = {a or b for a, b in UNRESOLVED.findall(output)}
    # A missing file fails its transcoding too; any other transcoding error
    # is about the asset's content, not its name.
    content = [e for e in in_class if "transcod" in e.lower() and not UNRESOLVED.search(e)
               and not any(e.endswith("Unable to transcode %s." % u) for u in unresolved)]
    first = (in_class or crashed or errors or [output.strip()[-300:] or "(no output)"])[0]
    if not (in_class or unresolved or crashed) or elsewhere or unknown or content:
        return "other", (elsewhere + unknown + content + [first])[0]
    return "rejected", first


ESCAPE = re.compile(rb"\\(x[0-9A-F]{2}|n|r|t)")
# A compiler named after "for", in a line about a character one of them rejects.
ONE_REJECTS = re.compile(r"cannot be part of the field name .* for (%s)( \(|, and )"
                         % "|".join(re.escape(t) for t in TITLES.values()))
# Where a line says which field a compiler reads, for a name it ends early.
SAYS_FIELD = [
    (BOTH, re.compile(r"compiles with the field (embed_.*?) and the Dictionary key ")),
    (FLEX, re.compile(r"compiles with the field (embed_.*?) for the Flex SDK's mxmlc and ")),
    (ROYALE, re.compile(r" and (embed_.*?) for the Royale compiler, and the Dictionary key ")),
]
for key, title in TITLES.items():
    SAYS_FIELD += [({key}, re.compile(r"\(%s (?:compiles it with the field|ends the field name at|takes it, and ends "
                                      r"the field name at) (embed_.*?)\)" % re.escape(title)))]


def unprintable(text):
    """TEXT as it was before the warnings escaped it."""
    data = ESCAPE.sub(lambda m: {b"n": b"\n", b"r": b"\r", b"t": b"\t"}.get(m.group(1)) or bytes([int(m.group(1)[1:], 16)]),
                      text.encode("utf-8", "surrogateescape"))
    return data.decode("utf-8", "surrogateescape")


def warned(stderr):
    """The kinds of the warning lines, the compilers they say reject the
    class, the fields they say each compiler reads short ({compiler:
    {declared field: field read}}), and the lines that are no warning we know."""
    kinds, rejecting, strays = set(), set(), []
    short = {key: {} for key in TITLES}
    for line in stderr.splitlines():
        found = {kind for kind, text in KINDS if ":1: warning: " in line and text in line}
        if not found:
            strays.append(line)
            continue
        kinds |= found
        one = ONE_REJECTS.search(line)
        said = [key for key, title in TITLES.items() if "xData.as will not compile with " + title in line]
        if found & ADVISORY:
            rejecting |= BOTH  # unless the row says why this compile cannot show it
        elif said:
            rejecting |= set(said)
        elif "xData.as will not compile" in line:
            rejecting |= BOTH
        elif one:
            rejecting |= {key for key, title in TITLES.items() if title == one.group(1)}
        elif "short" not in found or "so xData.as compiles with the field" not in line:
            strays.append(line)
        if "short" in found or one:
            declared = "embed_" + unprintable(line.split(":1: warning: ")[0].rsplit("/", 1)[-1][:-4])
            for keys, pattern in SAYS_FIELD:
                match = pattern.search(line)
                if match:
                    for key in keys:
                        short[key][declared] = unprintable(match.group(1))
    return kinds, rejecting, short, strays


def run_row(row, as3embed, found, keep, runner=()):
    """Returns (passed, detail)."""
    work = tempfile.mkdtemp(prefix="as3embed-warn-")
    try:
        compilers.make_project(work, row.files)
        gen = subprocess.run(list(runner) + [as3embed] + row.args, cwd=work, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        stderr = gen.stderr.decode("utf-8", "replace")
        if gen.returncode != 0:
            return False, "as3embed exited %d: %s" % (gen.returncode, stderr.strip()[-300:])
        kinds, rejecting, short, strays = warned(stderr)
        if strays:
            return False, "as3embed printed lines that are no warning we know: %r" % strays
        if kinds != row.warns:
            return False, "warned %s, expected %s: %s" % (sorted(kinds), sorted(row.warns), stderr.strip())
        unsaid = [words for words in row.says if words not in stderr]
        if unsaid:
            return False, "the warnings do not say %r: %s" % (unsaid, stderr.strip())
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
                problem = check_fields(copy, compiler, short[compiler.key])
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


def check_fields(work, compiler, short):
    """Why the SWF in WORK does not hold the fields of xData.as as the
    compiler reads them (as declared, but the fields SHORT maps to what the
    warnings say it reads), nor a class per asset, or None."""
    with open(os.path.join(work, "xData.as"), encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    movie = swf.read(os.path.join(work, "out.swf"))
    symbols = movie.symbols()
    declared = re.findall(r'\[Embed\(source = "data/(.*?)"\)\] private static var (embed_.*?):Class;', text)
    read = {short.get(field, field) for _, field in declared}
    fields = {s for s in movie.abc_strings() if s.startswith("embed_")}
    if fields != read:
        return "its code has the fields %r, not %r" % (sorted(fields - read), sorted(read - fields))
    missing = [field for path, field in declared if compiler.symbol_of(symbols, short.get(field, field), path) is None]
    return "the SWF has no class for %s" % missing if missing else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--as3embed", required=True, metavar="PATH")
    ap.add_argument("--require", action="store_true")
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--runner", nargs=argparse.REMAINDER, default=[])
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
    rows = [row for row in ROWS if row.windows or not args.runner]
    workers = max(1, compilers.parallel_compiles() // len(found))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        results = list(pool.map(lambda row: run_row(row, exe, found, args.keep, args.runner), rows))
    failed = 0
    for row, (ok, detail) in zip(rows, results):
        print("%s %s\n    %s" % ("PASS" if ok else "FAIL", row.name, detail))
        failed += not ok
    disagree = [row.name for row in rows if len(row.rejects) == 1]
    print("the compilers disagree on %d rows: %s" % (len(disagree), "; ".join(disagree)))
    print("check_warnings: %d rows x %d compilers in %.1f s, %d passed, %d failed"
          % (len(rows), len(found), time.monotonic() - start, len(rows) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
