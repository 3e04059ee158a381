#!/usr/bin/env python3
"""A game-like asset folder: names as small Flash games name their assets
(a sprite and its sound of one name, numbered frames, '_' and digits), PNGs
of the kinds games use (palette with and without transparency, RGBA, RGB,
gray, one large), and MP3s at 44.1, 22.05 and 11.025 kHz (the rates the Flex
SDK takes; the committed files of tests/compiler/game).

    python3 tests/compiler/game_assets.py OUTDIR   writes OUTDIR/data/...
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "examples"))
import make_assets  # noqa: E402

SOUND_DIR = os.path.join(HERE, "game")
SOUND_FILES = {44100: "tone_44100.mp3", 22050: "tone_22050.mp3", 11025: "tone_11025.mp3"}


def colour(x, y, seed):
    return ((x * 37 + seed * 50) & 0xFF, (y * 23 + seed * 90) & 0xFF, ((x ^ y) * 11 + seed * 30) & 0xFF)


def probe(x, y, width, height):
    """The pixels Main.as reads, kept opaque: a player's read of a
    transparent pixel loses its colour."""
    return (x, y) in ((0, 0), (width >> 1, height >> 1))


def rgba(width, height, seed):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            alpha = 255 if probe(x, y, width, height) else (x * 7 + y * 13 + seed) & 0xFF
            row += bytes(colour(x, y, seed)) + bytes([alpha])
        rows.append(bytes(row))
    return make_assets.encode_png(width, height, 6, 8, rows, filters=(0, 1, 2, 3, 4))


def rgb(width, height, seed):
    rows = [b"".join(bytes(colour(x, y, seed)) for x in range(width)) for y in range(height)]
    return make_assets.encode_png(width, height, 2, 8, rows, filters=(4, 1, 3))


def palette(width, height, seed, bit_depth=8, transparent=False):
    size = 1 << bit_depth
    colours = [((i * 67 + seed) & 0xFF, (i * 29) & 0xFF, (255 - i * 13) & 0xFF) for i in range(size)]
    # Index 0 is clear where the picture has transparency; the probes avoid it.
    index = [[1 + (x + 2 * y + seed) % (size - 1) if probe(x, y, width, height) or (x + y) % 4 else 0
              for x in range(width)] for y in range(height)]
    per_byte = 8 // bit_depth
    rows = []
    for line in index:
        packed = bytearray((width + per_byte - 1) // per_byte)
        for x, i in enumerate(line):
            packed[x // per_byte] |= i << (8 - bit_depth * (x % per_byte + 1))
        rows.append(bytes(packed))
    alpha = bytes([0] + [255] * (size - 1)) if transparent else None
    return make_assets.encode_png(width, height, 3, bit_depth, rows, colours, alpha, filters=(0, 2))


def gray(width, height, seed):
    rows = [bytes(((x * 9 + y * 5 + seed) & 0xFF) for x in range(width)) for y in range(height)]
    return make_assets.encode_png(width, height, 0, 8, rows, filters=(1,))


# File name -> the bytes of the picture, or the sample rate of the sound.
def assets():
    pictures = {
        "jet.png": rgba(24, 16, 1),
        "flare.png": palette(16, 16, 2, transparent=True),
        "coin.png": palette(8, 8, 3, bit_depth=4),
        "1up.png": palette(12, 12, 4, bit_depth=2, transparent=True),
        "bg_level1.png": rgb(480, 320, 5),
        "shadow.png": gray(20, 10, 6),
        "tile_16.png": rgb(16, 16, 7),
        "UI_button.png": rgba(64, 24, 8),
    }
    for i in range(1, 9):
        pictures["explosion_%02d.png" % i] = rgba(32, 32, 10 + i)
    for i in range(4):
        pictures["player_walk_%d.png" % i] = palette(16, 24, 20 + i, transparent=True)
    sounds = {"jet.mp3": 44100, "flare.mp3": 22050, "coin.mp3": 11025, "1up.mp3": 22050,
              "explosion.mp3": 44100, "player_walk_0.mp3": 11025, "hit_2.mp3": 22050,
              "music_title.mp3": 44100, "blip.mp3": 11025}
    return pictures, sounds


def write(out):
    """Write the folder's assets under OUT/data; return (pictures, sounds):
    asset name -> path of its file."""
    data = os.path.join(out, "data")
    os.makedirs(data, exist_ok=True)
    pictures, sounds = assets()
    found = ({}, {})
    for name, image in pictures.items():
        with open(os.path.join(data, name), "wb") as f:
            f.write(image)
        found[0][name[:-4]] = os.path.join(data, name)
    for name, rate in sounds.items():
        shutil.copyfile(os.path.join(SOUND_DIR, SOUND_FILES[rate]), os.path.join(data, name))
        found[1][name[:-4]] = os.path.join(data, name)
    return found


if __name__ == "__main__":
    pics, snds = write(sys.argv[1])
    print("%d pictures, %d sounds under %s" % (len(pics), len(snds), os.path.join(sys.argv[1], "data")))
