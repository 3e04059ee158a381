#!/usr/bin/env python3
"""Unit tests for swf.py, on SWF files built here byte by byte.

Run: python3 tests/compiler/test_swf.py
"""
import os
import struct
import sys
import lzma
import unittest
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
import make_assets  # noqa: E402
import png  # noqa: E402
import swf  # noqa: E402


def rect(nbits):
    """A RECT whose four fields are NBITS wide, all zero bits after nbits."""
    total = 5 + 4 * nbits
    return bytes([nbits << 3]) + bytes((total + 7) // 8 - 1)


def tag(code, payload, long_form=False):
    if len(payload) < 0x3F and not long_form:
        return struct.pack("<H", (code << 6) | len(payload)) + payload
    return struct.pack("<HI", (code << 6) | 0x3F, len(payload)) + payload


def movie(tags, compressed=False, nbits=15, frames=1, version=10):
    """COMPRESSED: False, "zlib" (or True) or "lzma"."""
    body = rect(nbits) + struct.pack("<HH", 24 << 8, frames) + b"".join(tags) + tag(0, b"")
    length = struct.pack("<I", len(body) + 8)
    if compressed == "lzma":
        # The .lzma form is 5 bytes of properties, 8 of size, then the stream.
        alone = lzma.compress(body, format=lzma.FORMAT_ALONE)
        stream = alone[13:]
        return b"ZWS" + bytes([version]) + length + struct.pack("<I", len(stream)) + alone[:5] + stream
    if compressed:
        return b"CWS" + bytes([version]) + length + zlib.compress(body)
    return b"FWS" + bytes([version]) + length + body


def symbol_class(pairs):
    out = struct.pack("<H", len(pairs))
    for char_id, name in pairs:
        out += struct.pack("<H", char_id) + name.encode("utf-8") + b"\0"
    return out


class HeaderAndTags(unittest.TestCase):
    def test_layouts(self):
        payload_short = b"\x01\x00abc"
        payload_long = bytes(range(200))
        for compressed in (False, "zlib", "lzma"):
            for nbits in (0, 1, 15, 31):
                for long_form in (False, True):
                    with self.subTest(compressed=compressed, nbits=nbits, long_form=long_form):
                        data = movie([tag(9, payload_short, long_form), tag(77, payload_long)],
                                     compressed=compressed, nbits=nbits, frames=3)
                        m = swf.parse(data)
                        self.assertEqual(m.version, 10)
                        self.assertEqual(m.frame_count, 3)
                        self.assertEqual(m.frame_rate, 24.0)
                        self.assertEqual(m.tags, [(9, payload_short), (77, payload_long), (0, b"")])

    def test_errors(self):
        good = movie([tag(9, b"\x01\x02\x03")])
        bad_length = good[:4] + struct.pack("<I", len(good) + 1) + good[8:]
        # A tag header that claims 50 bytes with only 3 after it.
        truncated = movie([struct.pack("<H", (9 << 6) | 50) + b"abc"])
        cases = {
            "empty": b"",
            "other signature": b"GIF89a" + good[6:],
            "length field wrong": bad_length,
            "tag past the end": truncated,
            "bad zlib": b"CWS\x0a" + good[4:8] + b"not zlib data",
            "bad LZMA": b"ZWS\x0a" + good[4:8] + bytes(4) + b"\x5d\x00\x00\x10\x00" + b"not lzma data",
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(swf.SwfError):
                    swf.parse(data)


class Symbols(unittest.TestCase):
    def test_symbol_class(self):
        pairs = [(1, "xData_embed_jump"), (2, "xData_embed_"), (3, "xData_embed_h\u00e9ro"), (0, "Main")]
        m = swf.parse(movie([tag(swf.SYMBOL_CLASS, symbol_class(pairs[:2])),
                             tag(swf.SYMBOL_CLASS, symbol_class(pairs[2:]))]))
        self.assertEqual(m.symbols(), {name: i for i, name in pairs})


def u30(value):
    out = b""
    while True:
        out += bytes([(value & 0x7F) | (0x80 if value > 0x7F else 0)])
        value >>= 7
        if not value:
            return out


def abc(ints, uints, doubles, strings):
    """ABC code of version 46.16 with these constant pools and nothing after."""
    out = struct.pack("<HH", 16, 46)
    out += u30(len(ints) + 1) + b"".join(u30(i) for i in ints)
    out += u30(len(uints) + 1) + b"".join(u30(u) for u in uints)
    out += u30(len(doubles) + 1) + b"".join(struct.pack("<d", d) for d in doubles)
    out += u30(len(strings) + 1)
    for text in strings:
        data = text.encode("utf-8")
        out += u30(len(data)) + data
    return out + b"rest of the code"


class AbcStrings(unittest.TestCase):
    def test_string_pools(self):
        long_name = "embed_" + "x" * 200  # a length of two bytes
        first = abc([5, 300], [], [1.5], ["xData", "embed_hero", "embed_h\u00e9ro\u00ad", long_name])
        second = abc([], [1 << 20], [], ["Main", ""])
        m = swf.parse(movie([tag(swf.DO_ABC2, struct.pack("<I", 1) + b"frame1\0" + first),
                             tag(swf.DO_ABC, second)]))
        self.assertEqual(m.abc_strings(),
                         {"xData", "embed_hero", "embed_h\u00e9ro\u00ad", long_name, "Main", ""})

    def test_truncated(self):
        code = abc([], [], [], ["embed_hero"])
        with self.assertRaises(swf.SwfError):
            swf.parse(movie([tag(swf.DO_ABC, code[:code.index(b"embed_") + 4])])).abc_strings()


class Bitmaps(unittest.TestCase):
    PIXELS = [[(255, 10, 20, 30), (128, 64, 0, 32), (0, 0, 0, 0)],
              [(255, 1, 2, 3), (255, 4, 5, 6), (255, 7, 8, 9)]]  # 3x2, as (a, r, g, b)

    def lossless(self, code, fmt):
        w, h = 3, 2
        head = struct.pack("<HBHH", 7, fmt, w, h)
        if fmt == 5:
            raw = b"".join(bytes(p if code == swf.DEFINE_BITS_LOSSLESS2 else (0,) + p[1:])
                           for row in self.PIXELS for p in row)
            return tag(code, head + zlib.compress(raw))
        colours = [p for row in self.PIXELS for p in row]
        if code == swf.DEFINE_BITS_LOSSLESS2:
            table = b"".join(bytes((r, g, b, a)) for a, r, g, b in colours)
        else:
            table = b"".join(bytes((r, g, b)) for a, r, g, b in colours)
        # Rows of colour indices are padded to 4 bytes: width 3 -> stride 4.
        indices = bytes([0, 1, 2, 0xEE, 3, 4, 5, 0xEE])
        return tag(code, head + bytes([len(colours) - 1]) + zlib.compress(table + indices))

    def test_decode(self):
        opaque = [[(255,) + p[1:] for p in row] for row in self.PIXELS]
        cases = [
            (swf.DEFINE_BITS_LOSSLESS2, 5, self.PIXELS),
            (swf.DEFINE_BITS_LOSSLESS2, 3, self.PIXELS),
            (swf.DEFINE_BITS_LOSSLESS, 5, opaque),
            (swf.DEFINE_BITS_LOSSLESS, 3, opaque),
        ]
        for code, fmt, want in cases:
            with self.subTest(code=code, fmt=fmt):
                (bmp,) = swf.parse(movie([self.lossless(code, fmt)])).bitmaps()
                self.assertEqual((bmp.code, bmp.id, bmp.width, bmp.height), (code, 7, 3, 2))
                self.assertEqual(bmp.pixels, want)
                self.assertEqual(bmp.pixel(2, 1), want[1][2])

    def test_png_kept_whole_in_a_jpeg_tag(self):
        # A 2x1 RGBA PNG, one line filtered with Sub: straight, not premultiplied.
        raw = b"\x01" + bytes([10, 20, 30, 128, 5, 5, 5, 127])
        ihdr = struct.pack(">IIBBBBB", 2, 1, 8, 6, 0, 0, 0)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        image = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
                 + chunk(b"IEND", b""))
        (bmp,) = swf.parse(movie([tag(swf.DEFINE_BITS_JPEG2, b"\x09\x00" + image)])).bitmaps()
        self.assertEqual((bmp.id, bmp.width, bmp.height, bmp.image, bmp.premultiplied), (9, 2, 1, image, False))
        self.assertEqual(bmp.pixels, [[(128, 10, 20, 30), (255, 15, 25, 35)]])
        with self.assertRaises(swf.SwfError):
            swf.parse(movie([tag(swf.DEFINE_BITS_JPEG2, b"\x09\x00" + image[:40])])).bitmaps()

    def test_jpeg_tags_count_as_bitmaps(self):
        m = swf.parse(movie([tag(swf.DEFINE_BITS_JPEG2, b"\x05\x00\xff\xd8\xff\xd9"),
                             tag(swf.DEFINE_BITS_JPEG3, b"\x06\x00" + bytes(8)),
                             tag(9, b"\x00\x00\x00")]))
        self.assertEqual([(b.code, b.id, b.width) for b in m.bitmaps()],
                         [(swf.DEFINE_BITS_JPEG2, 5, None), (swf.DEFINE_BITS_JPEG3, 6, None)])


class PngKinds(unittest.TestCase):
    """The PNG decoder, which reads a picture the compiler kept whole, on the
    kinds of PNG the game assets do not use: each a 2x1 image."""

    def test_colour_types_and_depths(self):
        cases = [
            ("grey with a transparent key", 0, 8, [bytes([7, 200])], struct.pack(">H", 7), (0,),
             [(7, 7, 7, 0), (200, 200, 200, 255)]),
            ("grey with alpha", 4, 8, [bytes([50, 128, 60, 255])], None, (1,),
             [(50, 50, 50, 128), (60, 60, 60, 255)]),
            ("RGB with a transparent key", 2, 8, [bytes([1, 2, 3, 4, 5, 6])], struct.pack(">HHH", 1, 2, 3), (4,),
             [(1, 2, 3, 0), (4, 5, 6, 255)]),
            ("16-bit RGB, its high bytes", 2, 16, [bytes([0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0x80, 1])],
             None, (1,), [(0x12, 0x56, 0x9A, 255), (0xFF, 0, 0x80, 255)]),
            ("2-bit grey, scaled to 8 bits", 0, 2, [bytes([0b11010000])], None, (0,),
             [(255, 255, 255, 255), (85, 85, 85, 255)]),
        ]
        for name, colour_type, depth, rows, transparency, filters, want in cases:
            with self.subTest(name):
                data = make_assets.encode_png(2, 1, colour_type, depth, rows, transparency=transparency,
                                              filters=filters)
                image = png.decode(data)
                self.assertEqual((image.width, image.height), (2, 1))
                self.assertEqual(image.rows, [want])


class Sounds(unittest.TestCase):
    def test_define_sound(self):
        frames = b"\xff\xfb\x50\xc4" + bytes(range(100))
        cases = [
            # flags: format<<4 | rate<<2 | 16-bit<<1 | stereo
            ("mp3 44 kHz mono", (2 << 4) | (3 << 2) | 2, b"\x40\x02" + frames, 2, 3, False, frames),
            ("mp3 22 kHz stereo", (2 << 4) | (2 << 2) | 3, b"\x00\x00" + frames, 2, 2, True, frames),
            ("raw PCM", (0 << 4) | (1 << 2) | 0, b"\x01\x02\x03", 0, 1, False, None),
        ]
        for name, flags, data, fmt, rate, stereo, mp3 in cases:
            with self.subTest(name):
                payload = struct.pack("<HBI", 4, flags, 12345) + data
                (snd,) = swf.parse(movie([tag(swf.DEFINE_SOUND, payload)])).sounds()
                self.assertEqual((snd.id, snd.format, snd.rate, snd.stereo, snd.sample_count),
                                 (4, fmt, rate, stereo, 12345))
                self.assertEqual(snd.data, data)
                self.assertEqual(snd.mp3, mp3)


if __name__ == "__main__":
    unittest.main()
