#!/usr/bin/env python3
"""Rebuild the demo assets in examples/demo/data.

The two PNG pictures are written with zlib/struct only, so they can always be
rebuilt. The MP3 sound needs `sox` and `lame`; it is committed as a binary, so
it is only rebuilt when asked for with --mp3.

Usage: python3 examples/make_assets.py [--mp3] [OUTDIR]
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "demo", "data")


def hero_pixel(x, y):
    """8x6 picture: every pixel has its own colour."""
    return (x * 32 + 16, y * 40 + 20, 200 - x * 10 - y * 20)


def tile_pixel(x, y):
    """5x5 picture: a red/blue checker with a yellow centre."""
    if (x, y) == (2, 2):
        return (255, 230, 0)
    return (220, 30, 40) if (x + y) % 2 == 0 else (30, 60, 210)


# name -> (width, height, pixel function). Used by the tests too.
PICTURES = {
    "hero.png": (8, 6, hero_pixel),
    "tile_2.png": (5, 5, tile_pixel),
}


def png_bytes(width, height, pixel):
    """An 8-bit truecolour (RGB, opaque) PNG."""
    rows = [b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height)]
    return encode_png(width, height, 2, 8, rows)


def encode_png(width, height, colour_type, bit_depth, rows, palette=None, transparency=None,
               filters=(0,)):
    """A PNG of ROWS, each the packed samples of one scanline. Row y gets
    the filter filters[y % len(filters)] (0 none, 1 sub, 2 up, 3 average,
    4 paeth); PALETTE is a list of (r, g, b), TRANSPARENCY the tRNS bytes."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    bpp = max(1, channels * bit_depth // 8)
    raw, prior = bytearray(), bytes(len(rows[0]) if rows else 0)
    for y, row in enumerate(rows):
        kind = filters[y % len(filters)]
        raw.append(kind)
        for i, value in enumerate(row):
            left = row[i - bpp] if i >= bpp else 0
            up, up_left = prior[i], (prior[i - bpp] if i >= bpp else 0)
            guess = (0, left, up, (left + up) >> 1, paeth(left, up, up_left))[kind]
            raw.append((value - guess) & 0xFF)
        prior = row
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if transparency is not None:
        out += chunk(b"tRNS", transparency)
    return out + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def make_mp3(path):
    """0.3 s, 440 Hz sine, 44.1 kHz mono, 64 kbit/s CBR."""
    for tool in ("sox", "lame"):
        if shutil.which(tool) is None:
            sys.exit("make_assets: %s is needed to rebuild the MP3 (apt-get install lame sox)" % tool)
    wav = subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", "-t", "wav", "-",
                          "synth", "0.3", "sine", "440", "vol", "0.5"],
                         check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(["lame", "--quiet", "-b", "64", "-m", "m", "-", path], input=wav, check=True)


def main(argv):
    want_mp3 = "--mp3" in argv
    rest = [a for a in argv if a != "--mp3"]
    out = rest[0] if rest else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    for name, (w, h, fn) in PICTURES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(png_bytes(w, h, fn))
    with open(os.path.join(out, "readme.txt"), "w") as f:
        f.write("Demo assets for as3embed. Not an asset itself: it must not be embedded.\n")
    if want_mp3:
        make_mp3(os.path.join(out, "jump.mp3"))
    print("assets written to", out)


if __name__ == "__main__":
    main(sys.argv[1:])
