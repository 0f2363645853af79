#!/usr/bin/env python3
"""Draws the sample logo: "VELMORA" in a bold pixel font inside a rounded
frame, as a 128 x 48 1-bit BMP (index 0 black, index 1 white; the board lights
the black dots).

    python3 resources/make-sample-logo.py [OUTPUT]   (default: sample-logo.bmp beside this script)

Standard library only, and the same bytes on every run.
"""
import os
import struct
import sys

WIDTH, HEIGHT = 128, 48
SCALE = 3  # each font dot becomes a 3 x 3 block
GAP = 2    # dots between letters

FONT = {
    "V": ["X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "M": ["X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"],
    "O": [".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
}


def draw(text):
    """The picture as rows of booleans, True where the dot is black."""
    black = [[False] * WIDTH for _ in range(HEIGHT)]

    # A frame one dot in from the edge, with cut corners, and a thin rule
    # inside it above and below the word.
    for x in range(3, WIDTH - 3):
        black[1][x] = black[HEIGHT - 2][x] = True
    for y in range(3, HEIGHT - 3):
        black[y][1] = black[y][WIDTH - 2] = True
    for cx, cy in ((2, 2), (WIDTH - 3, 2), (2, HEIGHT - 3), (WIDTH - 3, HEIGHT - 3)):
        black[cy][cx] = True
    for x in range(8, WIDTH - 8):
        if x % 2 == 0:
            black[6][x] = black[HEIGHT - 7][x] = True

    glyph_w, glyph_h = 5 * SCALE, 7 * SCALE
    text_w = len(text) * glyph_w + (len(text) - 1) * GAP
    left, top = (WIDTH - text_w) // 2, (HEIGHT - glyph_h) // 2
    for i, ch in enumerate(text):
        x0 = left + i * (glyph_w + GAP)
        for row, line in enumerate(FONT[ch]):
            for col, dot in enumerate(line):
                if dot != "X":
                    continue
                for dy in range(SCALE):
                    for dx in range(SCALE):
                        black[top + row * SCALE + dy][x0 + col * SCALE + dx] = True
    return black


def bmp_bytes(black):
    """A 1-bit BMP with a 40-byte header, rows bottom-up."""
    stride = (WIDTH + 31) // 32 * 4
    pixels = bytearray()
    for y in reversed(range(HEIGHT)):
        row = bytearray(stride)
        for x in range(WIDTH):
            if not black[y][x]:  # index 1, white
                row[x // 8] |= 0x80 >> (x % 8)
        pixels += row
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 1, 0, len(pixels), 2835, 2835, 2, 2)
    return header + info + palette + bytes(pixels)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "sample-logo.bmp")
    with open(out, "wb") as f:
        f.write(bmp_bytes(draw("VELMORA")))


if __name__ == "__main__":
    main()
