#!/usr/bin/env python3
"""Writes the frames of two effects, for framepoke-play's manual page examples:

  charsetKK.bin, screenKK.bin (KK 00 to 15): 16 steps of a 2 KiB charset
      whose first 48 characters change every step, and a 1000-byte screen
      whose every eighth cell moves on by one;
  bitmapKK.bin (KK 00 to 49): 50 frames of an 8000-byte bitmap, a bar one
      character wide over the top 6 character rows moving right by one
      column per frame.
"""

def charset(k):
    return bytes((((i * 7) + k * 13) ^ ((i >> 3) * k)) & 0xff if i < 384 else (i * 5) & 0xff
                 for i in range(2048))

def screen(k):
    return bytes(0xa0 if (j + k) % 8 == 0 else 0x20 + (j % 40 // 20) for j in range(1000))

def bitmap(k):
    return bytes(0xff if (i % 320) // 8 == k % 40 and i < 6 * 320 else (i * 11 + (i >> 8)) & 0xff
                 for i in range(8000))

for k in range(16):
    open("charset%02d.bin" % k, "wb").write(charset(k))
    open("screen%02d.bin" % k, "wb").write(screen(k))
for k in range(50):
    open("bitmap%02d.bin" % k, "wb").write(bitmap(k))
