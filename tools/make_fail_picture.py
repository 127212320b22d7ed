#!/usr/bin/env python3
"""Draws the failure picture and writes it as the module's constant pixel table.

The picture (165 x 110): interlocking jigsaw pieces in orange, cream and violet on
the left, lit from the upper right with soft shade towards the left edge; black to
the right of them except for a dark grey band over rows 53-84, which carries the
word FAIL in light orange bold capitals with a drop shadow. The table holds the
first 18064 pixels in row order as blue, green, red bytes; the rest of the last
row stays black in the module.

Deterministic: integer hashing instead of a random generator, and no floating
point function other than sqrt, so every Python 3 gives the same bytes.

    make_fail_picture.py OUT.inc [--png PREVIEW.png]   write the table
    make_fail_picture.py --check FILE.inc              exit 1 unless FILE matches
"""

import argparse
import struct
import sys
import zlib

WIDTH, HEIGHT = 165, 110
TABLE_PIXELS = 18064
SS = 4  # samples per pixel along each axis

BAND_TOP, BAND_BOTTOM = 53, 84
BAND_GREY = 75.0
LETTER = (252.0, 198.0, 138.0)
SHADOW = (34.0, 24.0, 18.0)

ORANGE = (236.0, 124.0, 38.0)
CREAM = (241.0, 226.0, 188.0)
VIOLET = (140.0, 92.0, 178.0)

# The piece grid: column and row edges in pixels. Row 2 is the band's row.
COLUMN_EDGES = [-14, 10, 36, 63, 88]
ROW_EDGES = [-9, 22, BAND_TOP, BAND_BOTTOM + 1, 116]
PIECES = [  # colour per present cell, row by row; missing cells are empty
    [ORANGE, VIOLET, CREAM, ORANGE],
    [CREAM, ORANGE, VIOLET, CREAM],
    [VIOLET, CREAM, ORANGE],
    [ORANGE, VIOLET, CREAM],
]
# Rightmost pieces whose open right side carries a knob.
RIGHT_KNOBS = {(0, 3), (2, 2), (3, 2)}


def hash2(x, y, salt=0):
    h = (x * 374761393 + y * 668265263 + salt * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) & 0xFFFFFFFF


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3.0 - 2.0 * t)


def present(r, c):
    return 0 <= r < len(PIECES) and 0 <= c < len(PIECES[r])


# ---- pieces ------------------------------------------------------------------------

class Knob:
    """A knob on one cell edge: a round head on a neck, owned by cell `owner`."""

    def __init__(self, owner, vertical, edge, centre, length, direction):
        self.owner = owner
        self.vertical = vertical  # the edge is vertical (x = edge)
        self.edge = edge
        self.centre = centre + (hash2(owner[0], owner[1], 7 + vertical) % 5 - 2) * 0.6
        self.direction = direction  # +1: the head lies at higher x (or y) than the edge
        self.radius = length * 0.17
        self.reach = length * 0.4
        self.neck = length * 0.1

    def contains(self, x, y):
        along, across = (y, x) if self.vertical else (x, y)
        depth = (across - self.edge) * self.direction
        if depth < 0 or depth > self.reach:
            return False
        d = along - self.centre
        head = self.reach - self.radius
        if d * d + (depth - head) ** 2 <= self.radius * self.radius:
            return True
        return depth <= head and abs(d) <= self.neck


def build_knobs():
    """Knobs keyed by the cell they reach into; interior edges alternate in a fixed pattern."""
    into = {}

    def add(owner, target, vertical, edge, lo, hi, direction):
        knob = Knob(owner, vertical, edge, (lo + hi) / 2.0, hi - lo, direction)
        into.setdefault(target, []).append(knob)

    for r in range(len(ROW_EDGES) - 1):
        for c in range(len(COLUMN_EDGES) - 1):
            if not present(r, c):
                continue
            top, bottom = ROW_EDGES[r], ROW_EDGES[r + 1]
            left, right = COLUMN_EDGES[c], COLUMN_EDGES[c + 1]
            if present(r, c + 1):
                out = (r * 3 + c) % 2 == 0
                owner, target = ((r, c), (r, c + 1)) if out else ((r, c + 1), (r, c))
                add(owner, target, True, right, top, bottom, 1 if out else -1)
            elif (r, c) in RIGHT_KNOBS:
                add((r, c), (r, c + 1), True, right, top, bottom, 1)
            if present(r + 1, c):
                out = (r + c * 3) % 2 == 1
                owner, target = ((r, c), (r + 1, c)) if out else ((r + 1, c), (r, c))
                add(owner, target, False, bottom, left, right, 1 if out else -1)
    return into


