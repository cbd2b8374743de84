"""PNG reading and writing for ``python3 -m vorlane`` and the tests: 8 bits a channel,
not interlaced, which is what ``vorlane render`` writes and most pictures are."""

import struct
import zlib

import numpy as np

from ._core import MEMORY_BUDGET_BYTES

_SIGNATURE = b"\x89PNG\r\n\x1a\n"
_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def _chunks(data):
    pos = len(_SIGNATURE)
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        yield kind, data[pos + 8 : pos + 8 + length]
        pos += 12 + length


def _unfilter(raw, height, stride, bpp):
    rows = np.zeros((height, stride), dtype=np.uint8)
    prior = np.zeros(stride, dtype=np.int32)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = np.frombuffer(raw, dtype=np.uint8, count=stride, offset=pos + 1).astype(np.int32)
        pos += stride + 1
        if kind == 0:
            out = line
        elif kind == 2:
            out = (line + prior) & 255
        elif kind == 1:
            # Sub: a running sum along each channel.
            out = np.cumsum(line.reshape(-1, bpp), axis=0).reshape(-1) & 255
        elif kind in (3, 4):
            # These read the byte just written to the left, so they go one byte at a time.
            out = line.copy()
            for i in range(stride):
                a = out[i - bpp] if i >= bpp else 0
                b = prior[i]
                if kind == 3:
                    out[i] = (out[i] + ((a + b) >> 1)) & 255
                else:
                    c = prior[i - bpp] if i >= bpp else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                    out[i] = (out[i] + pred) & 255
        else:
            raise ValueError("not a PNG file: filter %d" % kind)
        rows[y] = out
        prior = out
    return rows


def read_png(path):
    """The picture as (h, w, 4) RGBA, or (h, w, 3) RGB when it has no alpha."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(_SIGNATURE):
        raise ValueError("%s: not a PNG file" % path)
    idat, palette, trns, header = [], None, None, None
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            header = body
        elif kind == b"PLTE":
            palette = np.frombuffer(body, dtype=np.uint8).reshape(-1, 3)
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat.append(body)
    if header is None:
        raise ValueError("%s: not a PNG file" % path)
    try:
        width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    except struct.error:
        raise ValueError("%s: not a PNG file" % path) from None
    if depth != 8 or interlace != 0 or colour not in _CHANNELS:
        raise ValueError("%s: only 8-bit, non-interlaced PNG files are read here" % path)
    channels = _CHANNELS[colour]
    if not (0 < width <= 65535 and 0 < height <= 65535) or width * height * 4 > MEMORY_BUDGET_BYTES:
        raise ValueError("%s: a picture of %d x %d pixels is over what can be turned" % (path, width, height))
    try:
        # No more than the picture's rows: a stream that inflates further is not read on.
        raw = zlib.decompressobj().decompress(b"".join(idat), height * (width * channels + 1))
        if len(raw) < height * (width * channels + 1):
            raise ValueError("its pixel data is short")
        rows = _unfilter(raw, height, width * channels, channels)
    except (zlib.error, ValueError) as error:
        raise ValueError("%s: not a readable PNG file (%s)" % (path, error)) from None
    pixels = rows.reshape(height, width, channels)
    if colour == 0:
        return np.repeat(pixels, 3, axis=2)
    if colour == 4:
        return np.concatenate([np.repeat(pixels[:, :, :1], 3, axis=2), pixels[:, :, 1:]], axis=2)
    if colour == 3:
        index = pixels[:, :, 0]
        rgb = palette[index]
        if trns is None:
            return rgb
        alpha = np.full(256, 255, dtype=np.uint8)
        alpha[: len(trns)] = np.frombuffer(trns, dtype=np.uint8)
        return np.concatenate([rgb, alpha[index][:, :, None]], axis=2)
    return pixels


def write_png(path, array):
    """Writes (h, w, 3) or (h, w, 4) uint8 as an RGB or RGBA PNG to a path or a binary file."""
    array = np.ascontiguousarray(array, dtype=np.uint8)
    height, width, channels = array.shape
    raw = np.zeros((height, width * channels + 1), dtype=np.uint8)
    raw[:, 1:] = array.reshape(height, -1)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    colour = 6 if channels == 4 else 2
    data = b"".join([
        _SIGNATURE,
        chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)),
        chunk(b"IDAT", zlib.compress(raw.tobytes(), 6)),
        chunk(b"IEND", b""),
    ])
    if hasattr(path, "write"):
        path.write(data)
    else:
        with open(path, "wb") as f:
            f.write(data)
