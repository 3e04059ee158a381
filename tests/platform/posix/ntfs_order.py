#!/usr/bin/env python3
"""Checks the order of our POSIX directory search against a real NTFS
volume, made with mkntfs in a temporary folder:

- the layer's upper-case table against the volume's $UpCase, on every unit;
- the order as3embed lists a folder of mixed names in (Latin-1, Greek,
  Cyrillic, CJK, emoji, private use, fullwidth forms, the letters mkntfs's
  table keeps as they are) against NTFS's own answers, asked pair by pair:
  a folder of two entries always lists in index order.

  ntfs_order.py --as3embed build/ci/as3embed --upcase-table build/ci/tests/upcase_table_dump

The volume is mounted with ntfs-3g (FUSE, as root); without that each pair
goes into a copy of the image with ntfscp and is listed with ntfsls. Checking
each neighbouring pair of our order suffices, since NTFS's order is a total
order; --all-pairs asks about every pair and counts the disagreements.
Without the tools the check is skipped (77), unless CI is set.
"""

import argparse
import itertools
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77

NAMES = [
    # ASCII: case, digits, punctuation around the letters.
    "a", "A", "b", "B", "z", "Z", "_u", "10", "2", "~", "{x}", "[x]", "^", "`", "@", "x-1", "X_1",
    # Latin-1 and Latin Extended.
    "\u00e9", "\u00c9", "\u00e9z", "e", "f", "\u00df", "ss", "\u00ff", "\u0178", "\u00f1", "\u00d1",
    "\u00e0", "\u00c0", "\u00e6", "\u00c6", "\u00f8", "\u00d8", "\u00fe", "\u00de", "\u0142", "\u0141",
    "\u0153", "\u0152", "\u0130", "i", "I",
    # Where mkntfs's table keeps a letter that Unicode upper-cases.
    "\u00b5", "\u039c", "\u03bc", "\u0131", "\u017f", "S", "\u01c4", "\u01c5", "\u01c6", "\u03c2",
    "\u03c3", "\u03a3", "\u10d0", "\u1c90", "\uab70", "\u13a0",
    # Greek and Cyrillic.
    "\u03b1", "\u0391", "\u03b2", "\u0392", "\u03c9", "\u03a9", "\u0390", "\u0430", "\u0410",
    "\u044f", "\u042f", "\u0451", "\u0401",
    # Further scripts, symbols, private use, fullwidth forms, past U+FFFF.
    "\u65e5\u672c", "\u65e5", "\ud55c", "\u20ac", "\u2122", "\ue000", "\uff26", "\uff46",
    "\U0001F600", "\U0001F600x", "\U0001D49C", "e\u0301",
    # Longer than the sort keys: equal for 16 bytes or more, then apart.
    "abcdefghijklmnop\u00e9", "ABCDEFGHIJKLMNOPE", "abcdefghijklmnopf", "abcdefghijklmnop",
    "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9a", "\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9b",
    "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
]


def ci():
    return bool(os.environ.get("CI"))


def skip(reason):
    print(reason)
    if ci():
        print("FAIL  (CI is set: the NTFS check must run)")
        return 1
    print("SKIPPED")
    return SKIPPED


def run(command, **options):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True,
                          timeout=60, **options)


def layer_order(as3embed, root, names):
    """The names in the order our layer lists a folder of them."""
    folder = os.path.join(root, "listed")
    os.mkdir(folder)
    for name in names:
        open(os.path.join(folder, name), "wb").close()
    out = run([as3embed, folder], cwd=root).stdout.decode("utf-8", "surrogateescape")
    listed = out.split("\n")[:-1]
    if listed[:2] != [".", ".."]:
        raise RuntimeError("as3embed listed %r" % listed[:2])
    return listed[2:]


