#!/usr/bin/env python3
"""Draws Quorvid's pictures and writes them beside this script.

The splash and the buttons are pixel pictures, written as XPM; the 16 and 32 pixel icons are
pixel pictures too, written as PNG. The program icon is written as PNG in every size a desktop
asks for, and as SVG. The icon's larger sizes and the SVG come from one set of vector shapes, so
they show the same design.

Standard library only, and deterministic: running it again writes the same bytes.
Every picture uses the 16 colours of the classic VGA palette, plus "None" for the
transparent background of the buttons and icons.

    python3 draw.py            # writes the pictures
    python3 draw.py --check    # fails if a written picture differs from what the script draws
"""

import math
import struct
import sys
import zlib
from pathlib import Path

# One character per colour; the same character stands for the colour in every XPM.
PALETTE = {
    "k": "#000000",  # black
    "b": "#0000AA",  # blue
    "g": "#00AA00",  # green
    "c": "#00AAAA",  # cyan
    "r": "#AA0000",  # red
    "m": "#AA00AA",  # magenta
    "n": "#AA5500",  # brown
    "l": "#AAAAAA",  # light grey
    "d": "#555555",  # dark grey
    "B": "#5555FF",  # light blue
    "G": "#55FF55",  # light green
    "C": "#55FFFF",  # light cyan
    "R": "#FF5555",  # light red
    "M": "#FF55FF",  # light magenta
    "y": "#FFFF55",  # yellow
    "w": "#FFFFFF",  # white
}
NONE = "."

