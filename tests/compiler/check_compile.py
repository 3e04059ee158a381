#!/usr/bin/env python3
"""Check that the xData.as written by as3embed compiles with mxmlc.

Each row of CASES runs in a fresh temporary folder: the row's asset files are
copied there (from examples/demo/data, renamed), with the demo Main.as; then
as3embed runs there (with the row's arguments), mxmlc compiles Main.as, and
the result is compared with the row: it must compile, or must fail with the
row's error. When it compiles, the SWF must hold exactly one bitmap per
picture (same size and pixels as the PNG), one MP3 DefineSound per sound
(holding the MP3 file's frames) and a SymbolClass entry xData_embed_<name>
bound to each.

Usage: python3 tests/compiler/check_compile.py --as3embed PATH [--require] [--keep]
  --require  fail (exit 1) rather than skip (exit 77) when the Flex SDK
             cannot be installed; env CI set does the same
  --keep     keep the temporary folders and print where they are
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
DEMO = os.path.join(REPO, "examples", "demo")
SRC = os.path.join(DEMO, "data")
sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "examples"))

import flex_sdk  # noqa: E402
import make_assets  # noqa: E402
import swf  # noqa: E402

HERO, TILE, JUMP = "hero.png", "tile_2.png", "jump.mp3"
README = "readme.txt"


class Case:
    """One row.

    files:    path in the temporary folder -> file of examples/demo/data
    dirs:     extra (empty) folders to make
    args:     arguments for as3embed (none: it reads data/)
    compiles: whether mxmlc must accept the generated class
    error:    for a row that must not compile, text that mxmlc's message must
              hold, so that a failure for another reason is not a pass
    pics, snds: for a row that compiles, asset name -> file of
              examples/demo/data that the SWF must hold under that name
    """

    def __init__(self, name, files, args=(), compiles=True, error=None, pics=None, snds=None,
                 dirs=()):
        self.name = name
        self.files = files
        self.args = list(args)
        self.compiles = compiles
        self.error = error
        self.pics = pics or {}
        self.snds = snds or {}
        self.dirs = list(dirs)
        assert compiles or error, name
        assert compiles or not (pics or snds), name


CONFLICT = "A conflict exists with definition"

CASES = [
    Case("two pictures and two sounds, and a file that is not an asset",
         {"data/hero.png": HERO, "data/tile_2.png": TILE, "data/jump.mp3": JUMP,
          "data/land.mp3": JUMP, "data/readme.txt": README},
         pics={"hero": HERO, "tile_2": TILE}, snds={"jump": JUMP, "land": JUMP}),
    Case("no assets: empty data folder", {}, dirs=["data"]),
    Case("no assets: data holds only a text file", {"data/readme.txt": README}),
    # A file named exactly ".png" has the empty name: the field is `embed_`,
    # a legal identifier, and "" is a legal Dictionary key, so it compiles.
    Case("empty name, picture only", {"data/.png": HERO}, pics={"": HERO}),
    # ".png" and ".mp3" both give the field `embed_`: two fields of one name
    # are a redefinition, which mxmlc rightly rejects.
    Case("empty name for a picture and a sound", {"data/.png": HERO, "data/.mp3": JUMP},
         compiles=False, error=CONFLICT + " embed_"),
    # The same clash for any name: hero.png and hero.mp3 both give `embed_hero`.
    Case("same name for a picture and a sound", {"data/hero.png": HERO, "data/hero.mp3": JUMP},
         compiles=False, error=CONFLICT + " embed_hero"),
    # AS3 identifiers hold letters, digits, '_' and '$' only; '%' is the
    # modulus operator, so `embed_50%off:Class` is a syntax error.
    Case("per cent sign in a name", {"data/50%off.png": HERO},
         compiles=False, error="expecting semicolon before modulus"),
    # '-' is the minus operator: the same kind of syntax error.
    Case("hyphen in a name", {"data/big-tile.png": TILE},
         compiles=False, error="expecting semicolon before minus"),
    # '$' is an identifier character, and the `embed_` prefix makes a name
    # that starts with a digit a legal identifier too.
    Case("dollar sign and a leading digit", {"data/coin$.png": TILE, "data/2up.mp3": JUMP},
         pics={"coin$": TILE}, snds={"2up": JUMP}),
    # Two folders on the command line. The class always embeds from
    # data/<name>.<ext>, whatever folder the name was found in, so the names
    # found only in extra/ point at files that do not exist.
    Case("two folders: names found only in the second one",
         {"data/hero.png": HERO, "data/jump.mp3": JUMP,
          "extra/tile_2.png": TILE, "extra/blip.mp3": JUMP},
         args=["data", "extra"], compiles=False, error="unable to resolve 'data/tile_2.png'"),
    # The same, with a data/ folder that holds a file for every name: then it
    # compiles, and what is embedded is the file under data/, not the one
    # that was listed: pics/hero.png is the 5x5 tile, yet the SWF holds the
    # 8x6 hero of data/hero.png.
    Case("two folders, with a copy of every asset under data",
         {"pics/hero.png": TILE, "pics/tile_2.png": TILE, "snds/jump.mp3": JUMP,
          "data/hero.png": HERO, "data/tile_2.png": TILE, "data/jump.mp3": JUMP},
         args=["pics", "snds"], pics={"hero": HERO, "tile_2": TILE}, snds={"jump": JUMP}),
    # One name in two folders gives the same field twice.
    Case("two folders holding the same name", {"data/hero.png": HERO, "extra/hero.png": HERO},
         args=["data", "extra"], compiles=False, error=CONFLICT + " embed_hero"),
]


def mp3_frames(data):
    """The MPEG frames of an MP3 file: without an ID3v2 tag in front or an
    ID3v1 tag at the end, which an embedded sound need not keep."""
    if data[:3] == b"ID3" and len(data) >= 10:
        size = 0
        for b in data[6:10]:
            size = (size << 7) | (b & 0x7F)
        data = data[10 + size:]
    if len(data) >= 128 and data[-128:-125] == b"TAG":
        data = data[:-128]
    return data


def check_sources():
    """The committed pictures must be the ones the generator makes, since
    their sizes and pixels are taken from it."""
    problems = []
    for name, (w, h, fn) in make_assets.PICTURES.items():
        with open(os.path.join(SRC, name), "rb") as f:
            if f.read() != make_assets.png_bytes(w, h, fn):
                problems.append("%s differs from what examples/make_assets.py writes" % name)
    return problems


def check_swf(path, case):
    """Problems found in the SWF compiled for CASE (empty if none)."""
    problems = []
    try:
        movie = swf.read(path)
    except swf.SwfError as e:
        return ["cannot read %s: %s" % (path, e)]
    bitmaps = {b.id: b for b in movie.bitmaps()}
    sounds = {s.id: s for s in movie.sounds()}
    symbols = movie.symbols()
    if len(bitmaps) != len(case.pics):
        problems.append("%d bitmap tags, expected %d" % (len(bitmaps), len(case.pics)))
    if len(sounds) != len(case.snds):
        problems.append("%d DefineSound tags, expected %d" % (len(sounds), len(case.snds)))
    embeds = sorted(n for n in symbols if n.startswith("xData_embed_"))
    wanted = sorted("xData_embed_" + n for n in list(case.pics) + list(case.snds))
    if embeds != wanted:
        problems.append("SymbolClass names %s, expected %s" % (embeds, wanted))

    for name, src in sorted(case.pics.items()):
        sym = "xData_embed_" + name
        if sym not in symbols:
            continue
        bmp = bitmaps.get(symbols[sym])
        if bmp is None:
            problems.append("%s is not bound to a bitmap" % sym)
            continue
        if bmp.code not in (swf.DEFINE_BITS_LOSSLESS, swf.DEFINE_BITS_LOSSLESS2):
            continue  # a JPEG tag: present, but not decoded here
        w, h, fn = make_assets.PICTURES[src]
        if (bmp.width, bmp.height) != (w, h):
            problems.append("%s is %sx%s, %s is %dx%d" % (sym, bmp.width, bmp.height, src, w, h))
            continue
        if bmp.pixels is None:
            continue
        # Opaque pixels: premultiplied ARGB equals the PNG's RGB.
        bad = [(x, y) for y in range(h) for x in range(w) if bmp.pixel(x, y) != (255,) + fn(x, y)]
        if bad:
            x, y = bad[0]
            problems.append("%s: %d pixels differ from %s, first at (%d,%d): %s, expected %s"
                            % (sym, len(bad), src, x, y, bmp.pixel(x, y), (255,) + fn(x, y)))

    for name, src in sorted(case.snds.items()):
        sym = "xData_embed_" + name
        if sym not in symbols:
            continue
        snd = sounds.get(symbols[sym])
        if snd is None:
            problems.append("%s is not bound to a DefineSound" % sym)
            continue
        if snd.format != swf.SOUND_FORMAT_MP3:
            problems.append("%s has sound format %d, expected MP3 (2)" % (sym, snd.format))
            continue
        with open(os.path.join(SRC, src), "rb") as f:
            frames = mp3_frames(f.read())
        if frames not in snd.mp3:
            problems.append("%s does not hold the MPEG frames of %s" % (sym, src))
    return problems


def first_error(output):
    for line in output.splitlines():
        if "Error:" in line:
            return line.strip()
    lines = [l for l in output.splitlines() if l.strip()]
    return lines[-1].strip() if lines else "(no output)"


def run_case(case, as3embed, sdk, keep):
    """Returns (passed, detail, compile seconds or None)."""
    work = tempfile.mkdtemp(prefix="as3embed-flex-")
    try:
        for d in case.dirs:
            os.makedirs(os.path.join(work, d), exist_ok=True)
        for dest, src in case.files.items():
            path = os.path.join(work, dest)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copyfile(os.path.join(SRC, src), path)
        shutil.copyfile(os.path.join(DEMO, "Main.as"), os.path.join(work, "Main.as"))
        try:
            gen = subprocess.run([as3embed] + case.args, cwd=work, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=60)
        except subprocess.TimeoutExpired:
            return False, "as3embed did not finish in 60 s", None
        if gen.returncode != 0:
            return False, "as3embed exited %d: %s" % (
                gen.returncode, gen.stdout.decode("utf-8", "replace").strip()[-300:]), None
        if not os.path.isfile(os.path.join(work, "xData.as")):
            return False, "as3embed wrote no xData.as", None
        ok, output, took = flex_sdk.compile_swf(sdk, work)
        if not case.compiles:
            if ok:
                return False, "compiled, but mxmlc should have rejected it", took
            if case.error not in output:
                return False, "failed, but not with %r: %s" % (case.error, first_error(output)), took
            return True, "rejected as expected: " + first_error(output), took
        if not ok:
            return False, "did not compile: " + first_error(output), took
        problems = check_swf(os.path.join(work, "out.swf"), case)
        if problems:
            return False, "; ".join(problems), took
        return True, "%d pictures, %d sounds in the SWF" % (len(case.pics), len(case.snds)), took
    finally:
        if keep:
            print("    kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--as3embed", dest="as3embed_opt", metavar="PATH")
    ap.add_argument("as3embed", nargs="?", help="path of the as3embed executable")
    ap.add_argument("--require", action="store_true")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    exe = args.as3embed_opt or args.as3embed
    if not exe:
        ap.error("the path of as3embed is needed")
    exe = os.path.abspath(exe)
    if not os.access(exe, os.X_OK):
        print("not an executable: %s" % exe)
        return 1

    problems = check_sources()
    if problems:
        for p in problems:
            print("FAIL demo assets: " + p)
        return 1

    try:
        sdk, install_time = flex_sdk.ensure()
    except flex_sdk.Unavailable as e:
        print("Flex SDK unavailable: %s" % e)
        if args.require or os.environ.get("CI"):
            return 1
        print("SKIPPED: no compiler, so none of the %d rows ran (set CI or pass --require to fail instead)"
              % len(CASES))
        return flex_sdk.SKIP_CODE
    if install_time is None:
        print("Flex SDK: already installed in %s" % sdk)
    else:
        print("Flex SDK: installed in %.1f s into %s" % (install_time, sdk))

    passed = failed = 0
    times = []
    for case in CASES:
        ok, detail, took = run_case(case, exe, sdk, args.keep)
        if took is not None:
            times.append(took)
        timing = " [compile %.2f s]" % took if took is not None else ""
        print("%s %s%s\n    %s" % ("PASS" if ok else "FAIL", case.name, timing, detail))
        if ok:
            passed += 1
        else:
            failed += 1
    if times:
        print("compile time: %.2f s mean, %.2f s min, %.2f s max over %d compiles"
              % (sum(times) / len(times), min(times), max(times), len(times)))
    print("check_compile: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
