#!/usr/bin/env python3
"""Regenerate the installer's embedded payload under assets/.

Writes the two plate packages, their user guides and the maker's logo.
Every file is padded to a fixed byte size so the installer's resource
layout never changes, and the output is identical on every run: no time
stamps, and our own deflate encoder so the bytes do not depend on the
zlib build of the machine that runs this.

Usage: scripts/make-payload.py [ASSETS_DIR]   (default: assets/ beside scripts/)
"""

import binascii
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------
# Deflate (RFC 1951), one block with the fixed Huffman code.
# ---------------------------------------------------------------------------

_LEN_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
             35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258]
_LEN_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
              3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0]
_DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
              257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145,
              8193, 12289, 16385, 24577]
_DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
               7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13]

_WINDOW = 32768
_MAX_CHAIN = 16


class _BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def bits(self, value, count):
        """Append `count` bits of `value`, least significant first."""
        self.acc |= value << self.n
        self.n += count
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def code(self, value, count):
        """Append a Huffman code, which deflate stores most significant first."""
        rev = 0
        for _ in range(count):
            rev = (rev << 1) | (value & 1)
            value >>= 1
        self.bits(rev, count)

    def finish(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def _put_symbol(w, sym):
    if sym < 144:
        w.code(0x30 + sym, 8)
    elif sym < 256:
        w.code(0x190 + sym - 144, 9)
    elif sym < 280:
        w.code(sym - 256, 7)
    else:
        w.code(0xC0 + sym - 280, 8)


def _put_match(w, length, dist):
    i = 28
    while _LEN_BASE[i] > length:
        i -= 1
    _put_symbol(w, 257 + i)
    w.bits(length - _LEN_BASE[i], _LEN_EXTRA[i])
    j = 29
    while _DIST_BASE[j] > dist:
        j -= 1
    w.code(j, 5)
    w.bits(dist - _DIST_BASE[j], _DIST_EXTRA[j])


def deflate(data):
    """Greedy LZ77 with hash chains over 3-byte prefixes."""
    w = _BitWriter()
    w.bits(1, 1)  # last block
    w.bits(1, 2)  # fixed Huffman code
    heads = {}
    n = len(data)
    pos = 0
    while pos < n:
        best_len = 0
        best_dist = 0
        if pos + 3 <= n:
            key = data[pos:pos + 3]
            chain = heads.get(key)
            if chain:
                limit = min(258, n - pos)
                for cand in reversed(chain):
                    dist = pos - cand
                    if dist > _WINDOW:
                        break
                    length = 3
                    while length < limit and data[cand + length] == data[pos + length]:
                        length += 1
                    if length > best_len:
                        best_len, best_dist = length, dist
                        if length == limit:
                            break
        if best_len >= 3:
            _put_match(w, best_len, best_dist)
            step = best_len
        else:
            _put_symbol(w, data[pos])
            step = 1
        # Index only the first few positions of a long match: inside runs the
        # remaining positions add nothing but time.
        for p in range(pos, min(pos + step, pos + 8, n - 2)):
            chain = heads.setdefault(data[p:p + 3], [])
            chain.append(p)
            if len(chain) > _MAX_CHAIN:
                del chain[0]
        pos += step
    _put_symbol(w, 256)
    return w.finish()


def zlib_stream(data):
    body = deflate(data)
    out = b"\x78\x01" + body + struct.pack(">I", zlib.adler32(data))
    assert zlib.decompress(out) == data
    return out


# ---------------------------------------------------------------------------
# Plate packages (ZIP).
# ---------------------------------------------------------------------------

PLATES = [
    {
        "code": "K12R-07",
        "file": "K12R-07-0201.PlateDefinition",
        "name": "K12R-07 - VESK Pad Trap Plate 12um",
        "pore_um": 12,
        "rows": 8, "cols": 12, "pitch": 9.0,
        "a1": (14.38, 11.24), "well_d": 6.96, "depth": 10.9,
        "size": (127.76, 85.48, 14.35),
        "zip_size": 731575,
        "guide": "K12R-07 User Guide.pdf",
        "pdf_size": 1658882,
    },
    {
        "code": "P38Q-02",
        "file": "P38Q-02-0201.PlateDefinition",
        "name": "P38Q-02 - VESK Pad Trap Plate 4um",
        "pore_um": 4,
        "rows": 16, "cols": 24, "pitch": 4.5,
        "a1": (12.13, 8.99), "well_d": 3.70, "depth": 11.5,
        "size": (127.76, 85.48, 14.35),
        "zip_size": 479462,
        "guide": "P38Q-02 User Guide.pdf",
        "pdf_size": 872306,
    },
]

FAMILY = "/Quarnel/"

# 1980-01-01 00:00:00, the earliest date a ZIP entry can hold.
_DOS_TIME = 0
_DOS_DATE = (0 << 9) | (1 << 5) | 1


def _row_label(r):
    return chr(ord("A") + r)


def plate_xml(p):
    w, d, h = p["size"]
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<PlateDefinition version="2.1">',
        '  <Name>%s</Name>' % p["name"],
        '  <Code>%s</Code>' % p["code"],
        '  <Family>%s</Family>' % FAMILY,
        '  <FileName>%s</FileName>' % p["file"],
        '  <Manufacturer>WEVIX</Manufacturer>',
        '  <PoreSize unit="um">%d</PoreSize>' % p["pore_um"],
        '  <Footprint unit="mm" width="%.2f" depth="%.2f" height="%.2f"/>' % (w, d, h),
        '  <Layout rows="%d" columns="%d" wells="%d">' % (p["rows"], p["cols"], p["rows"] * p["cols"]),
        '    <Pitch unit="mm">%.2f</Pitch>' % p["pitch"],
        '    <FirstWell id="A1" unit="mm" x="%.2f" y="%.2f"/>' % p["a1"],
        '    <Well shape="round" unit="mm" diameter="%.2f" depth="%.2f"/>' % (p["well_d"], p["depth"]),
        '    <RowLabels>%s</RowLabels>' % "".join(_row_label(r) for r in range(p["rows"])),
        '    <ColumnLabels first="1" last="%d"/>' % p["cols"],
        '  </Layout>',
        '  <WellTable>Wells.csv</WellTable>',
        '</PlateDefinition>',
        '',
    ]
    return "\n".join(lines).encode("ascii")