# A small proportional bitmap font: rows 0-6 stand above the base line, 7-8 hold descenders.
FONT_SOURCE = {
    " ": ["...", "...", "...", "...", "...", "...", "..."],
    ".": ["..", "..", "..", "..", "..", "##", "##"],
    "(": ["..#", ".#.", "#..", "#..", "#..", ".#.", "..#"],
    ")": ["#..", ".#.", "..#", "..#", "..#", ".#.", "#.."],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": [".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "f": ["..##", ".#..", ".#..", "###.", ".#..", ".#..", ".#.."],
    "g": [".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "h": ["#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "i": [".#.", "...", "##.", ".#.", ".#.", ".#.", "###"],
    "l": ["##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "m": [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "p": [".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    "t": [".#..", ".#..", "####", ".#..", ".#..", ".#.#", "..#."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "v": [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "y": [".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
}


class Canvas:
    k = 1  # device pixels to a picture pixel

    def __init__(self, width, height, background=NONE):
        self.width = width
        self.height = height
        self.px = [[background] * width for _ in range(height)]

    @property
    def fine(self):
        """The canvas of device pixels: this one."""
        return self

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height and c != NONE:
            self.px[y][x] = c

    def get(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            return self.px[y][x]
        return NONE

    def rect(self, x0, y0, x1, y1, c):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), both included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, pen=1):
        """Bresenham's line; a pen wider than 1 stamps a square at every point."""
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.rect(x0, y0, x0 + pen - 1, y0 + pen - 1, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c):
        """Fills the pixels whose centres lie within r of (cx, cy)."""
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def polygon(self, points, c):
        """Fills the pixels whose centres lie inside the polygon (even-odd rule)."""
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for xl, xr in zip(xs[0::2], xs[1::2]):
                for x in range(math.ceil(xl - 0.5), math.floor(xr - 0.5) + 1):
                    self.set(x, y, c)

    def arc(self, cx, cy, rx, ry, start, end, c):
        """Plots an elliptical arc from angle start to end (degrees, 0 = right, 90 = down)."""
        steps = max(16, int((end - start) * max(rx, ry) / 8))
        for i in range(steps + 1):
            a = math.radians(start + (end - start) * i / steps)
            self.set(round(cx + rx * math.cos(a)), round(cy + ry * math.sin(a)), c)

    def sprite(self, x, y, rows):
        """Copies a small picture drawn in palette characters; "." leaves the pixel alone."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch != NONE:
                    self.set(x + i, y + j, ch)

    def outline(self, inside, c):
        """Draws c on every pixel outside `inside` that touches an inside pixel."""
        marks = []
        for y in range(self.height):
            for x in range(self.width):
                if self.px[y][x] in inside:
                    continue
                if any(self.get(x + dx, y + dy) in inside
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    marks.append((x, y))
        for x, y in marks:
            self.set(x, y, c)

    def text(self, x, y, s, c, scale=1):
        """Writes s with its top-left corner at (x, y); returns the x after the last glyph."""
        for ch in s:
            glyph = FONT_SOURCE[ch]
            for j, row in enumerate(glyph):
                for i, bit in enumerate(row):
                    if bit == "#":
                        self.rect(x + i * scale, y + j * scale,
                                  x + (i + 1) * scale - 1, y + (j + 1) * scale - 1, c)
            x += (len(glyph[0]) + 1) * scale
        return x

    def to_xpm(self, name):
        used = sorted({ch for row in self.px for ch in row})
        lines = ["/* XPM */", f"static char *{name}[] = {{",
                 f'"{self.width} {self.height} {len(used)} 1",']
        for ch in used:
            colour = "None" if ch == NONE else PALETTE[ch]
            lines.append(f'"{ch} c {colour}",')
        for j, row in enumerate(self.px):
            end = "," if j < self.height - 1 else ""
            lines.append(f'"{"".join(row)}"{end}')
        lines.append("};")
        return "\n".join(lines) + "\n"

    def to_png(self):
        rows = []
        for row in self.px:
            line = bytearray()
            for ch in row:
                line += bytes(4) if ch == NONE else rgb(ch) + b"\xff"
            rows.append(bytes(line))
        return png(self.width, self.height, rows)


class Scaled:
    """A picture drawn k times its size for screens of k device pixels to a pixel, addressed in
    the coordinates of the picture at its own size. Lines, discs and polygons are drawn on the
    finer grid, so their edges are finer; rectangles, text and sprites cover k x k pixels each."""

    def __init__(self, width, height, k, background=NONE):
        self.k = k
        self.width, self.height = width, height
        self.fine = Canvas(width * k, height * k, background)

    def set(self, x, y, c):
        k = self.k
        self.fine.rect(x * k, y * k, x * k + k - 1, y * k + k - 1, c)

    def get(self, x, y):
        return self.fine.get(x * self.k, y * self.k)

    def rect(self, x0, y0, x1, y1, c):
        k = self.k
        self.fine.rect(x0 * k, y0 * k, x1 * k + k - 1, y1 * k + k - 1, c)

    def line(self, x0, y0, x1, y1, c, pen=1):
        k = self.k
        self.fine.line(x0 * k, y0 * k, x1 * k, y1 * k, c, pen * k)

    def disc(self, cx, cy, r, c):
        self.fine.disc(cx * self.k, cy * self.k, r * self.k, c)

    def polygon(self, points, c):
        self.fine.polygon([(x * self.k, y * self.k) for x, y in points], c)

    def arc(self, cx, cy, rx, ry, start, end, c):
        k = self.k
        steps = max(16, int((end - start) * max(rx, ry) * k / 8))
        for i in range(steps + 1):
            a = math.radians(start + (end - start) * i / steps)
            x, y = cx + rx * math.cos(a), cy + ry * math.sin(a)
            self.fine.rect(round(x * k), round(y * k), round(x * k) + k - 1, round(y * k) + k - 1, c)

    def sprite(self, x, y, rows):
        Canvas.sprite(self, x, y, rows)

    def outline(self, inside, c):
        """An outline as wide as a pixel of the picture: k device pixels."""
        self.fine.outline(inside, c)
        for _ in range(self.k - 1):
            self.fine.outline(set(inside) | {c}, c)

    def text(self, x, y, s, c, scale=1):
        return Canvas.text(self, x, y, s, c, scale)

    def to_xpm(self, name):
        return self.fine.to_xpm(name)

    def to_png(self):
        return self.fine.to_png()


def canvas(width, height, k, background=NONE):
    return Canvas(width, height, background) if k == 1 else Scaled(width, height, k, background)


def text_width(s, scale=1):
    return sum((len(FONT_SOURCE[ch][0]) + 1) * scale for ch in s) - scale


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(canvas, x0, y0, x1, y1, top, bottom):
    """Blends from colour `top` to `bottom` down the rectangle with an ordered dither."""
    for y in range(y0, y1 + 1):
        level = 16 * (y - y0) / max(1, y1 - y0)
        for x in range(x0, x1 + 1):
            canvas.set(x, y, bottom if BAYER4[y % 4][x % 4] < level else top)


def page(cv, x0, y0, x1, y1, fold, body="w", edge="k", flap="l"):
    """A sheet of paper with its top-right corner folded down."""
    corner = x1 - fold
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if x >= corner and y <= y0 + fold:
                inset = (x - corner) - (y - y0)
                if inset < 0:
                    cv.set(x, y, flap)
                elif inset == 0:
                    cv.set(x, y, edge)
            else:
                cv.set(x, y, body)
    cv.line(x0, y0, corner, y0, edge)
    cv.line(x1, y0 + fold, x1, y1, edge)
    cv.line(x0, y1, x1, y1, edge)
    cv.line(x0, y0, x0, y1, edge)
    cv.line(corner, y0, corner, y0 + fold, edge)
    cv.line(corner, y0 + fold, x1, y0 + fold, edge)


def fingerprint(cv, cx, cy, rings, step_x, step_y, c, gaps):
    """Loops of ridges around (cx, cy), open at the bottom, broken where `gaps` says."""
    for k in range(1, rings + 1):
        rx, ry = k * step_x, k * step_y
        start, end = 150 - 8 * k, 390 + 8 * k if k < rings else 390
        pieces = [(start, end)]
        for gap_from, gap_to in gaps.get(k, []):
            cut = []
            for a, b in pieces:
                if gap_to <= a or gap_from >= b:
                    cut.append((a, b))
                else:
                    if a < gap_from:
                        cut.append((a, gap_from))
                    if gap_to < b:
                        cut.append((gap_to, b))
            pieces = cut
        for a, b in pieces:
            cv.arc(cx, cy, rx, ry, a, b, c)


CHECK_24 = [
    "..........kkk",
    ".........kGGk",
    "........kGGgk",
    ".kkk...kGGgk.",
    "kGGGk.kGGgk..",
    "kgGGGkGGgk...",
    ".kgGGGGgk....",
    "..kgGGgk.....",
    "...kggk......",
    "....kk.......",
]

PLUS_24 = [
    "..kkkk..",
    "..kGGk..",
    "kkkGGkkk",
    "kGGGGGGk",
    "kggGGggk",
    "kkkGgkkk",
    "..kGgk..",
    "..kkkk..",
]


def draw_splash(k=1):
    cv = canvas(432, 259, k, "b")
    dither(cv, 0, 0, 431, 199, "b", "k")
    cv.rect(0, 200, 431, 258, "k")
    cv.rect(0, 200, 431, 201, "c")

    # A fingerprinted document with a green seal.
    page(cv, 34, 30, 129, 169, 22)
    for y in range(42, 62, 8):
        cv.line(44, y, 96 if y < 50 else 118, y, "l")
    fingerprint(cv, 82, 114, 7, 4.5, 5.4, "b",
                {2: [(280, 300)], 3: [(200, 215)], 4: [(330, 350)], 5: [(240, 252)],
                 6: [(290, 300), (170, 180)], 7: [(230, 245)]})
    cv.disc(121, 158, 19, "k")
    cv.disc(121, 158, 17, "g")
    cv.disc(121, 158, 14, "G")
    cv.line(111, 158, 117, 165, "k", pen=4)
    cv.line(117, 165, 129, 149, "k", pen=4)
    cv.line(112, 157, 117, 163, "w", pen=2)
    cv.line(117, 163, 128, 149, "w", pen=2)

    # Name, tag line and maker.
    title = "Quorvid 3.4"
    cv.text(166, 53, title, "k", scale=4)
    cv.text(164, 51, title, "y", scale=4)
    cv.rect(164, 99, 164 + text_width(title, 4), 100, "c")
    cv.text(164, 112, "File integrity", "w", scale=2)
    cv.text(164, 134, "fingerprints", "w", scale=2)
    maker = "Kelmaris"
    cv.text(411 - text_width(maker, 3), 214, maker, "l", scale=3)
    cv.text(18, 238, "Copyright (C) 2026 Kelmaris", "l")
    return cv


def draw_select(k=1):
    cv = canvas(24, 24, k)
    page(cv, 1, 1, 14, 18, 4, body="l", flap="d")
    page(cv, 5, 4, 18, 21, 4)
    for y in range(10, 19, 2):
        cv.line(7, y, 15, y, "d")
    cv.sprite(16, 15, PLUS_24)
    return cv


def draw_load(k=1):
    cv = canvas(24, 24, k)
    # Back of the folder.
    cv.polygon([(1, 5), (8, 5), (10, 7), (20, 7), (20, 21), (1, 21)], "n")
    cv.line(1, 5, 8, 5, "k")
    cv.line(8, 5, 10, 7, "k")
    cv.line(10, 7, 19, 7, "k")
    cv.line(20, 8, 20, 12, "k")
    cv.line(1, 5, 1, 21, "k")
    # The list coming out of it.
    page(cv, 6, 1, 17, 16, 3)
    for y in range(6, 15, 2):
        cv.line(8, y, 9, y, "b")
        cv.line(11, y, 14, y, "d")
    # Front flap, swung open.
    cv.polygon([(4, 12), (23, 12), (20, 22), (1, 22)], "y")
    cv.line(4, 12, 23, 12, "k")
    cv.line(23, 12, 20, 21, "k")
    cv.line(1, 21, 20, 21, "k")
    cv.line(1, 21, 4, 12, "k")
    cv.line(5, 13, 21, 13, "w")
    return cv


def draw_generate(k=1):
    cv = canvas(24, 24, k)
    fine = cv.fine
    cx, cy = 10.5, 13.5
    # The cog is worked out for every device pixel.
    for y in range(24 * k):
        for x in range(24 * k):
            dx, dy = (x + 0.5) / k - cx, (y + 0.5) / k - cy
            r = math.hypot(dx, dy)
            a = (math.atan2(dy, dx) / (2 * math.pi) * 8 + 0.25) % 1.0
            reach = 9.6 if a < 0.5 else 7.2
            if 3.0 <= r <= reach:
                fine.set(x, y, "l")
    cv.outline({"l"}, "k")
    for y in range(24 * k):
        for x in range(24 * k):
            r = math.hypot((x + 0.5) / k - cx, (y + 0.5) / k - cy)
            if fine.get(x, y) == "l" and 4.0 <= r <= 5.2:
                fine.set(x, y, "d")
    cv.disc(cx, cy, 2.9, "b")
    cv.disc(cx - 0.8, cy - 0.8, 1.2, "B")
    # A spark: the fingerprint being made.
    cv.sprite(15, 0, [
        "....k....",
        "...kyk...",
        "...kyk...",
        ".kkywykk.",
        "kyywwwyyk",
        ".kkywykk.",
        "...kyk...",
        "...kyk...",
        "....k....",
    ])
    return cv


def draw_verify(k=1):
    cv = canvas(24, 24, k)
    page(cv, 2, 1, 17, 22, 4)
    for i, y in enumerate(range(8, 21, 3)):
        cv.rect(5, y, 6, y + 1, "r" if i == 2 else "g")
        cv.line(8, y, 14, y, "d")
        cv.line(8, y + 1, 11, y + 1, "l")
    cv.sprite(10, 11, CHECK_24)
    return cv


def draw_icon32():
    cv = Canvas(32, 32)
    page(cv, 4, 1, 25, 30, 7)
    cv.sprite(6, 8, [
        ".....bbbbb.....",
        "...bb.....bb...",
        "..b..bbbbb..b..",
        ".b.bb.....bb.b.",
        ".b.b..bbb..b.b.",
        "b.b..b...b..b.b",
        "b.b.b..b..b.b.b",
        "b.b.b.b.b.b.b.b",
        "b.b.b.b.b.b.b.b",
        "b.b.b.b.b.b...b",
        "b.b.b.b.b.b...b",
        "b.b...b.b.b.b.b",
        "b.b...b.b.b.b.b",
        "b.b.b.b.b.b.b.b",
        "..b.b.b.b...b.b",
        "..b.b.b.b...b.b",
        "b.b.b...b.b.b..",
        "b.b.b...b.b.b..",
        "b...b.b.b.b.b..",
        "..b.b.b...b....",
    ])
    cv.disc(24.5, 24.5, 7.5, "k")
    cv.disc(24.5, 24.5, 6.5, "g")
    cv.sprite(20, 21, [
        ".......ww",
        "......www",
        ".....www.",
        "ww..www..",
        "wwwwww...",
        ".wwww....",
        "..ww.....",
    ])
    return cv


def draw_icon16():
    cv = Canvas(16, 16)
    page(cv, 2, 0, 12, 15, 3)
    cv.sprite(3, 3, [
        "..bbb..",
        ".b...b.",
        "b.bbb.b",
        "b.b.b.b",
        "b.b.b.b",
        "b.b.b..",
        "..b.b.b",
        "b.....b",
    ])
    cv.disc(12, 12, 4.2, "k")
    cv.disc(12, 12, 3.2, "g")
    cv.sprite(9, 10, ["....w", "...w.", "w.w..", ".w..."])
    return cv


def rgb(ch):
    return bytes(int(PALETTE[ch][i:i + 2], 16) for i in (1, 3, 5))


def png(width, height, rows):
    """An 8-bit RGBA PNG of the given rows of RGBA bytes, without filtering."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    pixels = zlib.compress(b"".join(b"\0" + row for row in rows), 9)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels)
            + chunk(b"IEND", b""))


def png_content(data):
    """The header and the unpacked pixel rows of a PNG: what two PNGs must share to look alike,
    whatever zlib packed them."""
    header, packed, at = b"", b"", 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            packed += body
        at += 12 + length
    return header, zlib.decompress(packed)


# The program icon beyond 16 and 32 pixels is drawn from vector shapes: each pixel takes the part
# of a shape that covers it, estimated from its centre's distance to the shape's edge.

# A path is a list of segments, each ("L", start, end) or ("A", centre, radius, from, to): an arc
# between two angles in degrees, 0 pointing right and 90 down, so growing angles turn clockwise.

def segment_length(seg):
    if seg[0] == "L":
        return math.dist(seg[1], seg[2])
    return math.radians(abs(seg[4] - seg[3])) * seg[2]


def arc_point(centre, r, angle):
    a = math.radians(angle)
    return (centre[0] + r * math.cos(a), centre[1] + r * math.sin(a))


def segment_end(seg):
    return seg[2] if seg[0] == "L" else arc_point(seg[1], seg[2], seg[4])


def segment_start(seg):
    return seg[1] if seg[0] == "L" else arc_point(seg[1], seg[2], seg[3])


def segment_part(seg, f0, f1):
    """The part of a segment between two fractions of its length."""
    if seg[0] == "L":
        (x0, y0), (x1, y1) = seg[1], seg[2]
        return ("L", (x0 + (x1 - x0) * f0, y0 + (y1 - y0) * f0),
                (x0 + (x1 - x0) * f1, y0 + (y1 - y0) * f1))
    a0, a1 = seg[3], seg[4]
    return ("A", seg[1], seg[2], a0 + (a1 - a0) * f0, a0 + (a1 - a0) * f1)


def path_part(path, s0, s1):
    """The part of a path between two lengths from its start."""
    part, at = [], 0.0
    for seg in path:
        length = segment_length(seg)
        lo, hi = max(s0, at), min(s1, at + length)
        if hi > lo:
            part.append(segment_part(seg, (lo - at) / length, (hi - at) / length))
        at += length
    return part


def segment_distance(seg, x, y):
    if seg[0] == "L":
        (x0, y0), (x1, y1) = seg[1], seg[2]
        dx, dy = x1 - x0, y1 - y0
        n = dx * dx + dy * dy
        t = 0.0 if n == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / n))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy)
    (cx, cy), r, a0, a1 = seg[1:]
    lo, hi = min(a0, a1), max(a0, a1)
    a = math.degrees(math.atan2(y - cy, x - cx))
    while a < lo:
        a += 360
    if a <= hi:
        return abs(math.hypot(x - cx, y - cy) - r)
    return min(math.dist((x, y), segment_start(seg)), math.dist((x, y), segment_end(seg)))


