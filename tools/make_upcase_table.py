#!/usr/bin/env python3
"""Writes common/upcase_table.cpp: the upper-case table that NTFS
sorts a directory's names by, for every UTF-16 code unit.

  python3 tools/make_upcase_table.py > common/upcase_table.cpp

The mapping is Unicode's simple upper case from Python's unicodedata (the
Unicode version is written into the file), with a unit kept as it is where
its upper case is more than one unit (or outside the Basic Multilingual
Plane), for the surrogates, and for the code points in VOLUME_KEEPS: those
the $UpCase table of a volume made by mkntfs maps to themselves though
Unicode upper-cases them. tests/platform/posix/ntfs_order.py compares the
result with such a volume's table on every unit.

The table is stored in two levels: for each block of 256 units, the number
of a row of 256 differences (the unit's upper case less the unit, modulo
65536); equal rows are stored once.

Two more tables, made from the same mapping, let the fold of a name skip
decoding for the commonest characters outside ASCII: which groups of 64
characters of three bytes (one lead byte and first continuation byte) have
no case at all, so that their bytes are their folded form, and for every
lead byte and continuation byte, the two bytes the folded form holds in
their place: the upper case of a character of two bytes, or the bytes
themselves where they begin a character of such a group.
"""

import sys
import unicodedata

# Code points that mkntfs's table maps to themselves, as ranges: letters
# that its table predates, titlecase digraphs, and a few letters whose upper
# case stands for another letter (µ, ı, ſ, ς, the Greek symbol forms).
VOLUME_KEEPS = [
    (0x00B5, 0x00B5), (0x0131, 0x0131), (0x017F, 0x017F), (0x01C5, 0x01C5), (0x01C8, 0x01C8),
    (0x01CB, 0x01CB), (0x01F2, 0x01F2), (0x023F, 0x0240), (0x0252, 0x0252), (0x025C, 0x025C),
    (0x0261, 0x0261), (0x0265, 0x0266), (0x026A, 0x026A), (0x026C, 0x026C), (0x0282, 0x0282),
    (0x0287, 0x0287), (0x029D, 0x029E), (0x0345, 0x0345), (0x03C2, 0x03C2), (0x03D0, 0x03D1),
    (0x03D5, 0x03D6), (0x03F0, 0x03F1), (0x03F3, 0x03F3), (0x03F5, 0x03F5), (0x0525, 0x0525),
    (0x0527, 0x0527), (0x0529, 0x0529), (0x052B, 0x052B), (0x052D, 0x052D), (0x052F, 0x052F),
    (0x10D0, 0x10FA), (0x10FD, 0x10FF), (0x13F8, 0x13FD), (0x1C80, 0x1C88), (0x1D8E, 0x1D8E),
    (0x1E9B, 0x1E9B), (0x1FBE, 0x1FBE), (0x2C5F, 0x2C5F), (0x2CEC, 0x2CEC), (0x2CEE, 0x2CEE),
    (0x2CF3, 0x2CF3), (0x2D27, 0x2D27), (0x2D2D, 0x2D2D), (0xA661, 0xA661), (0xA699, 0xA699),
    (0xA69B, 0xA69B), (0xA791, 0xA791), (0xA793, 0xA794), (0xA797, 0xA797), (0xA799, 0xA799),
    (0xA79B, 0xA79B), (0xA79D, 0xA79D), (0xA79F, 0xA79F), (0xA7A1, 0xA7A1), (0xA7A3, 0xA7A3),
    (0xA7A5, 0xA7A5), (0xA7A7, 0xA7A7), (0xA7A9, 0xA7A9), (0xA7B5, 0xA7B5), (0xA7B7, 0xA7B7),
    (0xA7B9, 0xA7B9), (0xA7BB, 0xA7BB), (0xA7BD, 0xA7BD), (0xA7BF, 0xA7BF), (0xA7C1, 0xA7C1),
    (0xA7C3, 0xA7C3), (0xA7C8, 0xA7C8), (0xA7CA, 0xA7CA), (0xA7D1, 0xA7D1), (0xA7D7, 0xA7D7),
    (0xA7D9, 0xA7D9), (0xA7F6, 0xA7F6), (0xAB53, 0xAB53), (0xAB70, 0xABBF),
]


def simple_upper(unit):
    """Unicode's simple upper case of a BMP code point, or the unit itself."""
    if 0xD800 <= unit <= 0xDFFF:
        return unit
    if any(first <= unit <= last for first, last in VOLUME_KEEPS):
        return unit
    char = chr(unit)
    # str.upper gives the full mapping; where that is several characters,
    # the simple one is the title case when that is a single character
    # (the Greek letters with a subscript iota), else the unit itself.
    for mapped in (char.upper(), char.title()):
        if len(mapped) == 1 and ord(mapped) <= 0xFFFF:
            return ord(mapped)
    return unit


