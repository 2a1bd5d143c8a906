#!/usr/bin/env python3
"""Draws Quorvid's pictures and writes them as XPM files beside this script.

Standard library only, and deterministic: running it again writes the same bytes.
Every picture uses the 16 colours of the classic VGA palette, plus "None" for the
transparent background of the buttons and icons.

    python3 draw.py
"""

import math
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
    def __init__(self, width, height, background=NONE):
        self.width = width
        self.height = height
        self.px = [[background] * width for _ in range(height)]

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


def draw_splash():
    cv = Canvas(432, 259, "b")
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
    cv.text(18, 238, "Copyright (C) 2026 Kelmaris", "d")
    return cv


def draw_select():
    cv = Canvas(24, 24)
    page(cv, 1, 1, 14, 18, 4, body="l", flap="d")
    page(cv, 5, 4, 18, 21, 4)
    for y in range(10, 19, 2):
        cv.line(7, y, 15, y, "d")
    cv.sprite(16, 15, PLUS_24)
    return cv


def draw_load():
    cv = Canvas(24, 24)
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


def draw_generate():
    cv = Canvas(24, 24)
    cx, cy = 10.5, 13.5
    for y in range(24):
        for x in range(24):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            r = math.hypot(dx, dy)
            a = (math.atan2(dy, dx) / (2 * math.pi) * 8 + 0.25) % 1.0
            reach = 9.6 if a < 0.5 else 7.2
            if 3.0 <= r <= reach:
                cv.set(x, y, "l")
    cv.outline({"l"}, "k")
    for y in range(24):
        for x in range(24):
            r = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if cv.get(x, y) == "l" and 4.0 <= r <= 5.2:
                cv.set(x, y, "d")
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


def draw_verify():
    cv = Canvas(24, 24)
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


PICTURES = {
    "splash": draw_splash,
    "select": draw_select,
    "load": draw_load,
    "generate": draw_generate,
    "verify": draw_verify,
    "icon32": draw_icon32,
    "icon16": draw_icon16,
}


def main():
    folder = Path(__file__).resolve().parent
    for name, draw in PICTURES.items():
        xpm = draw().to_xpm(f"{name}_xpm")
        (folder / f"{name}.xpm").write_text(xpm, encoding="ascii", newline="\n")


if __name__ == "__main__":
    main()