def segment_bounds(seg):
    if seg[0] == "L":
        (x0, y0), (x1, y1) = seg[1], seg[2]
        return min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)
    (cx, cy), r = seg[1], seg[2]
    return cx - r, cy - r, cx + r, cy + r  # the whole circle: enough to skip far pixels


def number(v):
    text = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def svg_path(paths):
    d = []
    for path in paths:
        start = segment_start(path[0])
        d.append(f"M{number(start[0])} {number(start[1])}")
        for seg in path:
            x, y = segment_end(seg)
            if seg[0] == "L":
                d.append(f"L{number(x)} {number(y)}")
            else:
                r, turn = number(seg[2]), seg[4] - seg[3]
                d.append(f"A{r} {r} 0 {int(abs(turn) > 180)} {int(turn > 0)} "
                         f"{number(x)} {number(y)}")
        if math.dist(segment_end(path[-1]), start) < 1e-9:
            d[-1] = "Z" if path[-1][0] == "L" else d[-1] + "Z"
    return "".join(d)


class Area:
    """A filled polygon (a list of points) or disc ((centre, radius))."""

    def __init__(self, colour, points=None, disc=None):
        self.colour, self.points, self.disc = colour, points, disc

    def bounds(self):
        if self.disc:
            (cx, cy), r = self.disc
            return cx - r, cy - r, cx + r, cy + r
        xs, ys = [p[0] for p in self.points], [p[1] for p in self.points]
        return min(xs), min(ys), max(xs), max(ys)

    def painter(self):
        """Returns the function that gives a pixel's coverage from its centre."""
        if self.disc:
            (cx, cy), r = self.disc
            return lambda x, y: r - math.hypot(x - cx, y - cy) + 0.5
        edges = list(zip(self.points, self.points[1:] + self.points[:1]))

        def cover(x, y):
            inside = False
            for (xa, ya), (xb, yb) in edges:
                if ((ya <= y < yb) or (yb <= y < ya)) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                    inside = not inside
            d = min(segment_distance(("L", a, b), x, y) for a, b in edges)
            return 0.5 + (d if inside else -d)
        return cover

    def svg(self):
        fill = PALETTE[self.colour]
        if self.disc:
            (cx, cy), r = self.disc
            return f'<circle cx="{number(cx)}" cy="{number(cy)}" r="{number(r)}" fill="{fill}"/>'
        points = self.points
        d = f"M{number(points[0][0])} {number(points[0][1])}"
        d += "".join(f"L{number(x)} {number(y)}" for x, y in points[1:]) + "Z"
        return f'<path d="{d}" fill="{fill}"/>'


