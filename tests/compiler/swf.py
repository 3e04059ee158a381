"""A small reader for SWF files: just enough to check what a compiler embedded.

It reads the header (plain, zlib or LZMA) and the tag list, and decodes the
tags that embedded assets turn into: bitmaps (DefineBitsLossless/Lossless2,
and DefineBitsJPEG2/3 when they hold a PNG file's own bytes), sounds
(DefineSound) and the class names bound to them (SymbolClass); and of the
compiled code (DoABC), the strings it names things with, such as the fields
of a class.
Standard library only.
"""
import lzma
import struct
import zlib

import png

DEFINE_SOUND = 14
DEFINE_BITS_LOSSLESS = 20
DEFINE_BITS_JPEG2 = 21
DEFINE_BITS_JPEG3 = 35
DEFINE_BITS_LOSSLESS2 = 36
SYMBOL_CLASS = 76
DO_ABC = 72
DO_ABC2 = 82  # with flags and a name before the code
BITMAP_TAGS = (DEFINE_BITS_LOSSLESS, DEFINE_BITS_JPEG2, DEFINE_BITS_JPEG3, DEFINE_BITS_LOSSLESS2)

SOUND_FORMAT_MP3 = 2


class SwfError(Exception):
    pass


class Swf:
    """A parsed SWF: version, frame count and the list of (code, payload) tags."""

    def __init__(self, version, frame_rate, frame_count, tags):
        self.version = version
        self.frame_rate = frame_rate
        self.frame_count = frame_count
        self.tags = tags

    def tags_with(self, *codes):
        return [payload for code, payload in self.tags if code in codes]

    def bitmaps(self):
        """One Bitmap per bitmap tag, in file order."""
        return [Bitmap.parse(code, p) for code, p in self.tags if code in BITMAP_TAGS]

    def sounds(self):
        return [Sound.parse(p) for p in self.tags_with(DEFINE_SOUND)]

    def abc_strings(self):
        """Every string of the constant pools of the DoABC tags: the names
        of classes, fields and methods among them."""
        out = set()
        for code, payload in self.tags:
            if code == DO_ABC2:
                out |= parse_abc_strings(payload, payload.index(b"\0", 4) + 1)
            elif code == DO_ABC:
                out |= parse_abc_strings(payload, 0)
        return out

    def symbols(self):
        """Class name -> character id, from every SymbolClass tag."""
        out = {}
        for payload in self.tags_with(SYMBOL_CLASS):
            out.update(parse_symbol_class(payload))
        return out


def parse(data):
    """Parse the bytes of a SWF file (FWS, CWS or ZWS). Raises SwfError."""
    if len(data) < 8:
        raise SwfError("too short for a SWF header")
    sig = data[:3]
    version = data[3]
    (length,) = struct.unpack_from("<I", data, 4)
    if sig == b"CWS":
        try:
            body = zlib.decompress(data[8:])
        except zlib.error as e:
            raise SwfError("bad zlib data: %s" % e)
    elif sig == b"ZWS":
        # After the length: the packed size (4 bytes), the five bytes of LZMA
        # properties, then the raw stream. The .lzma ("alone") form is the
        # properties, the unpacked size as 8 bytes, then the same stream.
        if len(data) < 17:
            raise SwfError("too short for an LZMA SWF header")
        alone = data[12:17] + struct.pack("<Q", length - 8) + data[17:]
        try:
            body = lzma.decompress(alone, format=lzma.FORMAT_ALONE)
        except lzma.LZMAError as e:
            raise SwfError("bad LZMA data: %s" % e)
    elif sig == b"FWS":
        body = data[8:]
    else:
        raise SwfError("not a SWF (signature %r)" % sig)
    if len(body) + 8 != length:
        raise SwfError("header says %d bytes, file has %d" % (length, len(body) + 8))
    if not body:
        raise SwfError("no frame size")
    nbits = body[0] >> 3
    pos = (5 + 4 * nbits + 7) // 8  # the RECT, byte-aligned
    if pos + 4 > len(body):
        raise SwfError("truncated header")
    frame_rate = struct.unpack_from("<H", body, pos)[0] / 256.0
    (frame_count,) = struct.unpack_from("<H", body, pos + 2)
    pos += 4
    tags = []
    while pos < len(body):
        if pos + 2 > len(body):
            raise SwfError("truncated tag header at %d" % pos)
        (v,) = struct.unpack_from("<H", body, pos)
        pos += 2
        code, size = v >> 6, v & 0x3F
        if size == 0x3F:
            if pos + 4 > len(body):
                raise SwfError("truncated long tag header at %d" % pos)
            (size,) = struct.unpack_from("<I", body, pos)
            pos += 4
        if pos + size > len(body):
            raise SwfError("tag %d at %d runs past the end" % (code, pos))
        tags.append((code, body[pos:pos + size]))
        pos += size
        if code == 0:  # End
            break
    return Swf(version, frame_rate, frame_count, tags)


def read(path):
    with open(path, "rb") as f:
        return parse(f.read())