def wells_csv(p):
    x0, y0 = p["a1"]
    out = ["Well,Row,Column,X_mm,Y_mm"]
    for r in range(p["rows"]):
        for c in range(p["cols"]):
            out.append("%s%d,%d,%d,%.2f,%.2f" % (
                _row_label(r), c + 1, r + 1, c + 1,
                x0 + c * p["pitch"], y0 + r * p["pitch"]))
    out.append("")
    return "\n".join(out).encode("ascii")


def _zip_bytes(members):
    """members: list of (name, data, deflated?)."""
    local = bytearray()
    central = bytearray()
    for name, data, deflated in members:
        raw_name = name.encode("ascii")
        crc = binascii.crc32(data) & 0xFFFFFFFF
        if deflated:
            payload, method, need = deflate(data), 8, 20
            assert zlib.decompress(payload, -15) == data
        else:
            payload, method, need = data, 0, 10
        offset = len(local)
        local += struct.pack("<IHHHHHIIIHH", 0x04034B50, need, 0, method,
                             _DOS_TIME, _DOS_DATE, crc, len(payload), len(data),
                             len(raw_name), 0)
        local += raw_name + payload
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50,
                               (3 << 8) | 20, need, 0, method,
                               _DOS_TIME, _DOS_DATE, crc, len(payload), len(data),
                               len(raw_name), 0, 0, 0, 0,
                               0o100644 << 16, offset)
        central += raw_name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members),
                      len(central), len(local), 0)
    return bytes(local + central + end)