def cell_of(x, y):
    r = next((i for i in range(len(ROW_EDGES) - 1) if ROW_EDGES[i] <= y < ROW_EDGES[i + 1]), None)
    c = next((i for i in range(len(COLUMN_EDGES) - 1) if COLUMN_EDGES[i] <= x < COLUMN_EDGES[i + 1]), None)
    return (r, c) if r is not None and c is not None else None


def owner_at(knobs, x, y):
    """The piece covering (x, y), or None: a neighbour's knob cuts a socket into a cell."""
    cell = cell_of(x, y)
    if cell is None:
        return None
    for knob in knobs.get(cell, ()):
        if knob.contains(x, y):
            return knob.owner
    return cell if present(*cell) else None


# ---- sample grid -------------------------------------------------------------------

def sample_owners(knobs):
    w, h = WIDTH * SS, HEIGHT * SS
    owners = [None] * (w * h)
    for sy in range(h):
        y = (sy + 0.5) / SS
        for sx in range(w):
            owners[sy * w + sx] = owner_at(knobs, (sx + 0.5) / SS, y)
    return owners, w, h


def edge_distance(owners, w, h):
    """Chamfer distance (in samples) from each piece sample to the nearest sample of another owner."""
    big = 1e9
    dist = [0.0] * (w * h)
    for i, o in enumerate(owners):
        if o is None:
            continue
        x, y = i % w, i // w
        edge = False
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            nx, ny = x + dx, y + dy
            if 0 <= nx < w and 0 <= ny < h and owners[ny * w + nx] != o:
                edge = True
                break
        dist[i] = 1.0 if edge else big
    diag = 1.4142135623730951
    for y in range(h):
        for x in range(w):
            i = y * w + x
            if dist[i] <= 1.0:
                continue
            best = dist[i]
            if x > 0:
                best = min(best, dist[i - 1] + 1)
            if y > 0:
                best = min(best, dist[i - w] + 1)
                if x > 0:
                    best = min(best, dist[i - w - 1] + diag)
                if x < w - 1:
                    best = min(best, dist[i - w + 1] + diag)
            dist[i] = best
    for y in range(h - 1, -1, -1):
        for x in range(w - 1, -1, -1):
            i = y * w + x
            if dist[i] <= 1.0:
                continue
            best = dist[i]
            if x < w - 1:
                best = min(best, dist[i + 1] + 1)
            if y < h - 1:
                best = min(best, dist[i + w] + 1)
                if x < w - 1:
                    best = min(best, dist[i + w + 1] + diag)
                if x > 0:
                    best = min(best, dist[i + w - 1] + diag)
            dist[i] = best
    return dist


def piece_samples(knobs):
    """Colour of every piece sample (None outside the pieces)."""
    owners, w, h = sample_owners(knobs)
    dist = edge_distance(owners, w, h)
    bevel = 2.6 * SS
    height = [smoothstep(0.0, bevel, d) if owners[i] is not None else 0.0 for i, d in enumerate(dist)]
    lx, ly, lz = 0.55, -0.62, 0.9  # light from the upper right, in front
    norm = (lx * lx + ly * ly + lz * lz) ** 0.5
    lx, ly, lz = lx / norm, ly / norm, lz / norm
    strength = 2.2 * SS
    flat = 0.4 + 0.6 * lz
    colours = [None] * (w * h)
    for i, o in enumerate(owners):
        if o is None:
            continue
        x, y = i % w, i // w
        gx = (height[i + 1] if x < w - 1 else height[i]) - (height[i - 1] if x > 0 else height[i])
        gy = (height[i + w] if y < h - 1 else height[i]) - (height[i - w] if y > 0 else height[i])
        nx, ny, nz = -gx * strength / 2, -gy * strength / 2, 1.0
        n = (nx * nx + ny * ny + nz * nz) ** 0.5
        light = max(nx * lx + ny * ly + nz * lz, 0.0) / n
        shade = (0.4 + 0.6 * light) / flat
        if dist[i] <= 1.0:
            shade *= 0.3  # the cut between two pieces
        px, py = x / SS, y / SS
        shade *= 0.5 + 0.5 * smoothstep(-8.0, 58.0, px)  # soft shade towards the left edge
        shade *= 1.0 + 0.08 * smoothstep(0.0, 110.0, 110.0 - py)  # light falls from above
        base = PIECES[o[0]][o[1]]
        colours[i] = tuple(c * shade for c in base)
    return colours, w, h


# ---- band and lettering ------------------------------------------------------------

def band_grey(y):
    return BAND_GREY - 36.0 * smoothstep(78.5, 84.5, y)


def inside_polygon(points, x, y):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


TOP, BASE = 61.0, 78.0
LETTERS = [  # (filled polygons, holes)
    ([rect(90, TOP, 95, BASE), rect(90, TOP, 102, 65.5), rect(90, 68.5, 100.5, 72.5)], []),  # F
    ([[(110.5, TOP), (116.5, TOP), (122.5, BASE), (104.5, BASE)]],
     [[(113.5, 65.5), (115.25, 70.5), (111.75, 70.5)],
      [(110.58, 73.8), (116.42, 73.8), (117.9, BASE), (109.1, BASE)]]),  # A
    ([rect(125, TOP, 130, BASE)], []),  # I
    ([rect(133, TOP, 138, BASE), rect(133, 73.5, 146, BASE)], []),  # L
]