def table():
    return [simple_upper(unit) for unit in range(0x10000)]


def utf8_bytes_of_unit(unit):
    """The bytes UTF-8 writes a code point of the unit's value in (a
    surrogate takes three), as the folded form of a name writes a unit."""
    if unit < 0x80:
        return bytes([unit])
    if unit < 0x800:
        return bytes([0xC0 | unit >> 6, 0x80 | unit & 0x3F])
    return bytes([0xE0 | unit >> 12, 0x80 | unit >> 6 & 0x3F, 0x80 | unit & 0x3F])


def caseless_three_byte_group(upper, group):
    """Whether the 64 code points from 64 * group on are all characters of
    three bytes in UTF-8 (none shorter, no surrogate) that are their own
    upper case. A group shares its lead byte and first continuation byte."""
    units = range(group * 64, group * 64 + 64)
    return all(0x800 <= u and not 0xD800 <= u <= 0xDFFF and upper[u] == u for u in units)


def pair_forms(upper):
    """At (lead - 0xC0) * 64 + next, for every lead byte from 0xC0 and
    continuation byte `next`: the two bytes of the folded form in their
    place, the first in the low bits. For a character of two bytes, its
    upper case where that takes two bytes; for the first two bytes of a
    character of three in a caseless group, the bytes themselves; else 0.
    The entries a byte below 0x80 or from 0xC0 on would reach after a lead
    (another pair's, or past the last) are never taken: 0 past the last."""
    forms = [0] * (64 * 64 + 0xC0)
    for lead in range(0xC0, 0x100):
        for next_byte in range(0x80, 0xC0):
            form = 0
            if 0xC2 <= lead <= 0xDF:
                folded = utf8_bytes_of_unit(upper[(lead & 0x1F) << 6 | next_byte & 0x3F])
                form = folded[0] | folded[1] << 8 if len(folded) == 2 else 0
            elif 0xE0 <= lead <= 0xEF and caseless_three_byte_group(upper, (lead & 0x0F) << 6 | next_byte & 0x3F):
                form = lead | next_byte << 8
            forms[(lead - 0xC0) * 64 + next_byte] = form
    return forms


def caseless_three_byte_groups(upper):
    """Bit g % 64 of word g / 64: caseless_three_byte_group(upper, g)."""
    groups = [caseless_three_byte_group(upper, group) for group in range(0x10000 // 64)]
    return [sum(1 << bit for bit in range(64) if groups[word * 64 + bit]) for word in range(len(groups) // 64)]


def main():
    upper = table()
    rows, row_of_block = [], []
    for block in range(256):
        row = tuple((upper[block * 256 + i] - (block * 256 + i)) % 0x10000 for i in range(256))
        if row not in rows:
            rows.append(row)
        row_of_block.append(rows.index(row))
    out = sys.stdout
    out.write("// Generated by tools/make_upcase_table.py from Unicode %s: do not edit.\n"
              % unicodedata.unidata_version)
    out.write('#include "upcase_table.h"\n\n')
    out.write("const std::uint8_t upcase_row_of_block[256] = {\n")
    for i in range(0, 256, 16):
        out.write("    " + " ".join("%d," % r for r in row_of_block[i:i + 16]) + "\n")
    out.write("};\n\n")
    out.write("const std::uint16_t upcase_rows[%d][256] = {\n" % len(rows))
    for row in rows:
        out.write("    {\n")
        for i in range(0, 256, 16):
            out.write("        " + " ".join("0x%04X," % d for d in row[i:i + 16]) + "\n")
        out.write("    },\n")
    out.write("};\n\n")
    forms = pair_forms(upper)
    out.write("const std::uint16_t upcase_pair_forms[%d] = {\n" % len(forms))
    for i in range(0, len(forms), 16):
        out.write("    " + " ".join("0x%04X," % f for f in forms[i:i + 16]) + "\n")
    out.write("};\n\n")
    groups = caseless_three_byte_groups(upper)
    out.write("const std::uint64_t caseless_three_byte_groups[%d] = {\n" % len(groups))
    for i in range(0, len(groups), 4):
        out.write("    " + " ".join("0x%016Xu," % g for g in groups[i:i + 4]) + "\n")
    out.write("};\n")


if __name__ == "__main__":
    main()
