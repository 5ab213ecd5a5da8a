#!/usr/bin/env python3
"""Draws the program's icon (a green well plate on a dark tile) at 16, 32 and 48 pixels and writes
packaging/windows/PlateImporter.ico (32-bit images) and packaging/icons/PlateImporter-<size>.png.
The output is the same on every run."""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GREEN = (0xA5, 0xB5, 0x22, 0xFF)
DARK = (0x22, 0x22, 0x22, 0xFF)
CLEAR = (0, 0, 0, 0)


def draw(size):
    """Rows of RGBA tuples, top row first."""
    margin = max(1, size // 16)
    cols, rows = 4, 3
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            inside = margin <= x < size - margin and margin + size // 8 <= y < size - margin - size // 8
            if not inside:
                row.append(CLEAR)
                continue
            # wells: a grid of green dots on the dark plate
            px = (x - margin) / (size - 2 * margin)
            py = (y - margin - size // 8) / (size - 2 * margin - 2 * (size // 8))
            cx, cy = px * cols, py * rows
            dx, dy = cx - int(cx) - 0.5, cy - int(cy) - 0.5
            row.append(GREEN if dx * dx + dy * dy < 0.09 else DARK)
        pixels.append(row)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(pixels):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + colour + b"\0" * (mask_row * size)


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    images = []
    for size in (16, 32, 48):
        pixels = draw(size)
        with open(os.path.join(ROOT, "packaging", "icons", "PlateImporter-%d.png" % size), "wb") as f:
            f.write(png(pixels))
        images.append((size, dib(pixels)))
    with open(os.path.join(ROOT, "packaging", "windows", "PlateImporter.ico"), "wb") as f:
        f.write(ico(images))


if __name__ == "__main__":
    main()
