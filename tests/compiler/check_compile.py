#!/usr/bin/env python3
"""Check that the xData.as written by as3embed compiles with both compilers.

Each row of CASES runs, once per compiler (the Flex SDK's mxmlc and the
Royale compiler), in a fresh temporary folder: the row's asset files are
copied there (from examples/demo/data or the game-like fixture, renamed), with
the demo Main.as; then as3embed runs there (with the row's arguments), the
compiler compiles Main.as, and the result is compared with the row: it must
compile, or must fail with the row's error. When it compiles, the SWF must
hold one bitmap per picture bound to the picture's class (same size and
pixels as the PNG), one MP3 DefineSound per sound bound to the sound's class
(holding the MP3 file's frames), and nothing else bound to an asset. Rows and
compilers run in parallel, each compile a Java process of its own.

Usage: python3 tests/compiler/check_compile.py --as3embed PATH [--require] [--keep]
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
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(REPO, "examples"))

import compilers  # noqa: E402
import flex_sdk  # noqa: E402
import game_assets  # noqa: E402
import make_assets  # noqa: E402
import png  # noqa: E402
import swf  # noqa: E402

SRC = compilers.DEMO_ASSETS

HERO, TILE, JUMP = "hero.png", "tile_2.png", "jump.mp3"
README = "readme.txt"


class Case:
    """One row.

    files:    path in the temporary folder -> file of examples/demo/data
    dirs:     extra (empty) folders to make
    args:     arguments for as3embed (none: it reads data/)
    compiles: whether the compilers must accept the generated class
    error:    for a row that must not compile, text that the compiler's
              message must hold, so that a failure for another reason is not
              a pass: one text for both, or compiler key -> text
    pics, snds: for a row that compiles, asset name -> file of
              examples/demo/data that the SWF must hold under that name
    game:     the row's folder is the game-like fixture (game_assets.py)
    """

    def __init__(self, name, files, args=(), compiles=True, error=None, pics=None, snds=None,
                 dirs=(), game=False, windows=False):
        self.name = name
        self.files = files
        self.args = list(args)
        self.compiles = compiles
        self.error = error
        self.pics = {n: os.path.join(SRC, f) for n, f in (pics or {}).items()}
        self.snds = {n: os.path.join(SRC, f) for n, f in (snds or {}).items()}
        self.dirs = list(dirs)
        self.game = game
        self.windows = windows  # also run for the Windows program
        assert compiles or error, name
        assert compiles or not (pics or snds), name

    def error_for(self, compiler):
        return self.error.get(compiler.key) if isinstance(self.error, dict) else self.error


CONFLICT = "A conflict exists with definition"

CASES = [
    Case("two pictures and two sounds, and a file that is not an asset",
         {"data/hero.png": HERO, "data/tile_2.png": TILE, "data/jump.mp3": JUMP,
          "data/land.mp3": JUMP, "data/readme.txt": README},
         pics={"hero": HERO, "tile_2": TILE}, snds={"jump": JUMP, "land": JUMP}, windows=True),
    # Letters outside ASCII, in UTF-8 on either platform (the compilers find
    # such files when Java runs in a UTF-8 locale).
    Case("names outside ASCII that the compilers take",
         {"data/h\u00e9ro.png": HERO, "data/\u65e5\u672c.png": TILE, "data/\u00e9t\u00e9.mp3": JUMP,
          "data/\u044f.mp3": JUMP},
         pics={"h\u00e9ro": HERO, "\u65e5\u672c": TILE}, snds={"\u00e9t\u00e9": JUMP, "\u044f": JUMP},
         windows=True),
    Case("no assets: empty data folder", {}, dirs=["data"]),
    Case("no assets: data holds only a text file", {"data/readme.txt": README}),
    # A file named exactly ".png" has the empty name: the field is `embed_`,
    # a legal identifier, and "" is a legal Dictionary key, so it compiles.
    Case("empty name, picture only", {"data/.png": HERO}, pics={"": HERO}),
    # A sound named like a picture has the field embed_NAME$mp3, so the pair
    # compiles: `embed_` and `embed_$mp3` for the empty name.
    Case("empty name for a picture and a sound", {"data/.png": HERO, "data/.mp3": JUMP},
         pics={"": HERO}, snds={"": JUMP}),
    Case("same name for a picture and a sound", {"data/jet.png": HERO, "data/jet.mp3": JUMP},
         pics={"jet": HERO}, snds={"jet": JUMP}),
    # But a sound already named x$mp3 beside the pair x has the field of the
    # pair's sound.
    Case("a sound named x$mp3 beside a picture and a sound named x",
         {"data/x.png": HERO, "data/x.mp3": JUMP, "data/x$mp3.mp3": JUMP},
         compiles=False, error=CONFLICT + " embed_x$mp3"),
    # AS3 identifiers hold letters, digits, '_' and '$' only; '%' is the
    # modulus operator, so `embed_50%off:Class` is a syntax error.
    Case("per cent sign in a name", {"data/50%off.png": HERO},
         compiles=False, error={"flex": "expecting semicolon before modulus", "royale": "Syntax error"}),
    # '-' is the minus operator: the same kind of syntax error.
    Case("hyphen in a name", {"data/big-tile.png": TILE},
         compiles=False, error={"flex": "expecting semicolon before minus", "royale": "Syntax error"}),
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
         args=["data", "extra"], compiles=False,
         error={"flex": "unable to resolve 'data/tile_2.png'", "royale": "Could not find Embed source 'data/tile_2.png'"}),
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
    Case("a game-like folder: sprites and sounds sharing names, frames, PNG kinds, three sample rates",
         {}, game=True),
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
    """The committed pictures must be the ones the generator makes, and the
    PNG reader must read them as drawn, since the checks decode PNGs with it."""
    problems = []
    for name, (w, h, fn) in make_assets.PICTURES.items():
        with open(os.path.join(SRC, name), "rb") as f:
            data = f.read()
        if data != make_assets.png_bytes(w, h, fn):
            problems.append("%s differs from what examples/make_assets.py writes" % name)
        elif png.decode(data).rows != [[fn(x, y) + (255,) for x in range(w)] for y in range(h)]:
            problems.append("the PNG reader does not read %s as drawn" % name)
    return problems


def premultiplied(r, g, b, a):
    return (a,) + tuple((c * a + 127) // 255 for c in (r, g, b))


def pixel_problem(bmp, image):
    """Why BMP (a bitmap tag) does not show IMAGE (a decoded PNG), or None.
    A tag that holds the PNG's own bytes must give its very pixels; a
    decoded one stores them premultiplied by alpha, rounded either way."""
    if (bmp.width, bmp.height) != (image.width, image.height):
        return "is %sx%s, the PNG %dx%d" % (bmp.width, bmp.height, image.width, image.height)
    if bmp.pixels is None:
        return "holds a bitmap that is not read here (tag %d)" % bmp.code
    bad = []
    for y, row in enumerate(image.rows):
        for x, (r, g, b, a) in enumerate(row):
            got = bmp.pixel(x, y)
            if bmp.premultiplied:
                want = premultiplied(r, g, b, a)
                close = all(abs(p - q) <= 1 for p, q in zip(got, want))
            else:
                want = (a, r, g, b)
                close = got == want
            if not close:
                bad.append((x, y, got, want))
    if bad:
        x, y, got, want = bad[0]
        return "%d pixels differ from the PNG, first at (%d,%d): %s, expected %s" % (len(bad), x, y, got, want)
    return None


def check_swf(path, pics, snds, compiler):
    """Problems found in the SWF compiled for PICS and SNDS (asset name ->
    file) by COMPILER (empty if none)."""
    try:
        movie = swf.read(path)
        bitmaps = {b.id: b for b in movie.bitmaps()}
    except swf.SwfError as e:
        return ["cannot read %s: %s" % (path, e)]
    sounds = {s.id: s for s in movie.sounds()}
    symbols = movie.symbols()
    problems = []
    bound = {}
    for kind, assets in (("png", pics), ("mp3", snds)):
        for name in sorted(assets):
            field = compilers.field_name(name, kind, pics)
            symbol = compiler.symbol_of(symbols, field, name + "." + kind)
            if symbol is None:
                problems.append("no class for %s.%s (field %s)" % (name, kind, field))
            else:
                bound[(kind, name)] = symbols[symbol]
    # Every tag bound to a class is one of the row's assets, each its own.
    asset_ids = set(bound.values())
    if len(asset_ids) != len(bound):
        problems.append("two assets bound to one tag")
    foreign = [i for n, i in symbols.items() if (i in bitmaps or i in sounds) and i not in asset_ids]
    if foreign:
        problems.append("tags %s are bound to classes of no asset" % foreign)
    if not compiler.copies_assets and (len(bitmaps), len(sounds)) != (len(pics), len(snds)):
        problems.append("%d bitmaps and %d sounds, expected %d and %d"
                        % (len(bitmaps), len(sounds), len(pics), len(snds)))

    for name, src in sorted(pics.items()):
        if ("png", name) not in bound:
            continue
        bmp = bitmaps.get(bound[("png", name)])
        if bmp is None:
            problems.append("%s.png is not bound to a bitmap" % name)
            continue
        with open(src, "rb") as f:
            data = f.read()
        if bmp.image is not None and bmp.image != data:
            problems.append("%s.png: the bitmap holds other bytes than the file" % name)
        problem = pixel_problem(bmp, decoded(src, data))
        if problem:
            problems.append("%s.png %s" % (name, problem))

    for name, src in sorted(snds.items()):
        if ("mp3", name) not in bound:
            continue
        snd = sounds.get(bound[("mp3", name)])
        if snd is None:
            problems.append("%s.mp3 is not bound to a DefineSound" % name)
            continue
        if snd.format != swf.SOUND_FORMAT_MP3:
            problems.append("%s.mp3 has sound format %d, expected MP3 (2)" % (name, snd.format))
            continue
        with open(src, "rb") as f:
            frames = mp3_frames(f.read())
        if frames not in snd.mp3:
            problems.append("%s.mp3 is not bound to a sound holding its MPEG frames" % name)
    return problems


_decoded = {}


def decoded(path, data):
    if path not in _decoded:
        _decoded[path] = png.decode(data)
    return _decoded[path]


def first_error(output):
    for line in output.splitlines():
        if "rror:" in line:
            return line.strip()
    lines = [l for l in output.splitlines() if l.strip()]
    return lines[-1].strip() if lines else "(no output)"


def run_case(case, compiler, as3embed, keep, runner=()):
    """Returns (passed, detail, compile seconds or None)."""
    work = tempfile.mkdtemp(prefix="as3embed-%s-" % compiler.key)
    try:
        for d in case.dirs:
            os.makedirs(os.path.join(work, d), exist_ok=True)
        compilers.make_project(work, case.files)
        pics, snds = case.pics, case.snds
        if case.game:
            pics, snds = game_assets.write(work)
        try:
            gen = subprocess.run(list(runner) + [as3embed] + case.args, cwd=work, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        except subprocess.TimeoutExpired:
            return False, "as3embed did not finish in 60 s", None
        if gen.returncode != 0:
            return False, "as3embed exited %d: %s" % (
                gen.returncode, gen.stdout.decode("utf-8", "replace").strip()[-300:]), None
        if not os.path.isfile(os.path.join(work, "xData.as")):
            return False, "as3embed wrote no xData.as", None
        ok, output, took = compiler.compile(work)
        if not case.compiles:
            error = case.error_for(compiler)
            if ok:
                return False, "compiled, but it should have been rejected", took
            if error not in output:
                return False, "failed, but not with %r: %s" % (error, first_error(output)), took
            return True, "rejected as expected: " + first_error(output).replace(work + os.sep, ""), took
        if not ok:
            return False, "did not compile: " + first_error(output), took
        problems = check_swf(os.path.join(work, "out.swf"), pics, snds, compiler)
        if problems:
            return False, "; ".join(problems), took
        return True, "%d pictures, %d sounds in the SWF" % (len(pics), len(snds)), took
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
    ap.add_argument("--runner", nargs=argparse.REMAINDER, default=[])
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
        found, said = compilers.ensure_all()
    except flex_sdk.Unavailable as e:
        return compilers.unavailable("compiler unavailable: %s" % e, args.require, len(CASES))
    print(said)

    # Java maps file names to bytes by the locale: the rows outside ASCII
    # need UTF-8 (and Wine takes its language from it, too).
    os.environ["LC_ALL"] = "C.UTF-8"
    start = time.monotonic()
    cases = [case for case in CASES if case.windows or not args.runner]
    runs = [(case, compiler) for case in cases for compiler in found]
    with concurrent.futures.ThreadPoolExecutor(compilers.parallel_compiles()) as pool:
        results = list(pool.map(lambda run: run_case(run[0], run[1], exe, args.keep, args.runner), runs))
    failed = 0
    times = {c.key: [] for c in found}
    for (case, compiler), (ok, detail, took) in zip(runs, results):
        if took is not None:
            times[compiler.key].append(took)
        timing = " [compile %.2f s]" % took if took is not None else ""
        print("%s %s, %s%s\n    %s" % ("PASS" if ok else "FAIL", case.name, compiler.title, timing, detail))
        failed += not ok
    for compiler in found:
        t = times[compiler.key]
        if t:
            print("%s: %.2f s mean, %.2f s min, %.2f s max over %d compiles"
                  % (compiler.title, sum(t) / len(t), min(t), max(t), len(t)))
    print("check_compile: %d rows x %d compilers in %.1f s: %d passed, %d failed"
          % (len(cases), len(found), time.monotonic() - start, len(runs) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