class Pen:
    """Paths drawn with a round pen; where they overlap, the pen covers once. A crisp pen covers
    whole pixels only: a 1 pixel line that only partly covers its pixels fades to a pale one."""

    def __init__(self, colour, width, paths, crisp=False):
        self.colour, self.width, self.paths, self.crisp = colour, width, paths, crisp

    def bounds(self):
        boxes = [segment_bounds(seg) for path in self.paths for seg in path]
        h = self.width / 2
        return (min(b[0] for b in boxes) - h, min(b[1] for b in boxes) - h,
                max(b[2] for b in boxes) + h, max(b[3] for b in boxes) + h)

    def painter(self):
        reach = self.width / 2 + 1
        boxes = [(seg, segment_bounds(seg)) for path in self.paths for seg in path]
        row = {"y": None, "near": []}

        def cover(x, y):
            if row["y"] != y:  # pixels come row by row: keep the segments near this row
                row["y"] = y
                row["near"] = [(s, b) for s, b in boxes if b[1] - reach <= y <= b[3] + reach]
            near = [s for s, b in row["near"] if b[0] - reach <= x <= b[2] + reach]
            if not near:
                return 0.0
            d = min(segment_distance(s, x, y) for s in near)
            if self.crisp:
                return 1.0 if d <= self.width / 2 else 0.0
            return self.width / 2 + 0.5 - d
        return cover

    def svg(self):
        return (f'<path d="{svg_path(self.paths)}" fill="none" stroke="{PALETTE[self.colour]}" '
                f'stroke-width="{number(self.width)}" stroke-linecap="round" '
                f'stroke-linejoin="round"/>')


