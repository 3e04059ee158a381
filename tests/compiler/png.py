"""A small PNG decoder: enough to check the pictures a compiler embedded,
where it stored a PNG file's own bytes. Standard library only.

decode(data) -> Image, with rows of (r, g, b, a) tuples at 8 bits per
channel (16-bit samples keep their high byte). All colour types and bit
depths; no interlacing, which no picture of ours uses.
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # colour type -> samples per pixel


class PngError(Exception):
    pass


class Image:
    def __init__(self, width, height, rows, colour_type, bit_depth):
        self.width = width
        self.height = height
        self.rows = rows
        self.colour_type = colour_type
        self.bit_depth = bit_depth


def chunks(data):
    if not data.startswith(SIGNATURE):
        raise PngError("no PNG signature")
    pos = len(SIGNATURE)
    while pos + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PngError("chunk %r runs past the end" % kind)
        yield kind, body
        pos += 12 + length
        if kind == b"IEND":
            return
    raise PngError("no IEND chunk")


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, height, stride, bpp):
    """The scanlines of RAW without their filter bytes, unfiltered."""
    lines, prior = [], bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if len(line) != stride:
            raise PngError("image data too short")
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prior[i]
            up_left = prior[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, up_left)) & 0xFF
            elif kind != 0:
                raise PngError("filter type %d" % kind)
        lines.append(line)
        prior = line
    return lines


def samples(line, count, depth):
    """COUNT samples of DEPTH bits from LINE, as 8-bit values (and the raw
    values, for palette indices and tRNS)."""
    if depth == 8:
        return list(line[:count]), list(line[:count])
    if depth == 16:
        raw = [(line[2 * i] << 8) | line[2 * i + 1] for i in range(count)]
        return [v >> 8 for v in raw], raw
    raw = []
    per_byte = 8 // depth
    for i in range(count):
        byte = line[i // per_byte]
        shift = 8 - depth * (i % per_byte + 1)
        raw.append((byte >> shift) & ((1 << depth) - 1))
    return [v * 255 // ((1 << depth) - 1) for v in raw], raw


def decode(data):
    header, palette, transparency, idat = None, None, None, b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            transparency = body
        elif kind == b"IDAT":
            idat += body
    if header is None:
        raise PngError("no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if interlace:
        raise PngError("interlaced PNG")
    channels = CHANNELS[colour_type]
    bits = depth * channels
    stride = (width * bits + 7) // 8
    lines = unfilter(zlib.decompress(idat), height, stride, max(1, bits // 8))
    rows = []
    for line in lines:
        values, raw = samples(line, width * channels, depth)
        row = []
        for x in range(width):
            v = values[x * channels:(x + 1) * channels]
            r = raw[x * channels:(x + 1) * channels]
            if colour_type == 3:
                alpha = transparency[r[0]] if transparency and r[0] < len(transparency) else 255
                row.append(palette[r[0]] + (alpha,))
            elif colour_type == 0:
                key = struct.unpack(">H", transparency)[0] if transparency else None
                row.append((v[0], v[0], v[0], 0 if r[0] == key else 255))
            elif colour_type == 4:
                row.append((v[0], v[0], v[0], v[1]))
            elif colour_type == 2:
                key = struct.unpack(">HHH", transparency) if transparency else None
                row.append((v[0], v[1], v[2], 0 if tuple(r) == key else 255))
            else:
                row.append(tuple(v))
        rows.append(row)
    return Image(width, height, rows, colour_type, depth)
