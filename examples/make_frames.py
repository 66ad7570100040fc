#!/usr/bin/env python3
"""Writes the example frames: four C64 text screens (40x25 screen codes,
screen<n>.bin) of a ball rolling along a floor under a blinking sign, and the
four matching colour RAM images (one colour 0..15 per cell, colour<n>.bin),
so that consecutive frames differ in a few dozen bytes and several values
come in runs."""
import pathlib

WIDTH, HEIGHT = 40, 25
SPACE, BALL, FLOOR = 0x20, 0x51, 0x43
SIGN_ROW, SIGN_COLUMN = 2, 15
BALL_ROW, FLOOR_ROW, BAR_ROW, BAR_COLUMN = 16, 20, 23, 16
BALL_SHAPE = (" OO ", "OOOO", "OOOO", " OO ")

# C64 colour numbers.
WHITE, RED, GREEN, ORANGE, BROWN, YELLOW, LIGHT_BLUE = 1, 2, 5, 8, 9, 7, 14


def screen_codes(text):
    # Upper-case letters are screen codes 1..26; digits and space map to themselves.
    return [ord(c) - 0x40 if 'A' <= c <= 'Z' else ord(c) for c in text]


def ball_left(n):
    return 4 + 10 * n


def ball_cells(n):
    for dy, row in enumerate(BALL_SHAPE):
        for dx, c in enumerate(row):
            if c == 'O':
                yield (BALL_ROW + dy) * WIDTH + ball_left(n) + dx


def screen(n):
    cells = [SPACE] * (WIDTH * HEIGHT)
    for x in range(WIDTH):
        cells[FLOOR_ROW * WIDTH + x] = FLOOR
    sign = screen_codes("FRAMEPOKE") if n % 2 == 0 else screen_codes("FRAME ") + [0x31 + n // 2] * 3
    for i, code in enumerate(sign):
        cells[SIGN_ROW * WIDTH + SIGN_COLUMN + i] = code
    for cell in ball_cells(n):
        cells[cell] = BALL
    # A bar of rising values, one step further each frame, gives inx/iny runs.
    for i in range(8):
        cells[BAR_ROW * WIDTH + BAR_COLUMN + i] = (0x30 + i + n) & 0xff
    return bytes(cells)


def colour(n):
    cells = [LIGHT_BLUE] * (WIDTH * HEIGHT)
    # A brown floor, yellow under the ball.
    for x in range(WIDTH):
        under_ball = ball_left(n) <= x < ball_left(n) + 4
        cells[FLOOR_ROW * WIDTH + x] = YELLOW if under_ball else BROWN
    # The sign: a rainbow of rising colours that moves on while it reads
    # FRAMEPOKE, white with red digits while it counts.
    for i in range(9):
        if n % 2 == 0:
            value = 1 + (i + n) % 15
        else:
            value = WHITE if i < 6 else RED
        cells[SIGN_ROW * WIDTH + SIGN_COLUMN + i] = value
    for cell in ball_cells(n):
        cells[cell] = (RED, ORANGE, YELLOW, GREEN)[n]
    # The bar's colours rise too, 8..15, shifted by one each frame.
    for i in range(8):
        cells[BAR_ROW * WIDTH + BAR_COLUMN + i] = 8 + (i + n) % 8
    return bytes(cells)


here = pathlib.Path(__file__).resolve().parent
for n in range(4):
    (here / f"screen{n}.bin").write_bytes(screen(n))
    (here / f"colour{n}.bin").write_bytes(colour(n))