def rasterize(shapes, size):
    """Paints the shapes in order onto a transparent square; returns the PNG."""
    # Premultiplied red, green, blue and alpha, 0 to 1.
    canvas = [[0.0] * (4 * size) for _ in range(size)]
    for shape in shapes:
        colour = [c / 255 for c in rgb(shape.colour)] + [1.0]
        cover = shape.painter()
        x0, y0, x1, y1 = shape.bounds()
        for y in range(max(0, math.floor(y0)), min(size, math.ceil(y1) + 1)):
            row = canvas[y]
            for x in range(max(0, math.floor(x0)), min(size, math.ceil(x1) + 1)):
                a = min(1.0, cover(x + 0.5, y + 0.5))
                if a > 0:
                    for i in range(4):
                        row[4 * x + i] = colour[i] * a + row[4 * x + i] * (1 - a)
    rows = []
    for row in canvas:
        line = bytearray()
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            if a <= 0:
                line += bytes(4)
            else:
                line += bytes(min(255, math.floor(c / a * 255 + 0.5)) for c in (r, g, b))
                line.append(math.floor(a * 255 + 0.5))
        rows.append(bytes(line))
    return png(size, size, rows)


# The vector sizes of the icon. The ridges of the fingerprint sit on whole pixels, which keeps
# them sharp, and small sizes show fewer of them; the 256 pixel icon is the SVG's design.
#        size: (ridges, pen, spacing, innermost radius, page outline), in pixels
ICON_SIZES = {
    22: (3, 1, 2, 1, 1),
    24: (3, 1, 2, 1, 1),
    48: (5, 1, 2, 2, 2),
    64: (4, 2, 4, 2, 2),
    128: (6, 3, 5, 3, 4),
    256: (6, 5, 10, 6, 8),
}

