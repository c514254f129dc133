"""Pictures as (width, height, RGB bytes, top row first): PNG in and out, and how far two differ.

PNG is read with the standard library only (zlib and the five row filters), for the 8-bit
grey, RGB and RGBA pictures the native program writes; anything else is refused with the reason.
"""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS_OF_COLOUR_TYPE = {0: 1, 2: 3, 6: 4}


class ImageError(ValueError):
    pass


class Image:
    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ImageError(f"{width}x{height} needs {width * height * 3} bytes, got {len(rgb)}")
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)

    @classmethod
    def from_rgba(cls, width, height, rgba):
        if len(rgba) != width * height * 4:
            raise ImageError(f"{width}x{height} RGBA needs {width * height * 4} bytes, "
                             f"got {len(rgba)}")
        rgb = bytearray(width * height * 3)
        rgb[0::3] = rgba[0::4]
        rgb[1::3] = rgba[1::4]
        rgb[2::3] = rgba[2::4]
        return cls(width, height, rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])


def _chunks(data):
    offset = len(PNG_SIGNATURE)
    while offset + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if len(body) != length:
            raise ImageError("PNG chunk runs past the end of the file")
        yield kind, body
        offset += 12 + length


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, width, height, channels):
    stride = width * channels
    if len(raw) < height * (stride + 1):
        raise ImageError("PNG image data is shorter than its size says")
    out = bytearray(height * stride)
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 0xFF
        elif kind == 2:
            row = bytearray((r + p) & 0xFF for r, p in zip(row, previous))
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                corner = previous[i - channels] if i >= channels else 0
                row[i] = (row[i] + _paeth(left, previous[i], corner)) & 0xFF
        elif kind != 0:
            raise ImageError(f"PNG row filter {kind} is not one of 0-4")
        out[y * stride:(y + 1) * stride] = row
        previous = row
    return out


def read_png(path):
    with open(path, "rb") as file:
        return decode_png(file.read(), path)


def decode_png(data, path="PNG data"):
    if not data.startswith(PNG_SIGNATURE):
        raise ImageError(f"{path} is not a PNG file")
    header = None
    compressed = bytearray()
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body[:13])
        elif kind == b"IDAT":
            compressed += body
    if not header:
        raise ImageError(f"{path} has no PNG header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS_OF_COLOUR_TYPE or interlace:
        raise ImageError(f"{path}: only 8-bit grey, RGB or RGBA without interlacing is read")
    channels = CHANNELS_OF_COLOUR_TYPE[colour]
    try:
        raw = zlib.decompress(bytes(compressed))
    except zlib.error as error:
        raise ImageError(f"{path}: {error}") from error
    pixels = _unfilter(raw, width, height, channels)
    if channels == 1:
        rgb = bytearray(width * height * 3)
        rgb[0::3] = rgb[1::3] = rgb[2::3] = pixels
        return Image(width, height, rgb)
    if channels == 4:
        return Image.from_rgba(width, height, pixels)
    return Image(width, height, pixels)


def write_png(path, image):
    """An RGB PNG without filtering: for looking at, not for size."""
    rows = b"".join(b"\0" + image.rgb[y * image.width * 3:(y + 1) * image.width * 3]
                    for y in range(image.height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as file:
        file.write(PNG_SIGNATURE + chunk(b"IHDR", header)
                   + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


class Difference:
    """How far two pictures of one size are apart.

    mean: the mean absolute difference over every channel of every pixel, in 0 .. 1;
    far_share: the share of pixels whose largest channel difference is above far / 255.
    """

    def __init__(self, a, b, far=16):
        if (a.width, a.height) != (b.width, b.height):
            raise ImageError(f"sizes differ: {a.width}x{a.height} and {b.width}x{b.height}")
        total = 0
        far_pixels = 0
        ra, rb = a.rgb, b.rgb
        for i in range(0, len(ra), 3):
            d0 = abs(ra[i] - rb[i])
            d1 = abs(ra[i + 1] - rb[i + 1])
            d2 = abs(ra[i + 2] - rb[i + 2])
            total += d0 + d1 + d2
            if d0 > far or d1 > far or d2 > far:
                far_pixels += 1
        pixels = a.width * a.height
        self.mean = total / (255.0 * 3 * pixels) if pixels else 0.0
        self.far_share = far_pixels / pixels if pixels else 0.0

    def within(self, mean_limit=3 / 255, far_share_limit=0.02):
        return self.mean <= mean_limit and self.far_share <= far_share_limit

    def __str__(self):
        return (f"mean {self.mean * 255:.3f}/255, "
                f"{self.far_share * 100:.3f} % of pixels more than 16/255 apart")


def difference_picture(a, b, gain=4):
    """|a - b| per channel, multiplied by gain, for a person to look at."""
    return Image(a.width, a.height,
                 bytes(min(255, abs(x - y) * gain) for x, y in zip(a.rgb, b.rgb)))
