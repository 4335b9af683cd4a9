#!/usr/bin/env python3
"""Draws the fifteen pedal pictures of the editor's pedal rack into editor/resources/*.png.

Each picture is our own drawing: a rounded body shaded from the pedal's body colour to its dark shade, a lit LED, one
knob per control with its caption, the pedal's title on a plate, and a footswitch; the corners outside the body are
transparent. The rows below mirror the pedal catalogue in editor/PedalCatalogue.cpp (titles, palettes, knob
captions) and fix each picture's pixel size; the rack fits the pictures by aspect, so only the size must match.

Pure Python 3, no packages: shapes are signed-distance fields with one-pixel anti-aliasing, letters are strokes of a
small built-in line font, and the PNG encoder is zlib. The output is deterministic.
Run from anywhere:  python3 scripts/gen_pedal_pictures.py [output folder]
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT_DIR = os.path.join(ROOT, "editor", "resources")

# file stem, width, height, title, (body, bodyDark, accent, text), knob captions
PEDALS = [
    ("noise_gate", 436, 818, "NOISE GATE", (0xff464e5c, 0xff1c222e, 0xffaac8e6, 0xffe1e8f5),
     ["THRESH", "RATIO", "ATTACK", "RELEASE"]),
    ("compressor", 375, 696, "COMPRESSOR", (0xff245c44, 0xff0e2e1e, 0xff96e6a0, 0xffe1f5e6),
     ["THRESH", "RATIO", "ATTACK"]),
    ("envelope_filter", 404, 709, "ENVELOPE FILTER", (0xff96aa2c, 0xff4c5c12, 0xffe6fa64, 0xff242e0a),
     ["SENS", "RANGE", "MIX"]),
    ("overdrive", 287, 481, "OVERDRIVE", (0xffb4281e, 0xff6e100a, 0xffffaa50, 0xffffebdc),
     ["DRIVE", "TONE", "LEVEL"]),
    ("fuzz_face", 758, 772, "FUZZ FACE", (0xff28282e, 0xff121216, 0xffdc3c40, 0xffe6e0d8),
     ["FUZZ", "DRIVE", "LEVEL"]),
    ("ds1", 391, 730, "DS-1", (0xffe48228, 0xff964e12, 0xffffeab4, 0xff28160a),
     ["DRIVE", "TONE", "LEVEL"]),
    ("chorus", 491, 912, "CHORUS", (0xff105c7a, 0xff083248, 0xff6ee6e6, 0xffdcfafa),
     ["RATE", "DEPTH", "MIX"]),
    ("flanger", 391, 772, "FLANGER", (0xff3c648c, 0xff18324e, 0xffaadcff, 0xffdcf0ff),
     ["RATE", "DEPTH", "FEEDBACK", "MIX"]),
    ("phaser", 392, 661, "PHASER", (0xffcea81e, 0xff8c6e0a, 0xffffe650, 0xff32280a),
     ["RATE", "DEPTH", "FEEDBACK", "MIX"]),
    ("univibe", 354, 646, "UNIVIBE", (0xff4e2c86, 0xff241048, 0xffc8a0ff, 0xfff0e6ff),
     ["RATE", "DEPTH", "MIX"]),
    ("tremolo", 333, 621, "TREMOLO", (0xff55328c, 0xff2a1652, 0xffbe96f0, 0xfff0e6ff),
     ["RATE", "DEPTH", "MIX"]),
    ("rotary", 443, 845, "ROTARY", (0xff784024, 0xff3c1e10, 0xffffa85a, 0xfffadec4),
     ["SPEED", "BALANCE", "MIX"]),
    ("spring_reverb", 439, 834, "SPRING REVERB", (0xff1e6e56, 0xff0c382c, 0xff8ce6c8, 0xffdcf8ec),
     ["MIX", "TENSION", "DWELL"]),
    ("hall_reverb", 435, 810, "HALL REVERB", (0xff1c265c, 0xff0a102e, 0xff8cc8f0, 0xffdcebfa),
     ["MIX", "DECAY", "PREDELAY", "DAMPING"]),
    ("delay", 414, 770, "DELAY", (0xff96501e, 0xff50280e, 0xffffbc5a, 0xfffae6c8),
     ["TIME", "FEEDBACK", "TONE", "MIX"]),
]

# ----------------------------------------------------------------------------------------------------------------
# Line font: glyphs are polylines on a grid 4 units wide (I and 1 narrower) and 6 units high, y pointing down.
GLYPHS = {
    "A": [[(0, 6), (2, 0), (4, 6)], [(0.67, 4), (3.33, 4)]],
    "B": [[(0, 3), (0, 0), (2.8, 0), (3.7, 0.8), (3.7, 2.2), (2.8, 3), (0, 3), (0, 6), (3, 6), (4, 5), (4, 4),
           (3, 3)]],
    "C": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5)]],
    "D": [[(0, 0), (0, 6), (2.4, 6), (4, 4.4), (4, 1.6), (2.4, 0), (0, 0)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "F": [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]],
    "G": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 3.4), (2.2, 3.4)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "I": [[(1, 0), (1, 6)], [(0, 0), (2, 0)], [(0, 6), (2, 6)]],
    "J": [[(4, 0), (4, 5), (3, 6), (1, 6), (0, 5)]],
    "K": [[(0, 0), (0, 6)], [(4, 0), (0, 3.6)], [(1.4, 2.4), (4, 6)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "M": [[(0, 6), (0, 0), (2, 3.6), (4, 0), (4, 6)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "O": [[(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]],
    "P": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]],
    "Q": [[(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)], [(2.6, 4.6), (4, 6.2)]],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "S": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 2), (1, 3), (3, 3), (4, 4), (4, 5), (3, 6), (1, 6), (0, 5)]],
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "U": [[(0, 0), (0, 5), (1, 6), (3, 6), (4, 5), (4, 0)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "W": [[(0, 0), (1, 6), (2, 2.4), (3, 6), (4, 0)]],
    "X": [[(0, 0), (4, 6)], [(4, 0), (0, 6)]],
    "Y": [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
    "Z": [[(0, 0), (4, 0), (0, 6), (4, 6)]],
    "1": [[(0, 1), (1.2, 0), (1.2, 6)], [(0, 6), (2.4, 6)]],
    "-": [[(0.4, 3.2), (3.2, 3.2)]],
}
GLYPH_WIDTH = {"I": 2.0, "1": 2.4, "-": 3.6}
LETTER_GAP = 1.5
WORD_GAP = 3.0
GLYPH_HEIGHT = 6.0


def text_units(text):
    """Width of a line of text in font units."""
    width = 0.0
    for i, ch in enumerate(text):
        width += WORD_GAP if ch == " " else GLYPH_WIDTH.get(ch, 4.0)
        if i + 1 < len(text):
            width += LETTER_GAP
    return width


# ----------------------------------------------------------------------------------------------------------------
# Canvas of premultiplied RGBA floats; every shape is a coverage function painted over its bounding box.
def argb(value, alpha=None):
    a = (value >> 24) & 0xff if alpha is None else alpha
    return ((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0, a / 255.0


def mix(c0, c1, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def scaled(colour, k):
    return (colour[0] * k, colour[1] * k, colour[2] * k, colour[3])


def with_alpha(colour, a):
    return (colour[0], colour[1], colour[2], a)


class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.px = [0.0] * (width * height * 4)

    def paint(self, box, distance, colour):
        """Paints where distance(x, y) < 0 (in pixels, negative inside); colour is RGBA or a function of x, y."""
        x0 = max(0, int(math.floor(box[0])) - 1)
        y0 = max(0, int(math.floor(box[1])) - 1)
        x1 = min(self.w, int(math.ceil(box[2])) + 1)
        y1 = min(self.h, int(math.ceil(box[3])) + 1)
        px = self.px
        fixed = None if callable(colour) else colour
        for y in range(y0, y1):
            cy = y + 0.5
            row = y * self.w
            for x in range(x0, x1):
                cx = x + 0.5
                cover = 0.5 - distance(cx, cy)
                if cover <= 0.0:
                    continue
                if cover > 1.0:
                    cover = 1.0
                r, g, b, a = fixed if fixed else colour(cx, cy)
                k = cover * a
                if k <= 0.0:
                    continue
                i = (row + x) * 4
                keep = 1.0 - k
                px[i] = r * k + px[i] * keep
                px[i + 1] = g * k + px[i + 1] * keep
                px[i + 2] = b * k + px[i + 2] * keep
                px[i + 3] = k + px[i + 3] * keep

    def png(self):
        raw = bytearray()
        px = self.px
        previous = bytes(self.w * 4)
        for y in range(self.h):
            line = bytearray(self.w * 4)
            for x in range(self.w):
                i = (y * self.w + x) * 4
                a = px[i + 3]
                if a > 0.0:
                    line[x * 4] = min(255, int(px[i] / a * 255.0 + 0.5))
                    line[x * 4 + 1] = min(255, int(px[i + 1] / a * 255.0 + 0.5))
                    line[x * 4 + 2] = min(255, int(px[i + 2] / a * 255.0 + 0.5))
                    line[x * 4 + 3] = min(255, int(a * 255.0 + 0.5))
            # The "up" filter suits the vertical shading; each row is filtered against the previous one.
            raw.append(2)
            raw.extend((line[k] - previous[k]) & 0xff for k in range(len(line)))
            previous = bytes(line)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


# Signed distances (negative inside).
def rounded_rect(x, y, w, h, r):
    cx, cy, hx, hy = x + w / 2, y + h / 2, w / 2 - r, h / 2 - r

    def d(px, py):
        qx = abs(px - cx) - hx
        qy = abs(py - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r

    return (x, y, x + w, y + h), d


def circle(cx, cy, r):
    return (cx - r, cy - r, cx + r, cy + r), lambda px, py: math.hypot(px - cx, py - cy) - r


def outline(shape, width):
    box, d = shape
    half = width / 2
    return (box[0] - half, box[1] - half, box[2] + half, box[3] + half), lambda px, py: abs(d(px, py)) - half


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else min(max(((px - ax) * dx + (py - ay) * dy) / length2, 0.0), 1.0)
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def strokes(segments, width):
    """A union of round-capped line segments."""
    half = width / 2
    xs = [p for s in segments for p in (s[0], s[2])]
    ys = [p for s in segments for p in (s[1], s[3])]
    box = (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half)

    def d(px, py):
        return min(segment_distance(px, py, *s) for s in segments) - half

    return box, d


def draw_text(canvas, text, cx, top, size, weight, colour):
    """Centred line of text; size is the cap height in pixels, weight the stroke width in font units."""
    unit = size / GLYPH_HEIGHT
    x = cx - text_units(text) * unit / 2
    for ch in text:
        if ch == " ":
            x += (WORD_GAP + LETTER_GAP) * unit
            continue
        segments = []
        for line in GLYPHS[ch]:
            for (ax, ay), (bx, by) in zip(line, line[1:]):
                segments.append((x + ax * unit, top + ay * unit, x + bx * unit, top + by * unit))
        canvas.paint(*strokes(segments, weight * unit), colour)
        x += (GLYPH_WIDTH.get(ch, 4.0) + LETTER_GAP) * unit


def vertical(c0, c1, y0, y1):
    return lambda px, py: mix(c0, c1, (py - y0) / (y1 - y0))


def radial(c0, c1, cx, cy, r):
    return lambda px, py: mix(c0, c1, math.hypot(px - cx, py - cy) / r)


# ----------------------------------------------------------------------------------------------------------------
BLACK = (0.0, 0.0, 0.0, 1.0)
WHITE = (1.0, 1.0, 1.0, 1.0)


def draw_knob(canvas, cx, cy, r, turn, caption, label_size, palette):
    body, dark, _, text = palette
    # Scale marks around the knob, from 7 to 5 o'clock.
    for k in range(11):
        angle = math.radians(-135 + 27 * k)
        inner, outer = r * 1.18, r * (1.32 if k in (0, 5, 10) else 1.26)
        s, c = math.sin(angle), math.cos(angle)
        canvas.paint(*strokes([(cx + inner * s, cy - inner * c, cx + outer * s, cy - outer * c)], max(1.2, r * 0.05)),
                     with_alpha(text, 0.55))
    canvas.paint(*circle(cx, cy + r * 0.08, r * 1.04), with_alpha(BLACK, 0.45))
    canvas.paint(*circle(cx, cy, r), vertical(argb(0xff3a3a40), argb(0xff0c0c10), cy - r, cy + r))
    canvas.paint(*circle(cx, cy, r * 0.78), vertical(argb(0xff2c2c32), argb(0xff141418), cy - r, cy + r))
    canvas.paint(*outline(circle(cx, cy, r * 0.78), max(1.0, r * 0.03)), with_alpha(WHITE, 0.12))
    canvas.paint(*outline(circle(cx, cy, r), max(1.0, r * 0.04)), with_alpha(dark, 1.0))
    angle = math.radians(turn)
    s, c = math.sin(angle), math.cos(angle)
    canvas.paint(*strokes([(cx + 0.2 * r * s, cy - 0.2 * r * c, cx + 0.86 * r * s, cy - 0.86 * r * c)],
                          max(2.0, r * 0.11)), with_alpha(WHITE, 0.92))
    draw_text(canvas, caption, cx, cy + r * 1.45, label_size, 0.85, text)


def knob_layout(count, x, y, w, h):
    """Knob centres and radius: 3 knobs in a row, 4 in a square of two rows."""
    if count <= 3:
        r = min(w / count * 0.3, h * 0.3)
        return [(x + w * (k + 0.5) / count, y + h * 0.45) for k in range(count)], r
    r = min(w * 0.14, h * 0.15)
    return [(x + w * (0.27 + 0.46 * (k % 2)), y + h * (0.2 + 0.52 * (k // 2))) for k in range(count)], r


def fit_lines(title, width, size):
    """The title on one line, or two when one would be narrower than needed at this cap height."""
    if text_units(title) * size / GLYPH_HEIGHT <= width or " " not in title:
        return [title]
    words = title.split(" ")
    return [" ".join(words[: len(words) // 2]), " ".join(words[len(words) // 2:])]


def draw_pedal(width, height, title, palette_values, captions):
    palette = tuple(argb(v) for v in palette_values)
    body, dark, accent, text = palette
    canvas = Canvas(width, height)
    side = min(width, height * 0.55)
    margin = round(side * 0.03)
    bx, by, bw, bh = margin, margin, width - 2 * margin, height - 2 * margin
    corner = side * 0.09

    # Body, shaded top to bottom, with a light bevel at the top edge and a dark rim.
    shell = rounded_rect(bx, by, bw, bh, corner)
    canvas.paint(*shell, vertical(mix(body, WHITE, 0.06), mix(body, dark, 0.55), by, by + bh))
    inset = side * 0.035
    canvas.paint(*outline(rounded_rect(bx + inset, by + inset, bw - 2 * inset, bh - 2 * inset, corner * 0.7),
                          max(1.0, side * 0.006)), with_alpha(dark, 0.7))
    canvas.paint(*outline(rounded_rect(bx + 1.5, by + 1.5, bw - 3, bh - 3, corner - 1.5), max(1.5, side * 0.008)),
                 vertical(with_alpha(WHITE, 0.28), with_alpha(WHITE, 0.0), by, by + bh * 0.5))
    canvas.paint(*outline(shell, max(1.5, side * 0.01)), with_alpha(dark, 1.0))

    # LED at the top, lit in the accent colour.
    led_y = by + bh * 0.07
    led_r = side * 0.032
    canvas.paint(*circle(width / 2, led_y, led_r * 3.2), radial(with_alpha(accent, 0.45), with_alpha(accent, 0.0),
                                                                 width / 2, led_y, led_r * 3.2))
    canvas.paint(*circle(width / 2, led_y, led_r * 1.25), with_alpha(dark, 1.0))
    canvas.paint(*circle(width / 2, led_y, led_r), radial(mix(accent, WHITE, 0.6), accent, width / 2,
                                                          led_y - led_r * 0.3, led_r * 1.2))

    # Knobs with their captions.
    knob_top = by + bh * 0.12
    centres, radius = knob_layout(len(captions), bx + inset, knob_top, bw - 2 * inset, bh * 0.36)
    label_size = min(radius * 0.42, side * 0.045)
    longest = max(text_units(c) for c in captions)
    cell = (bw - 2 * inset) / (2 if len(captions) == 4 else len(captions))
    label_size = min(label_size, cell * 0.86 / longest * GLYPH_HEIGHT)
    for k, ((cx, cy), caption) in enumerate(zip(centres, captions)):
        draw_knob(canvas, cx, cy, radius, -90 + 60 * k + 25 * (k % 2), caption, label_size, palette)

    # Title plate.
    plate_y = by + bh * 0.52
    plate_h = bh * 0.16
    plate_x = bx + bw * 0.1
    plate_w = bw * 0.8
    plate = rounded_rect(plate_x, plate_y, plate_w, plate_h, side * 0.035)
    canvas.paint(*plate, vertical(mix(dark, BLACK, 0.15), mix(dark, BLACK, 0.45), plate_y, plate_y + plate_h))
    canvas.paint(*outline(plate, max(1.0, side * 0.008)), with_alpha(accent, 0.55))
    size = min(plate_h * 0.34, side * 0.085)
    lines = fit_lines(title, plate_w * 0.86, size)
    if len(lines) == 2:
        size = min(plate_h * 0.26, plate_w * 0.86 / max(text_units(l) for l in lines) * GLYPH_HEIGHT)
    else:
        size = min(size, plate_w * 0.86 / text_units(title) * GLYPH_HEIGHT)
    gap = size * 0.45
    block = len(lines) * size + (len(lines) - 1) * gap
    top = plate_y + (plate_h - block) / 2
    for line in lines:
        draw_text(canvas, line, width / 2, top, size, 1.05, mix(accent, WHITE, 0.35))
        top += size + gap

    # Footswitch: a chrome button in a dark collar.
    fs_y = by + bh * 0.83
    fs_r = side * 0.13
    canvas.paint(*circle(width / 2, fs_y + fs_r * 0.1, fs_r * 1.3), with_alpha(BLACK, 0.35))
    canvas.paint(*circle(width / 2, fs_y, fs_r * 1.22), vertical(argb(0xff2a2a2e), argb(0xff0a0a0c),
                                                                fs_y - fs_r, fs_y + fs_r))
    canvas.paint(*circle(width / 2, fs_y, fs_r), vertical(argb(0xffe8e8ec), argb(0xff6a6a72), fs_y - fs_r,
                                                          fs_y + fs_r))
    canvas.paint(*circle(width / 2, fs_y, fs_r * 0.72), vertical(argb(0xff9a9aa2), argb(0xffd8d8de),
                                                                 fs_y - fs_r, fs_y + fs_r))
    canvas.paint(*outline(circle(width / 2, fs_y, fs_r * 0.72), max(1.0, side * 0.006)), with_alpha(BLACK, 0.35))
    canvas.paint(*outline(circle(width / 2, fs_y, fs_r), max(1.0, side * 0.006)), with_alpha(BLACK, 0.5))
    return canvas


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT_DIR
    os.makedirs(out_dir, exist_ok=True)
    for stem, width, height, title, palette, captions in PEDALS:
        data = draw_pedal(width, height, title, palette, captions).png()
        path = os.path.join(out_dir, stem + ".png")
        with open(path, "wb") as f:
            f.write(data)
        print(f"{path}: {width} x {height}, {len(data)} bytes")


if __name__ == "__main__":
    main()
