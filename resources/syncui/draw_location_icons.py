#!/usr/bin/python3
"""Draws the sync location pictures (16 and 32 pixels) and the wallet file logo into this folder.

Each picture is a list of filled shapes in a 0..1 square, bottom first (a colour of None cuts a
hole), rendered with 4 x 4 samples per pixel."""
import os

from draw_direction_icons import write_tiff

SAMPLES = 4


def rect(x0, y0, x1, y1, radius=0.0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def polygon(*points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def union(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def render(size, layers):
    pixels = []
    for row in range(size):
        line = []
        for column in range(size):
            colour = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (column + (sx + 0.5) / SAMPLES) / size
                    y = (row + (sy + 0.5) / SAMPLES) / size
                    for shape, rgb in reversed(layers):
                        if shape(x, y):
                            if rgb is None:  # a hole through the layers below
                                break
                            for k in range(3):
                                colour[k] += rgb[k]
                            colour[3] += 255
                            break
            n = SAMPLES * SAMPLES
            alpha = colour[3] / n
            if alpha == 0:
                line.append((0, 0, 0, 0))
            else:
                # Straight (not premultiplied) colour over the covered samples.
                covered = colour[3] / 255
                line.append(tuple(round(colour[k] / covered) for k in range(3)) + (round(alpha),))
        pixels.append(line)
    return pixels


def cloud(cx, cy, scale):
    return union(ellipse(cx - 0.18 * scale, cy + 0.06 * scale, 0.2 * scale, 0.16 * scale),
                 ellipse(cx + 0.05 * scale, cy - 0.05 * scale, 0.24 * scale, 0.22 * scale),
                 ellipse(cx + 0.25 * scale, cy + 0.08 * scale, 0.17 * scale, 0.14 * scale),
                 rect(cx - 0.18 * scale, cy + 0.02 * scale, cx + 0.25 * scale, cy + 0.22 * scale))


PICTURES = {
    'Folder': [
        (rect(0.06, 0.18, 0.48, 0.36, 0.05), (201, 150, 62)),
        (rect(0.06, 0.26, 0.94, 0.84, 0.06), (232, 182, 82)),
        (rect(0.06, 0.36, 0.94, 0.84, 0.06), (246, 205, 112)),
    ],
    'iPhoneAndIPad': [
        (rect(0.08, 0.1, 0.62, 0.92, 0.07), (60, 60, 66)),
        (rect(0.13, 0.18, 0.57, 0.82), (142, 196, 238)),
        (rect(0.5, 0.3, 0.92, 0.92, 0.06), (40, 40, 46)),
        (rect(0.55, 0.38, 0.87, 0.82), (176, 214, 244)),
    ],
    'Android': [
        (ellipse(0.5, 0.45, 0.3, 0.28), (120, 194, 66)),
        (rect(0.0, 0.45, 1.0, 1.0), None),
        (rect(0.2, 0.5, 0.8, 0.88, 0.06), (120, 194, 66)),
        (ellipse(0.39, 0.34, 0.045, 0.045), (255, 255, 255)),
        (ellipse(0.61, 0.34, 0.045, 0.045), (255, 255, 255)),
    ],
    'Dropbox': [
        (polygon((0.28, 0.1), (0.5, 0.24), (0.28, 0.38), (0.06, 0.24)), (0, 97, 254)),
        (polygon((0.72, 0.1), (0.94, 0.24), (0.72, 0.38), (0.5, 0.24)), (0, 97, 254)),
        (polygon((0.28, 0.38), (0.5, 0.52), (0.28, 0.66), (0.06, 0.52)), (0, 97, 254)),
        (polygon((0.72, 0.38), (0.94, 0.52), (0.72, 0.66), (0.5, 0.52)), (0, 97, 254)),
        (polygon((0.5, 0.58), (0.72, 0.72), (0.5, 0.86), (0.28, 0.72)), (0, 97, 254)),
    ],
    'iCloud': [
        (cloud(0.47, 0.5, 1.3), (92, 168, 240)),
        (cloud(0.47, 0.5, 1.1), (170, 212, 250)),
    ],
    'GoogleDrive': [
        (polygon((0.36, 0.1), (0.64, 0.1), (0.94, 0.62), (0.66, 0.62)), (255, 196, 0)),
        (polygon((0.36, 0.1), (0.64, 0.1), (0.36, 0.58), (0.22, 0.82), (0.06, 0.58)), (30, 160, 90)),
        (polygon((0.22, 0.86), (0.36, 0.62), (0.94, 0.62), (0.8, 0.86)), (52, 120, 240)),
    ],
    'OneDrive': [
        (cloud(0.5, 0.52, 1.35), (8, 100, 200)),
    ],
    'WalletFileLogo': [
        (rect(0.08, 0.2, 0.92, 0.86, 0.1), (120, 72, 36)),
        (rect(0.08, 0.2, 0.92, 0.34, 0.06), (150, 96, 52)),
        (rect(0.6, 0.46, 0.98, 0.66, 0.05), (95, 55, 25)),
        (ellipse(0.7, 0.56, 0.05, 0.05), (232, 196, 90)),
    ],
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, layers in PICTURES.items():
        sizes = (32,) if name == 'WalletFileLogo' else (16, 32)
        for size in sizes:
            write_tiff(os.path.join(here, '%s%d.tiff' % (name, size)), render(size, layers))


if __name__ == '__main__':
    main()
