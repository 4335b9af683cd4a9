#!/usr/bin/env python3
"""Draws Veltrane's own header mark (a gold V in a ring on a dark rounded tile) as a 512 x 512 PNG.

Usage: scripts/make-logo.py [output.png]   (default: editor/resources/logo.png)
Pure Python (zlib only), so it runs anywhere; 4 x 4 supersampling gives the edges their smoothing.
"""
import math
import struct
import sys
import zlib

SIZE = 512
SUB = 4  # samples per axis per pixel


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def rounded_inside(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


PANEL_TOP, PANEL_BOTTOM = (0x22, 0x20, 0x26), (0x10, 0x0E, 0x12)
GOLD, ACCENT = (0xDC, 0xB4, 0x6E), (0xE8, 0xB8, 0x60)


def sample(x, y):
    """Colour (r, g, b, a) of one sub-sample, a in 0..1."""
    if not rounded_inside(x, y, 16, 16, 496, 496, 104):
        return (0, 0, 0, 0.0)
    colour = mix(PANEL_TOP, PANEL_BOTTOM, (y - 16) / 480)
    if not rounded_inside(x, y, 26, 26, 486, 486, 94):  # the tile's thin gold edge
        colour = mix(colour, GOLD, 0.45)
    d = math.hypot(x - 256, y - 262)
    if abs(d - 178) < 9:  # the ring
        colour = mix(colour, GOLD, 0.85)
    v = min(seg_dist(x, y, 160, 150, 256, 372), seg_dist(x, y, 352, 150, 256, 372))
    if v < 30:  # the V, brighter towards its point
        colour = mix(ACCENT, GOLD, (y - 150) / 222)
    elif v < 34:
        colour = mix(colour, (0, 0, 0), 0.6)  # a dark rim lifts the V off the ring
    return colour + (1.0,)


def render():
    rows = []
    step = 1.0 / SUB
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SUB):
                for sx in range(SUB):
                    cr, cg, cb, ca = sample(px + (sx + 0.5) * step, py + (sy + 0.5) * step)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            n = SUB * SUB
            if a > 0:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return b"".join(rows)


def png(data):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "editor/resources/logo.png"
    with open(out, "wb") as f:
        f.write(png(render()))
