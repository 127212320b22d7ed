#!/usr/bin/env python3
"""Draws the sample pictures of samples/ and writes them in their formats.

Every sample is a picture drawn here (PICTURES) written by a format writer
(WRITERS); SAMPLES pairs them with a file name. To add a format, add a writer
that turns (width, height, rows of (r, g, b)) into the file's bytes, and a line
in SAMPLES. Only the standard library is used, and no floating point function
other than sqrt, so every Python 3 writes the same bytes.

    make_samples.py            write every sample beside this script
    make_samples.py --check    exit 1 unless the files there are what this draws
"""

import argparse
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def clamp(value):
    return max(0, min(255, int(value + 0.5)))


def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


# ---- pictures: width, height and a function of (x, y) giving (r, g, b) -------------

def sunrise(width, height):
    """A sun rising over two hills under a graded sky."""
    def pixel(x, y):
        sky = mix((38, 52, 120), (250, 170, 90), y / height)
        sx, sy, radius = width * 0.62, height * 0.58, height * 0.18
        d = ((x - sx) ** 2 + (y - sy) ** 2) ** 0.5
        colour = mix(sky, (255, 236, 150), max(0.0, min(1.0, (radius + 0.5 - d))))
        colour = mix(colour, (255, 210, 120), max(0.0, 0.35 * (1 - d / (radius * 2.2))))
        far = height * 0.70 + height * 0.08 * (((x / width - 0.3) * 2.4) ** 2)
        near = height * 0.82 - height * 0.10 * (1 - ((x / width - 0.75) * 2.0) ** 2)
        def edge(top):  # share of the pixel below a ridge
            return max(0.0, min(1.0, y + 0.5 - top))

        colour = mix(colour, mix((70, 110, 60), (40, 80, 45), max(0.0, y - far) / height * 3), edge(far))
        colour = mix(colour, mix((50, 140, 60), (20, 90, 35), max(0.0, y - near) / height * 4), edge(near))
        return colour
    return pixel


def tiles(width, height):
    """A grid of coloured tiles with a one-pixel grout, the hue turning across."""
    def pixel(x, y):
        if x % 12 == 11 or y % 12 == 11:
            return (230, 230, 225)
        column, row = x // 12, y // 12
        red = 60 + 190 * column / max(1, (width // 12) - 1)
        blue = 60 + 190 * row / max(1, (height // 12) - 1)
        return (red, 120 + 30 * ((column + row) % 2), blue)
    return pixel


PICTURES = {
    "sunrise": (165, 110, sunrise),  # odd width: every row ends in a fill byte
    "tiles": (96, 60, tiles),
}


def rows_of(name):
    width, height, painter = PICTURES[name]
    pixel = painter(width, height)
    return width, height, [[tuple(clamp(c) for c in pixel(x, y)) for x in range(width)] for y in range(height)]


# ---- formats ---------------------------------------------------------------------

def document_rows(width, rows):
    """Rows as the module holds them: blue, green, red, each row even in length."""
    stride = (width * 3 + 1) & ~1
    out = bytearray()
    for row in rows:
        line = bytearray(b for r, g, b_ in row for b in (b_, g, r))
        out += line + bytes(stride - len(line))
    return bytes(out)


def write_qkf(width, height, rows):
    return struct.pack("<IHH", 8, width, height) + document_rows(width, rows)


def write_tem(width, height, rows):
    return struct.pack("<IBHH", 9, 0, width, height) + document_rows(width, rows)


WRITERS = {
    "qkf": write_qkf,
    "tem": write_tem,
}

SAMPLES = [  # file name, picture
    ("sunrise.qkf", "sunrise"),
    ("tiles.tem", "tiles"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    args = parser.parse_args()
    stale = []
    for file_name, picture in SAMPLES:
        data = WRITERS[file_name.rsplit(".", 1)[1]](*rows_of(picture))
        path = os.path.join(HERE, file_name)
        if args.check:
            with open(path, "rb") as f:
                if f.read() != data:
                    stale.append(file_name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("not what samples/make_samples.py draws: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