def read_u30(data, pos):
    """A variable-length unsigned integer of the ABC format at POS: seven bits
    a byte, low first, for as long as the top bit is set. Returns (value, next)."""
    value = 0
    for shift in range(0, 35, 7):
        if pos >= len(data):
            raise SwfError("an ABC integer runs past the end")
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        if not byte & 0x80:
            break
    return value, pos


def parse_abc_strings(data, pos):
    """The strings of the ABC code in DATA from POS: after the version (two
    u16), the pools of ints, uints and doubles, then the strings, each pool a
    u30 count with its entry 0 left out."""
    pos += 4
    for width in (None, None, 8):
        count, pos = read_u30(data, pos)
        for _ in range(max(0, count - 1)):
            pos = pos + width if width else read_u30(data, pos)[1]
    count, pos = read_u30(data, pos)
    out = set()
    for _ in range(max(0, count - 1)):
        size, pos = read_u30(data, pos)
        if pos + size > len(data):
            raise SwfError("an ABC string runs past the end")
        out.add(data[pos:pos + size].decode("utf-8", "surrogateescape"))
        pos += size
    return out


def parse_symbol_class(payload):
    (count,) = struct.unpack_from("<H", payload, 0)
    pos = 2
    out = {}
    for _ in range(count):
        (char_id,) = struct.unpack_from("<H", payload, pos)
        end = payload.index(b"\0", pos + 2)
        out[payload[pos + 2:end].decode("utf-8")] = char_id
        pos = end + 1
    return out


class Bitmap:
    """A bitmap tag. width/height/pixels are known for the lossless tags and
    for a JPEG tag that holds a PNG file (then `image` is its bytes); pixels is
    a list of rows of (a, r, g, b) tuples: premultiplied as the lossless tags
    store them, straight as a PNG file holds them (`premultiplied` says which)."""

    def __init__(self, code, char_id, width=None, height=None, pixels=None, image=None):
        self.code = code
        self.id = char_id
        self.width = width
        self.height = height
        self.pixels = pixels
        self.image = image
        self.premultiplied = code in (DEFINE_BITS_LOSSLESS, DEFINE_BITS_LOSSLESS2)

    def pixel(self, x, y):
        return self.pixels[y][x]

    @classmethod
    def parse(cls, code, payload):
        (char_id,) = struct.unpack_from("<H", payload, 0)
        if code in (DEFINE_BITS_JPEG2, DEFINE_BITS_JPEG3):
            # JPEG3 has the image's length, then an alpha plane after it.
            image = payload[2:] if code == DEFINE_BITS_JPEG2 else payload[6:6 + struct.unpack_from("<I", payload, 2)[0]]
            if not image.startswith(png.SIGNATURE):
                return cls(code, char_id)  # a JPEG: present, not decoded here
            try:
                decoded = png.decode(image)
            except (png.PngError, zlib.error) as e:
                raise SwfError("bitmap %d holds a PNG that cannot be read: %s" % (char_id, e))
            rows = [[(a, r, g, b) for r, g, b, a in row] for row in decoded.rows]
            return cls(code, char_id, decoded.width, decoded.height, rows, image)
        if code not in (DEFINE_BITS_LOSSLESS, DEFINE_BITS_LOSSLESS2):
            return cls(code, char_id)
        fmt, width, height = struct.unpack_from("<BHH", payload, 2)
        alpha = code == DEFINE_BITS_LOSSLESS2
        if fmt == 3:  # colour-mapped
            table_size = payload[7] + 1
            data = zlib.decompress(payload[8:])
            entry = 4 if alpha else 3
            table = []
            for i in range(table_size):
                c = data[i * entry:(i + 1) * entry]
                table.append((c[3], c[0], c[1], c[2]) if alpha else (255, c[0], c[1], c[2]))
            stride = (width + 3) & ~3
            base = table_size * entry
            rows = [[table[data[base + y * stride + x]] for x in range(width)] for y in range(height)]
        elif fmt == 5:  # 32-bit: ARGB (Lossless2) or pad+RGB (Lossless)
            data = zlib.decompress(payload[7:])
            rows = []
            for y in range(height):
                row = []
                for x in range(width):
                    a, r, g, b = data[(y * width + x) * 4:(y * width + x) * 4 + 4]
                    row.append((a if alpha else 255, r, g, b))
                rows.append(row)
        else:
            return cls(code, char_id, width, height)  # 15-bit: not decoded
        return cls(code, char_id, width, height, rows)


class Sound:
    """A DefineSound tag. For MP3, mp3 holds the frames after the seek field."""

    def __init__(self, char_id, fmt, rate, is16, stereo, sample_count, data):
        self.id = char_id
        self.format = fmt
        self.rate = rate
        self.is16 = is16
        self.stereo = stereo
        self.sample_count = sample_count
        self.data = data

    @property
    def mp3(self):
        return self.data[2:] if self.format == SOUND_FORMAT_MP3 else None

    @classmethod
    def parse(cls, payload):
        char_id, flags, count = struct.unpack_from("<HBI", payload, 0)
        return cls(char_id, flags >> 4, (flags >> 2) & 3, bool(flags & 2), bool(flags & 1),
                   count, payload[7:])