def make_plate_package(p):
    described = [
        ("PlateDefinition.xml", plate_xml(p), True),
        ("Wells.csv", wells_csv(p), True),
    ]
    # The padding member is stored, so each byte of it adds exactly one byte
    # to the archive and the size can be hit without a search.
    base = len(_zip_bytes(described + [("padding.bin", b"", False)]))
    pad = p["zip_size"] - base
    assert pad >= 0, "plate description too large for %s" % p["file"]
    out = _zip_bytes(described + [("padding.bin", bytes(pad), False)])
    assert len(out) == p["zip_size"]
    return out


# ---------------------------------------------------------------------------
# User guides (PDF 1.4).
# ---------------------------------------------------------------------------

GREEN = (0xA5 / 255, 0xB5 / 255, 0x22 / 255)


def _pdf_str(s):
    return "(" + s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def _circle(cx, cy, r):
    k = 0.5523 * r
    return ("%.2f %.2f m %.2f %.2f %.2f %.2f %.2f %.2f c "
            "%.2f %.2f %.2f %.2f %.2f %.2f c "
            "%.2f %.2f %.2f %.2f %.2f %.2f c "
            "%.2f %.2f %.2f %.2f %.2f %.2f c h" % (
                cx + r, cy,
                cx + r, cy + k, cx + k, cy + r, cx, cy + r,
                cx - k, cy + r, cx - r, cy + k, cx - r, cy,
                cx - r, cy - k, cx - k, cy - r, cx, cy - r,
                cx + k, cy - r, cx + r, cy - k, cx + r, cy))


def guide_content(p):
    ops = []

    def text(x, y, font, size, s, rgb=(0, 0, 0)):
        ops.append("BT /%s %d Tf %.3f %.3f %.3f rg %d %d Td %s Tj ET" % (
            font, size, rgb[0], rgb[1], rgb[2], x, y, _pdf_str(s)))

    # Header band with the maker's name.
    ops.append("%.3f %.3f %.3f rg 0 782 595 60 re f" % GREEN)
    text(50, 800, "F2", 30, "WEVIX", (1, 1, 1))
    text(400, 806, "F1", 12, "Plate User Guide", (1, 1, 1))

    text(50, 740, "F2", 20, p["name"])
    text(50, 716, "F1", 11, "Plate family %s   -   package %s" % (FAMILY, p["file"]))

    text(50, 680, "F2", 13, "About this plate")
    y = 660
    for line in [
        "Layout: %d x %d wells (%d in all), rows %s to %s, columns 1 to %d." % (
            p["rows"], p["cols"], p["rows"] * p["cols"], "A",
            _row_label(p["rows"] - 1), p["cols"]),
        "Well pitch %.1f mm, round wells of %.2f mm diameter, %.1f mm deep." % (
            p["pitch"], p["well_d"], p["depth"]),
        "Pad trap membrane with a pore size of %d um." % p["pore_um"],
    ]:
        text(60, y, "F1", 11, line)
        y -= 16

    text(50, 596, "F2", 13, "What the importer installs")
    y = 576
    for line in [
        "1.  The plate package %s is copied into the" % p["file"],
        "     \"Plates\" folder of your VESK2 installation.",
        "2.  This guide, %s, is copied into the \"Help\" folder." % p["guide"],
        "3.  The plate is registered in VESK2.ini: its name is added to the",
        "     PlateNames= line, so VESK2 offers it the next time it starts.",
    ]:
        text(60, y, "F1", 11, line)
        y -= 16

    text(50, 478, "F1", 10,
         "Close VESK2 before running the importer. Plates already registered are left as they are.",
         (0.3, 0.3, 0.3))

    # Drawing of the plate seen from above, to scale.
    text(50, 440, "F2", 13, "Well layout (top view)")
    scale = 3.6
    pw, pd, _ = p["size"]
    ox, oy = 70, 90
    ops.append("0.2 0.2 0.2 RG 1.2 w %.2f %.2f %.2f %.2f re S" % (
        ox, oy, pw * scale, pd * scale))
    ops.append("%.3f %.3f %.3f rg" % GREEN)
    x0, y0 = p["a1"]
    r = p["well_d"] / 2 * scale
    circles = []
    for row in range(p["rows"]):
        for col in range(p["cols"]):
            cx = ox + (x0 + col * p["pitch"]) * scale
            cy = oy + (pd - (y0 + row * p["pitch"])) * scale
            circles.append(_circle(cx, cy, r))
    ops.append(" ".join(circles) + " f")
    for row in range(p["rows"]):
        cy = oy + (pd - (y0 + row * p["pitch"])) * scale
        text(ox - 14, int(cy - 3), "F1", 7 if p["rows"] > 8 else 9, _row_label(row))
    for col in range(p["cols"]):
        cx = ox + (x0 + col * p["pitch"]) * scale
        text(int(cx - 3), int(oy + pd * scale + 6), "F1", 7 if p["cols"] > 12 else 9, str(col + 1))

    text(50, 50, "F1", 9, "WEVIX  -  %s  -  page 1 of 1" % p["name"], (0.4, 0.4, 0.4))
    return ("\n".join(ops) + "\n").encode("latin-1")