class MountedVolume:
    """Asks a volume mounted with ntfs-3g: each pair in a folder of its own."""

    def __init__(self, image, mount_point):
        self.mount_point = mount_point
        self.count = 0
        run(["ntfs-3g", image, mount_point])

    def order(self, pair):
        self.count += 1
        folder = os.path.join(self.mount_point, "p%d" % self.count)
        os.mkdir(folder)
        for name in pair:
            open(os.path.join(folder, name), "wb").close()
        return os.listdir(folder)

    def close(self):
        subprocess.run(["umount", self.mount_point], timeout=60)


class ImageCopies:
    """Asks copies of an empty volume, without FUSE: each pair copied into the
    root of a fresh copy with ntfscp, listed with ntfsls."""

    def __init__(self, image, work):
        self.image = image
        self.copy = os.path.join(work, "copy.img")
        self.empty = os.path.join(work, "empty")
        open(self.empty, "wb").close()

    def order(self, pair):
        shutil.copyfile(self.image, self.copy)
        for name in pair:
            run(["ntfscp", "-f", self.copy, self.empty, "/" + name])
        out = run(["ntfsls", self.copy]).stdout.decode("utf-8", "surrogateescape")
        return [line for line in out.split("\n") if line in pair]

    def close(self):
        pass


def open_volume(image, work):
    mount_point = os.path.join(work, "mnt")
    os.mkdir(mount_point)
    try:
        return MountedVolume(image, mount_point), None
    except (subprocess.CalledProcessError, OSError) as error:
        why = error.stderr.decode(errors="replace").strip() if hasattr(error, "stderr") else str(error)
    if shutil.which("ntfscp") and shutil.which("ntfsls"):
        return ImageCopies(image, work), None
    return None, "ntfs-3g cannot mount (%s) and ntfscp/ntfsls are missing" % why


def check_table(image, dump_program):
    volume = run(["ntfscat", "-f", image, "$UpCase"]).stdout
    ours = run([dump_program]).stdout
    if len(volume) != 2 * 65536 or len(ours) != 2 * 65536:
        return ["$UpCase has %d bytes, our table %d" % (len(volume), len(ours))]
    volume, ours = struct.unpack("<65536H", volume), struct.unpack("<65536H", ours)
    wrong = [unit for unit in range(65536) if volume[unit] != ours[unit]]
    return ["U+%04X: the volume maps it to U+%04X, our table to U+%04X" % (u, volume[u], ours[u])
            for u in wrong[:20]] + (["... %d units in all" % len(wrong)] if len(wrong) > 20 else [])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--as3embed", required=True)
    parser.add_argument("--upcase-table", required=True, help="the program that prints our table")
    parser.add_argument("--all-pairs", action="store_true",
                        help="ask about every pair of names and count the disagreements")
    options = parser.parse_args()

    # Mounting (ntfs-3g, as root) or, without it, ntfscp and ntfsls: open_volume.
    missing = [tool for tool in ("mkntfs", "ntfscat") if not shutil.which(tool)]
    if missing:
        return skip("%s not found (Debian's ntfs-3g package)" % ", ".join(missing))

    problems = []
    with tempfile.TemporaryDirectory(prefix="as3embed-ntfs-") as work:
        image = os.path.join(work, "ntfs.img")
        with open(image, "wb") as f:
            f.truncate(16 << 20)
        run(["mkntfs", "-F", "-Q", image])
        problems += check_table(image, options.upcase_table)

        ours = layer_order(os.path.abspath(options.as3embed), work, NAMES)
        volume, why = open_volume(image, work)
        if volume is None:
            return skip(why)
        try:
            if options.all_pairs:
                pairs = list(itertools.combinations(ours, 2))
            else:
                pairs = list(zip(ours, ours[1:]))
            wrong = []
            for first, second in pairs:
                if volume.order([second, first]) != [first, second]:
                    wrong.append((first, second))
        finally:
            volume.close()
        print("%d of %d pairs in another order than NTFS's (%s)"
              % (len(wrong), len(pairs), type(volume).__name__))
        problems += ["NTFS puts %r before %r" % (second, first) for first, second in wrong]

    for problem in problems:
        print("FAIL  " + problem)
    if not problems:
        print("ok    the table matches $UpCase; %d names in NTFS's order" % len(NAMES))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
