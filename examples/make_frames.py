#!/usr/bin/env python3
"""Writes the example frames: four C64 text screens (40x25 screen codes) of a
ball rolling along a floor under a blinking sign, so that consecutive frames
differ in a few dozen bytes and several values come in runs."""
import pathlib

WIDTH, HEIGHT = 40, 25
SPACE, BALL, FLOOR = 0x20, 0x51, 0x43


def screen_codes(text):
    # Upper-case letters are screen codes 1..26; digits and space map to themselves.
    return [ord(c) - 0x40 if 'A' <= c <= 'Z' else ord(c) for c in text]


def frame(n):
    cells = [SPACE] * (WIDTH * HEIGHT)
    for x in range(WIDTH):
        cells[20 * WIDTH + x] = FLOOR
    sign = screen_codes("FRAMEPOKE") if n % 2 == 0 else screen_codes("FRAME ") + [0x31 + n // 2] * 3
    for i, code in enumerate(sign):
        cells[2 * WIDTH + 15 + i] = code
    x = 4 + 10 * n
    for dy, row in enumerate((" OO ", "OOOO", "OOOO", " OO ")):
        for dx, c in enumerate(row):
            if c == 'O':
                cells[(16 + dy) * WIDTH + x + dx] = BALL
    # A bar of rising values, one step further each frame, gives inx/iny runs.
    for i in range(8):
        cells[23 * WIDTH + 16 + i] = (0x30 + i + n) & 0xff
    return bytes(cells)


here = pathlib.Path(__file__).resolve().parent
for n in range(4):
    (here / f"frame{n}.bin").write_bytes(frame(n))