def _pdf_bytes(p, pad_len):
    content = guide_content(p)
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        b"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        ("<< /Title %s /Author (WEVIX) /Subject (User guide) >>" % _pdf_str(
            p["name"] + " User Guide")).encode("latin-1"),
        # Unreferenced filler that brings the file to its fixed size.
        b"<< /Length %d >>\nstream\n" % pad_len + bytes(pad_len) + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objs, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n" % (len(objs) + 1)
    out += b"0000000000 65535 f \n"
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 7 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objs) + 1, xref)
    return bytes(out)


def make_guide(p):
    target = p["pdf_size"]
    pad = 0
    # The filler's /Length and the startxref value change width with the
    # filler size, so settle the length by a few rounds of correction.
    for _ in range(10):
        out = _pdf_bytes(p, pad)
        if len(out) == target:
            return out
        pad += target - len(out)
        assert pad >= 0, "guide content too large for %s" % p["guide"]
    raise RuntimeError("could not reach %d bytes for %s" % (target, p["guide"]))


# ---------------------------------------------------------------------------
# Logo (PNG, 8-bit RGBA).
# ---------------------------------------------------------------------------

LOGO_W, LOGO_H = 472, 226
LOGO_SIZE = 25943
LOGO_RGB = (0xA5, 0xB5, 0x22)
_SS = 4  # subsamples per pixel along each axis


def _stroke(x0, y0, x1, y1, half):
    """Quadrilateral around the segment (x0,y0)-(x1,y1), `half` wide either side
    measured horizontally, which keeps slanted strokes as wide as upright ones
    at the baseline."""
    return [(x0 - half, y0), (x0 + half, y0), (x1 + half, y1), (x1 - half, y1)]


def _rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def logo_shapes():
    top, bot = 38.0, 170.0
    t = 28.0  # stroke width
    h = t / 2
    shapes = []
    # W
    x = 24.0
    shapes += [
        _stroke(x + h, top, x + 26 + h, bot, h),
        _stroke(x + 60, top, x + 26 + h, bot, h),
        _stroke(x + 60, top, x + 94 - h, bot, h),
        _stroke(x + 120 - h, top, x + 94 - h, bot, h),
    ]
    # E
    x = 152.0
    shapes += [
        _rect(x, top, x + t, bot),
        _rect(x, top, x + 78, top + t - 2),
        _rect(x, (top + bot) / 2 - (t - 4) / 2, x + 68, (top + bot) / 2 + (t - 4) / 2),
        _rect(x, bot - t + 2, x + 78, bot),
    ]
    # V
    x = 240.0
    shapes += [
        _stroke(x + h, top, x + 46, bot, h),
        _stroke(x + 92 - h, top, x + 46, bot, h),
    ]
    # I
    x = 342.0
    shapes += [_rect(x, top, x + t, bot)]
    # X
    x = 380.0
    shapes += [
        _stroke(x + h, top, x + 70 - h, bot, h),
        _stroke(x + 70 - h, top, x + h, bot, h),
    ]
    # Underline bar, with a gap under the V tip.
    shapes += [_rect(24, 190, 270, 200), _rect(302, 190, 450, 200)]
    return shapes


