#!/usr/bin/env python3
"""Prints the table of generator/name_rules.cpp: the runs of code points, in
the symbol, punctuation and private-use blocks below, that the ActionScript
compiler does not take in a name. It takes the Unicode letters, marks, digits
and connectors (Lu Ll Lt Lm Lo Nl Mn Mc Nd Pc) of its Java runtime's Unicode
version, in the Basic Multilingual Plane only; this uses Python's version.

  python3 tools/name_symbol_ranges.py
"""
import unicodedata

NAME_CLASSES = {"Lu", "Ll", "Lt", "Lm", "Lo", "Nl", "Mn", "Mc", "Nd", "Pc"}
BLOCKS = [(0x0080, 0x00FF), (0x02B0, 0x02FF), (0x2000, 0x2BFF), (0x2E00, 0x2FFF), (0x3000, 0x303F),
          (0x31C0, 0x31EF), (0x3200, 0x33FF), (0x4DC0, 0x4DFF), (0xA490, 0xA4CF), (0xA700, 0xA721),
          (0xE000, 0xF8FF), (0xFE10, 0xFE1F), (0xFE30, 0xFE6F), (0xFEFF, 0xFEFF), (0xFF00, 0xFFFF)]


def runs():
    found = []
    for first, last in BLOCKS:
        for c in range(first, last + 1):
            if unicodedata.category(chr(c)) in NAME_CLASSES:
                continue
            if found and found[-1][1] == c - 1:
                found[-1][1] = c
            else:
                found.append([c, c])
    return found


def main():
    print("// Unicode %s" % unicodedata.unidata_version)
    cells = ["{0x%04X, 0x%04X}," % (a, b) for a, b in runs()]
    for i in range(0, len(cells), 5):
        print("    " + " ".join(cells[i:i + 5]))


if __name__ == "__main__":
    main()