# Where each ridge breaks, as a start and a length along it, in fractions of its length: the
# ridge endings of a real fingerprint.
RIDGE_GAPS = [[], [(0.62, 0.10)], [(0.10, 0.07)], [(0.80, 0.05)], [(0.40, 0.05)],
              [(0.20, 0.04), (0.86, 0.03)]]


def icon_shapes(size):
    """The icon of draw_icon32 (page, fingerprint, seal) at any size; coordinates are given on
    the 32 pixel grid and scaled."""
    ridges, pen, spacing, innermost, outline = ICON_SIZES[size]
    u = size / 32

    def on_grid(v, width):
        # A line's middle: on a pixel's centre for odd widths, between pixels for even ones.
        return math.floor(v * u) + 0.5 if width % 2 else math.floor(v * u + 0.5)

    left, right = on_grid(4.5, outline), on_grid(25.5, outline)
    top, bottom = on_grid(1.5, outline), on_grid(30.5, outline)
    fold = math.floor(7 * u + 0.5)
    body = [(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)]
    flap = [(right - fold, top), (right - fold, top + fold), (right, top + fold)]

    # Loops open at the bottom around one centre, each broken where RIDGE_GAPS says; their ends
    # step up and down a little, as the ridges of a finger do.
    cx, cy = on_grid(13.5, pen), on_grid(15.5, 1)
    end = bottom - 3 * u
    loops = []
    for k in range(ridges):
        r = innermost + k * spacing
        loop = [("L", (cx - r, end - (k % 2) * u), (cx - r, cy)), ("A", (cx, cy), r, 180, 360),
                ("L", (cx + r, cy), (cx + r, end - ((k + 1) % 3) * u))]
        length, at = sum(segment_length(seg) for seg in loop), 0.0
        for start, gap in RIDGE_GAPS[k]:
            loops.append(path_part(loop, at, start * length))
            at = (start + gap) * length
        loops.append(path_part(loop, at, length))

    frame = [("L", a, b) for a, b in zip(body, body[1:] + body[:1])]
    crease = [("L", flap[0], flap[1]), ("L", flap[1], flap[2])]
    seal = (24.5 * u, 24.5 * u)
    check = [("L", (21.0 * u, 24.6 * u), (23.0 * u, 26.6 * u)),
             ("L", (23.0 * u, 26.6 * u), (27.9 * u, 21.7 * u))]
    return [
        Area("w", points=body),
        Area("l", points=flap),
        Pen("b", pen, loops, crisp=pen == 1),
        Pen("k", outline, [frame, crease]),
        Area("k", disc=(seal, 7.5 * u)),
        Area("g", disc=(seal, 7.5 * u - outline)),
        Pen("w", 2.4 * u, [check]),
    ]