def _coverage():
    """Per pixel, the number of covered subsamples (0 .. _SS*_SS)."""
    shapes = logo_shapes()
    cov = [bytearray(LOGO_W) for _ in range(LOGO_H)]
    sub_w = LOGO_W * _SS
    for sy in range(LOGO_H * _SS):
        y = (sy + 0.5) / _SS
        row = bytearray(sub_w)
        for poly in shapes:
            xs = []
            n = len(poly)
            for i in range(n):
                ax, ay = poly[i]
                bx, by = poly[(i + 1) % n]
                if (ay <= y < by) or (by <= y < ay):
                    xs.append(ax + (y - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                a = max(0, int(xs[i] * _SS + 0.5))
                b = min(sub_w, int(xs[i + 1] * _SS + 0.5))
                if b > a:
                    row[a:b] = b"\x01" * (b - a)
        line = cov[sy // _SS]
        for px in range(LOGO_W):
            s = px * _SS
            line[px] += sum(row[s:s + _SS])
    return cov


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filter_rows(rows):
    """Per row, the PNG filter with the smallest sum of absolute values."""
    bpp = 4
    out = bytearray()
    prev = bytes(len(rows[0]))
    for cur in rows:
        n = len(cur)
        cands = []
        cands.append(bytes(cur))
        cands.append(bytes((cur[i] - (cur[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(n)))
        cands.append(bytes((cur[i] - prev[i]) & 0xFF for i in range(n)))
        cands.append(bytes((cur[i] - (((cur[i - bpp] if i >= bpp else 0) + prev[i]) >> 1)) & 0xFF
                           for i in range(n)))
        cands.append(bytes((cur[i] - _paeth(cur[i - bpp] if i >= bpp else 0, prev[i],
                                            prev[i - bpp] if i >= bpp else 0)) & 0xFF
                           for i in range(n)))

        def cost(b):
            return sum(v if v < 128 else 256 - v for v in b)

        ftype = min(range(5), key=lambda k: (cost(cands[k]), k))
        out.append(ftype)
        out += cands[ftype]
        prev = cur
    return bytes(out)


def _chunk(ctype, data):
    return (struct.pack(">I", len(data)) + ctype + data +
            struct.pack(">I", binascii.crc32(ctype + data) & 0xFFFFFFFF))


def make_logo():
    full = _SS * _SS
    rows = []
    for line in _coverage():
        row = bytearray()
        for c in line:
            if c:
                row += bytes(LOGO_RGB) + bytes([(c * 255 + full // 2) // full])
            else:
                row += b"\x00\x00\x00\x00"
        rows.append(row)
    idat = zlib_stream(_filter_rows(rows))
    head = b"\x89PNG\r\n\x1a\n" + _chunk(
        b"IHDR", struct.pack(">IIBBBBB", LOGO_W, LOGO_H, 8, 6, 0, 0, 0))
    body = _chunk(b"IDAT", idat)
    tail = _chunk(b"IEND", b"")
    # "pdDg": ancillary, private, safe to copy; decoders skip it.
    pad = LOGO_SIZE - len(head) - len(body) - len(tail) - 12
    assert pad >= 0, "logo too large"
    out = head + body + _chunk(b"pdDg", bytes(pad)) + tail
    assert len(out) == LOGO_SIZE
    return out


# ---------------------------------------------------------------------------


def _write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print("%8d  %s" % (len(data), path))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    assets = argv[1] if len(argv) > 1 else os.path.join(here, os.pardir, "assets")
    assets = os.path.normpath(assets)
    for p in PLATES:
        _write(os.path.join(assets, "PlateDefinitions", p["file"]), make_plate_package(p))
        _write(os.path.join(assets, "UserManuals", p["guide"]), make_guide(p))
    _write(os.path.join(assets, "images", "WEVIXLOGO.png"), make_logo())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
