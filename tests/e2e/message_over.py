#!/usr/bin/python3
"""Tells whether the game's message stands over an area of a screenshot.

Usage: message_over.py SCREENSHOT X Y WIDTH HEIGHT REFERENCE REF_X REF_Y

The message's box is its pale colour at half strength over whatever lies behind: each pixel is
the pixel behind at 127/255 plus (50, 128, 128). REFERENCE shows what lies behind the area, from
(REF_X, REF_Y) on; a reference scaled by another program than the game may differ by a few
levels. Exits 0 when four pixels in five of the area are that blend.
"""
import sys

from PIL import Image


def main():
    shot = Image.open(sys.argv[1]).convert("RGB")
    x, y, width, height = map(int, sys.argv[2:6])
    reference = Image.open(sys.argv[6]).convert("RGB")
    rx, ry = map(int, sys.argv[7:9])
    matching = 0
    for dy in range(height):
        for dx in range(width):
            seen = shot.getpixel((x + dx, y + dy))
            behind = reference.getpixel((rx + dx, ry + dy))
            blend = [v * 127 // 255 + (v * 127 % 255 * 2 >= 255) + add
                     for v, add in zip(behind, (50, 128, 128))]
            matching += all(abs(s - b) <= 6 for s, b in zip(seen, blend))
    sys.exit(0 if matching * 5 >= width * height * 4 else 1)


if __name__ == "__main__":
    main()
