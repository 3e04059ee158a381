#!/usr/bin/env python3
"""Puts names of every kind on a real disk and checks that the program
prints each one, files it by its ending alone and writes it unchanged: every
byte from 1 to 255 but '/', names of 255 bytes, line breaks, a symbolic link
that points nowhere or at itself, a folder and a FIFO with an asset's ending
(which the program must never open).

  odd_names.py --program build/dev/as3embed
"""

import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))

import class_text  # noqa: E402
import harness  # noqa: E402

EVERY_BYTE = [b for b in range(1, 256) if b != ord("/")]

FILES = ([bytes([b]) + b".png" for b in EVERY_BYTE]
         + [bytes(b for b in EVERY_BYTE if b < 128) + b".png",
            bytes(b for b in EVERY_BYTE if b >= 128) + b".mp3",
            b"L" * 251 + b".png", b"M" * 251 + b".mp3", b"N" * 255,
            b"line\nbreak.png", b"\n.mp3", b"\n", b"trailing.png\n"])
FOLDERS = [b"folder.png", b"folder.mp3"]
LINKS = {b"nowhere.png": b"missing-target", b"itself.mp3": b"itself.mp3"}
FIFOS = [b"fifo.png"]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    program = os.path.abspath(parser.parse_args().program)
    entries = FILES + FOLDERS + list(LINKS) + FIFOS
    problems = []
    with tempfile.TemporaryDirectory(prefix="as3embed-names-") as root:
        data = os.path.join(os.fsencode(root), b"data")
        harness.make_files(data, FILES + [f + b"/" for f in FOLDERS])
        for name, target in LINKS.items():
            os.symlink(target, os.path.join(data, name))
        for name in FIFOS:
            os.mkfifo(os.path.join(data, name))
        if sorted(os.listdir(data)) != sorted(entries):
            return harness.finish("odd names", ["the file system changed the names"], "")

        listing = class_text.listing_order(entries)
        pictures, sounds = class_text.classify(listing)
        result = harness.run(program, root)
        if (result.returncode, result.stderr) != (0, b""):
            problems.append("status %d, stderr %r" % (result.returncode, result.stderr))
        if result.stdout != harness.echo_of(listing):
            printed = result.stdout.split(b"\n")
            problems.append("the echo differs; missing %r" % sorted(set(listing) - set(printed))[:5])
        got = harness.read_or_none(os.path.join(root, "xData.as"))
        expected = class_text.render(pictures, sounds)
        if got != expected:
            at = next((i for i, (a, b) in enumerate(zip(got or b"", expected)) if a != b), None)
            problems.append("xData.as differs from byte %s on" % at)
    return harness.finish("odd names", problems, "%d entries printed, %d pictures and %d sounds"
                          " written unchanged" % (len(listing), len(pictures), len(sounds)))


if __name__ == "__main__":
    sys.exit(main())
