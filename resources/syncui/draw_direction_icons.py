#!/usr/bin/python3
"""Draws the four sync direction icons (16 x 16, RGBA, uncompressed TIFF) into this folder."""
import os
import struct

SIZE = 16
BLUE = (32, 96, 200, 255)
GREY = (128, 128, 128, 255)


def blank():
    return [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]


def shaft(pixels, y, x0, x1, colour):
    for x in range(x0, x1 + 1):
        for dy in (0, 1):
            pixels[y + dy][x] = colour


def head(pixels, y, tip, step, colour):
    # A filled triangle whose point is at column tip, opening against step.
    for i in range(5):
        x = tip - step * i
        for dy in range(-i, i + 2):
            if 0 <= y + dy < SIZE:
                pixels[y + dy][x] = colour


def right_arrow(pixels, y, colour):
    shaft(pixels, y, 1, 10, colour)
    head(pixels, y, 14, 1, colour)


def left_arrow(pixels, y, colour):
    shaft(pixels, y, 5, 14, colour)
    head(pixels, y, 1, -1, colour)


def write_tiff(path, pixels):
    # Square RGBA pictures of any size; the size is the number of rows.
    size = len(pixels)
    data = bytes(c for row in pixels for p in row for c in p)
    entries = []
    bits_offset = 8 + 2 + 11 * 12 + 4
    data_offset = bits_offset + 8

    def entry(tag, kind, count, value):
        entries.append(struct.pack('<HHII', tag, kind, count, value) if kind == 4
                       else struct.pack('<HHIHH', tag, kind, count, value, 0))

    entry(256, 3, 1, size)
    entry(257, 3, 1, size)
    entries.append(struct.pack('<HHII', 258, 3, 4, bits_offset))
    entry(259, 3, 1, 1)
    entry(262, 3, 1, 2)
    entry(273, 4, 1, data_offset)
    entry(277, 3, 1, 4)
    entry(278, 3, 1, size)
    entry(279, 4, 1, len(data))
    entry(284, 3, 1, 1)
    entry(338, 3, 1, 2)
    ifd = struct.pack('<H', len(entries)) + b''.join(entries) + struct.pack('<I', 0)
    with open(path, 'wb') as out:
        out.write(b'II*\0' + struct.pack('<I', 8) + ifd + struct.pack('<4H', 8, 8, 8, 8) + data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    both = blank()
    right_arrow(both, 3, BLUE)
    left_arrow(both, 10, BLUE)
    out = blank()
    right_arrow(out, 7, BLUE)
    back = blank()
    left_arrow(back, 7, BLUE)
    none = blank()
    for i in range(2, 14):
        none[i][i] = GREY
        none[i][i + 1 if i < 15 else i] = GREY
    shaft(none, 7, 2, 13, GREY)
    for name, pixels in (('SyncBidirectional16.tiff', both), ('SyncLocalOverwritesTarget16.tiff', out),
                         ('SyncTargetOverwritesLocal16.tiff', back), ('SyncNone16.tiff', none)):
        write_tiff(os.path.join(here, name), pixels)


if __name__ == '__main__':
    main()