def icon_svg():
    size = 256
    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
             f'viewBox="0 0 {size} {size}">', "<title>Quorvid</title>"]
    lines += [shape.svg() for shape in icon_shapes(size)]
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


PICTURES = {
    "splash": draw_splash,
    "select": draw_select,
    "load": draw_load,
    "generate": draw_generate,
    "verify": draw_verify,
}


def drawn_files():
    """Every file the script writes, by name, with its bytes."""
    files = {f"{name}.xpm": draw().to_xpm(f"{name}_xpm").encode("ascii")
             for name, draw in PICTURES.items()}
    # Each picture also at twice its size, for screens of two device pixels to a pixel.
    files.update({f"{name}@2x.xpm": draw(2).to_xpm(f"{name}_2x_xpm").encode("ascii")
                  for name, draw in PICTURES.items()})
    files["icon16.png"] = draw_icon16().to_png()
    files["icon32.png"] = draw_icon32().to_png()
    for size in ICON_SIZES:
        files[f"icon{size}.png"] = rasterize(icon_shapes(size), size)
    files["icon.svg"] = icon_svg().encode("ascii")
    return files


def looks_alike(name, written, drawn):
    if not name.endswith(".png"):
        return written == drawn
    try:
        return png_content(written) == png_content(drawn)
    except (struct.error, zlib.error):
        return False


def main(args):
    folder = Path(__file__).resolve().parent
    files = drawn_files()
    if args == ["--check"]:
        stale = [name for name, data in files.items()
                 if not (folder / name).is_file()
                 or not looks_alike(name, (folder / name).read_bytes(), data)]
        for name in stale:
            print(f"{name} is not what draw.py draws; run python3 draw.py", file=sys.stderr)
        return 1 if stale else 0
    if args:
        print(__doc__, file=sys.stderr)
        return 2
    for name, data in files.items():
        (folder / name).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