def in_letters(x, y):
    for fills, holes in LETTERS:
        if any(inside_polygon(p, x, y) for p in fills) and not any(inside_polygon(p, x, y) for p in holes):
            return True
    return False


def letter_coverage(x, y, dx=0.0, dy=0.0, n=6):
    hits = 0
    for j in range(n):
        for i in range(n):
            if in_letters(x + (i + 0.5) / n - dx, y + (j + 0.5) / n - dy):
                hits += 1
    return hits / (n * n)


def shadow_coverage(x, y):
    """The letters moved down and right, softened over a 3 x 3 pixel box."""
    total = 0.0
    for j in (-1, 0, 1):
        for i in (-1, 0, 1):
            total += letter_coverage(x + i, y + j, 1.6, 1.6, 3)
    return total / 9.0


def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


# ---- the picture -------------------------------------------------------------------

def draw():
    knobs = build_knobs()
    samples, sw, _ = piece_samples(knobs)
    pixels = []
    for y in range(HEIGHT):
        in_band = BAND_TOP <= y <= BAND_BOTTOM
        ground = (band_grey(y + 0.5),) * 3 if in_band else (0.0, 0.0, 0.0)
        for x in range(WIDTH):
            total = [0.0, 0.0, 0.0]
            for j in range(SS):
                row = (y * SS + j) * sw
                for i in range(SS):
                    c = samples[row + x * SS + i] or ground
                    total[0] += c[0]
                    total[1] += c[1]
                    total[2] += c[2]
            colour = tuple(t / (SS * SS) for t in total)
            if any(samples[(y * SS + j) * sw + x * SS + i] for j in range(SS) for i in range(SS)):
                grain = (hash2(x, y) % 7) - 3.0
                colour = tuple(c + grain for c in colour)
            elif in_band and 86 <= x <= 150 and 58 <= y <= 82:
                colour = mix(colour, SHADOW, shadow_coverage(x, y) * 0.85)
                colour = mix(colour, LETTER, letter_coverage(x, y))
            pixels.append(tuple(min(max(int(c + 0.5), 0), 255) for c in colour))
    return pixels


def check_composition(pixels):
    """The layout the module promises: piece outline reach, black tail, letters."""
    def rightmost_piece(y):
        xs = [x for x in range(WIDTH) if pixels[y * WIDTH + x] != (0, 0, 0)]
        return max(xs) if xs else -1
    above = [rightmost_piece(y) for y in range(BAND_TOP)]
    below = [rightmost_piece(y) for y in range(BAND_BOTTOM + 1, HEIGHT)]
    assert 83 <= min(above) and max(above) <= 103, (min(above), max(above))
    assert 62 <= min(below) and max(below) <= 75, (min(below), max(below))
    letters = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if pixels[y * WIDTH + x] == LETTER]
    assert min(x for x, _ in letters) >= 90 and max(x for x, _ in letters) <= 145
    assert min(y for _, y in letters) >= 61 and max(y for _, y in letters) <= 77
    assert all(pixels[109 * WIDTH + x] == (0, 0, 0) for x in range(79, WIDTH))


def table_text(pixels):
    lines = ["// Generated by tools/make_fail_picture.py; blue, green, red per pixel, row order."]
    for y in range(HEIGHT):
        row = pixels[y * WIDTH:min((y + 1) * WIDTH, TABLE_PIXELS)]
        if not row:
            break
        lines.append(",".join(f"{b},{g},{r}" for r, g, b in row) + ",")
    return "\n".join(lines) + "\n"


def write_png(path, pixels):
    raw = b"".join(b"\0" + bytes(v for p in pixels[y * WIDTH:(y + 1) * WIDTH] for v in p)
                   for y in range(HEIGHT))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?")
    parser.add_argument("--png")
    parser.add_argument("--check")
    args = parser.parse_args()
    pixels = draw()
    shown = pixels[:TABLE_PIXELS] + [(0, 0, 0)] * (WIDTH * HEIGHT - TABLE_PIXELS)
    text = table_text(pixels)
    if args.check:
        check_composition(pixels)
        with open(args.check) as f:
            if f.read() != text:
                print(f"{args.check} differs from what tools/make_fail_picture.py draws", file=sys.stderr)
                return 1
        return 0
    if args.output:
        with open(args.output, "w") as f:
            f.write(text)
    if args.png:
        write_png(args.png, shown)
    check_composition(pixels)
    return 0


if __name__ == "__main__":
    sys.exit(main())
