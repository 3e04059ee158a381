#!/usr/bin/env python3
"""Runs the program under a file-size limit at every byte boundary that
matters for writing xData.as, and checks that each run either wrote the
whole class (status 0) or failed (status 2, a message naming xData.as) with
the earlier xData.as byte for byte as it was, or still absent, and no
temporary file left.

  fault_sweep.py --program build/dev/as3embed
"""

import argparse
import errno
import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))

import class_text  # noqa: E402
import harness  # noqa: E402

TOO_BIG = ("as3embed: cannot write 'xData.as': %s\n" % os.strerror(errno.EFBIG)).encode()
STREAM_BUFFER = 1 << 16  # the writer's buffer: past it, writes fail inside the text


def few_dozen_assets():
    """36 assets whose names hold what could trip a writer: a format
    directive, spaces, UTF-8, an empty name, a name of 255 bytes with its
    ending."""
    pictures = [b"hero", b"tile_2", b"%s%n", b"my sprite", b"x", b"", b"\xc3\xa9t\xc3\xa9",
                b"p" * 251] + [b"pic%02d" % i for i in range(16)]
    sounds = [b"jump", b"100%", b"", b"s" * 251] + [b"snd%02d" % i for i in range(8)]
    return [n + b".png" for n in pictures] + [n + b".mp3" for n in sounds] + [b"readme.txt"]


def many_assets():
    """A class larger than the writer's buffer."""
    return [b"asset%04d.png" % i for i in range(700)]


def near_every_boundary(offsets, size):
    """Each piece boundary, a byte before and a byte after."""
    return sorted({b + d for b in offsets for d in (-1, 0, 1) if 0 <= b + d <= size})


def near_buffer_flushes(offsets, size):
    """0 and 1, each buffer flush and the piece boundaries around it, the
    last byte, and the whole size."""
    limits = {0, 1, size - 1, size}
    for flush in range(STREAM_BUFFER, size, STREAM_BUFFER):
        limits |= {flush - 1, flush, flush + 1}
        limits |= {max(b for b in offsets if b <= flush), min(b for b in offsets if b > flush)}
    return sorted(limits)


def sweep(program, entries, choose_limits, figures):
    problems = []
    with tempfile.TemporaryDirectory(prefix="as3embed-sweep-") as root:
        harness.make_files(root, [b"data/" + n for n in entries])
        listing = class_text.listing_order(entries)
        pictures, sounds = class_text.classify(listing)
        whole = class_text.render(pictures, sounds)
        xdata = os.path.join(root, "xData.as")
        limits = choose_limits(class_text.boundaries(pictures, sounds), len(whole))
        for limit in limits:
            for earlier in (harness.OLD_CLASS, None):
                if earlier is None:
                    if os.path.lexists(xdata):
                        os.remove(xdata)
                else:
                    with open(xdata, "wb") as f:
                        f.write(earlier)
                result = harness.run(program, root, fsize_limit=limit)
                fits = limit >= len(whole)
                where = "limit %d of %d bytes, %s earlier file" % (
                    limit, len(whole), "an" if earlier else "no")
                expected = (0, b"", whole) if fits else (2, TOO_BIG, earlier)
                got = (result.returncode, result.stderr, harness.read_or_none(xdata))
                if got != expected:
                    problems.append("%s: status %d, stderr %r, xData.as %s" % (
                        where, got[0], got[1], "as expected" if got[2] == expected[2]
                        else "%r..." % (got[2] or b"")[:60]))
                if result.stdout != harness.echo_of(listing):
                    problems.append("%s: the echo differs" % where)
                if harness.leftovers(root):
                    problems.append("%s: left behind %s" % (where, harness.leftovers(root)))
                    harness.remove_leftovers(root)
                figures["runs"] += 1
                figures["failed cleanly" if not fits else "written whole"] += 1
        figures["limits"] += len(limits)
        figures["sizes"].append(len(whole))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    program = os.path.abspath(parser.parse_args().program)
    figures = {"runs": 0, "limits": 0, "failed cleanly": 0, "written whole": 0, "sizes": []}
    problems = sweep(program, few_dozen_assets(), near_every_boundary, figures)
    problems += sweep(program, many_assets(), near_buffer_flushes, figures)
    return harness.finish("fault sweep", problems,
                          "%(runs)d runs at %(limits)d file-size limits over classes of %(sizes)s bytes:"
                          " %(failed cleanly)d failed with nothing lost, %(written whole)d wrote the"
                          " whole class" % figures)


if __name__ == "__main__":
    sys.exit(main())
