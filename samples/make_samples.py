#!/usr/bin/env python3
"""Draws the sample pictures of samples/ and writes them in their formats.

Every sample is a picture drawn here (PICTURES) written by a format writer
(WRITERS); SAMPLES pairs them with a file name. To add a format, add a writer
that turns (width, height, rows of (r, g, b)) into the file's bytes, and a line
in SAMPLES. Only the standard library is used, and no floating point function
other than sqrt, so every Python 3 writes the same bytes. The JPEG sample is compressed by libjpeg-turbo's
cjpeg (Debian's libjpeg-turbo-progs, installed by scripts/setup.sh).

    make_samples.py            write every sample beside this script
    make_samples.py --check    exit 1 unless the files there are what this draws
"""

import argparse
import os
import struct
import subprocess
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


def badge(width, height):
    """A round badge on a transparent ground; alpha comes from the disc's coverage."""
    def pixel(x, y):
        cx, cy, radius = (width - 1) / 2, (height - 1) / 2, width * 0.45
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        inner = mix((255, 200, 60), (220, 90, 30), min(1.0, d / radius))
        return inner + (max(0.0, min(1.0, radius + 0.5 - d)) * 255,)
    return pixel


PICTURES = {
    "sunrise": (165, 110, sunrise),  # odd width: every row ends in a fill byte
    "tiles": (96, 60, tiles),
    "harbour": (640, 427, sunrise),  # landscape, like a camera's picture
    "tower": (120, 180, sunrise),    # portrait
    "badge": (32, 32, badge),        # with alpha
}


def rows_of(name):
    width, height, painter = PICTURES[name]
    pixel = painter(width, height)
    return width, height, [[tuple(clamp(c) for c in pixel(x, y)) for x in range(width)] for y in range(height)]


def rgb(rows):
    return [[p[:3] for p in row] for row in rows]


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


def dib_rows(width, rows, bytes_per_pixel):
    """Bottom row first, blue, green, red (and alpha), each row a multiple of four bytes."""
    out = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for p in row:
            line += bytes((p[2], p[1], p[0]) + tuple(p[3:4]) * (bytes_per_pixel == 4))
        out += line + bytes(-len(line) % 4)
    return bytes(out)


def write_bmp(width, height, rows):
    pixels = dib_rows(width, rgb(rows), 3)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 11811, 11811, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 54) + header + pixels


def write_ico(width, height, rows):
    """One 32-bit entry whose alpha carries the transparency, and its AND mask."""
    xor = dib_rows(width, rows, 4)
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    image = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image += xor + bytes(mask)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def write_tif(width, height, rows):
    """Uncompressed 8-bit RGB, one strip, 300 dots per inch."""
    pixels = bytes(c for row in rgb(rows) for p in row for c in p)
    entries = [  # tag, type, count, value
        (256, 3, 1, width), (257, 3, 1, height), (258, 3, 3, None), (259, 3, 1, 1),
        (262, 3, 1, 2), (273, 4, 1, None), (277, 3, 1, 3), (278, 3, 1, height),
        (279, 4, 1, len(pixels)), (282, 5, 1, None), (283, 5, 1, None), (296, 3, 1, 2),
    ]
    ifd_size = 2 + 12 * len(entries) + 4
    extra_at = 8 + ifd_size
    bits_at, xres_at, yres_at, pixels_at = extra_at, extra_at + 6, extra_at + 14, extra_at + 22
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        value = {258: bits_at, 273: pixels_at, 282: xres_at, 283: yres_at}.get(tag, value)
        packed = struct.pack("<H", value) + bytes(2) if kind == 3 and tag != 258 else struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, kind, count) + packed
    ifd += struct.pack("<I", 0)
    extra = struct.pack("<HHH", 8, 8, 8) + struct.pack("<II", 300, 1) * 2
    return b"II*\0" + struct.pack("<I", 8) + ifd + extra + pixels


def lzw_gif(indices, min_code_size):
    """GIF's variable-length LZW, with a clear code whenever the table fills."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bit_buffer, bit_count = bytearray(), 0, 0
    code_size, table, next_code = min_code_size + 1, {}, end + 1

    def emit(code):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += code_size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    emit(clear)
    prefix = indices[0]
    for index in indices[1:]:
        key = (prefix, index)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix)
        if next_code == 4096:
            emit(clear)
            table, next_code, code_size = {}, end + 1, min_code_size + 1
        else:
            table[key] = next_code
            if next_code == (1 << code_size) and code_size < 12:
                code_size += 1
            next_code += 1
        prefix = index
    emit(prefix)
    emit(end)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def write_gif(width, height, rows):
    colours = sorted({p for row in rgb(rows) for p in row})
    if len(colours) > 256:
        raise ValueError("a GIF sample needs 256 colours or fewer")
    index = {c: i for i, c in enumerate(colours)}
    table = bytes(c for colour in colours + [(0, 0, 0)] * (256 - len(colours)) for c in colour)
    data = lzw_gif([index[p] for row in rgb(rows) for p in row], 8)
    blocks = b"".join(bytes((len(data[i:i + 255]),)) + data[i:i + 255] for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0) + table +
            b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + bytes((8,)) + blocks + b"\0;")


def write_wmf(width, height, rows):
    """A placeable metafile of filled shapes, four logical units a pixel (the pixels are not used)."""
    width, height = width * 4, height * 4
    records = []

    def record(function, *words):
        records.append(struct.pack("<IH", 3 + len(words), function) +
                       struct.pack("<%dH" % len(words), *(w & 0xFFFF for w in words)))

    def brush(r, g, b):  # CreateBrushIndirect: a solid brush in the next free slot
        record(0x02FC, 0, r | g << 8, b, 0)

    def select(slot):
        record(0x012D, slot)  # SelectObject

    brush(250, 236, 200)
    brush(240, 120, 40)
    brush(60, 110, 170)
    record(0x0103, 8)                        # SetMapMode: anisotropic
    record(0x020B, 0, 0)                     # SetWindowOrg
    record(0x020C, height, width)            # SetWindowExt
    select(0)
    record(0x041B, height, width, 0, 0)      # Rectangle: the ground
    select(1)
    sun = [(width // 2 + int(width / 4 * c), height // 2 - int(height / 4 * d))
           for c, d in ((1, 0), (0.87, 0.5), (0.5, 0.87), (0, 1), (-0.5, 0.87), (-0.87, 0.5),
                        (-1, 0), (-0.87, -0.5), (-0.5, -0.87), (0, -1), (0.5, -0.87), (0.87, -0.5))]
    record(0x0324, len(sun), *(v for point in sun for v in point))             # Polygon: a sun
    select(2)
    record(0x0324, 3, width // 10, height - height // 10, width // 2, height // 10,
           width - width // 10, height - height // 10)                           # Polygon
    records.append(struct.pack("<IH", 3, 0))  # end of file
    body = b"".join(records)
    size_words = (18 + len(body)) // 2
    largest = max(len(r) for r in records) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, size_words, 3, largest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 384, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable[:20]):
        checksum ^= word
    return placeable[:20] + struct.pack("<H", checksum) + header + body


def write_dcm(width, height, rows):
    """A minimal Secondary Capture file: 8-bit grey, explicit VR little endian."""
    def element(group, number, vr, value):
        if len(value) % 2:
            value += b"\0" if vr == b"UI" else b" "
        if vr in (b"OB", b"OW", b"SQ", b"UN", b"UT"):
            return struct.pack("<HH2sHI", group, number, vr, 0, len(value)) + value
        return struct.pack("<HH2sH", group, number, vr, len(value)) + value

    sop_class, sop_instance = b"1.2.840.10008.5.1.4.1.1.7", b"1.2.826.0.1.3680043.10.1267.1.1"
    syntax = b"1.2.840.10008.1.2.1"
    meta = (element(2, 1, b"OB", b"\0\1") + element(2, 2, b"UI", sop_class) + element(2, 3, b"UI", sop_instance)
            + element(2, 0x10, b"UI", syntax) + element(2, 0x12, b"UI", b"1.2.826.0.1.3680043.10.1267"))
    grey = bytes(clamp(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) for row in rgb(rows) for p in row)
    data = (element(8, 0x16, b"UI", sop_class) + element(8, 0x18, b"UI", sop_instance)
            + element(8, 0x60, b"CS", b"OT") + element(8, 0x64, b"CS", b"WSD")
            + element(0x10, 0x10, b"PN", b"Sample^Picture") + element(0x10, 0x20, b"LO", b"SAMPLE")
            + element(0x20, 0x0D, b"UI", sop_instance + b".1") + element(0x20, 0x0E, b"UI", sop_instance + b".2")
            + element(0x28, 2, b"US", struct.pack("<H", 1)) + element(0x28, 4, b"CS", b"MONOCHROME2")
            + element(0x28, 0x10, b"US", struct.pack("<H", height)) + element(0x28, 0x11, b"US", struct.pack("<H", width))
            + element(0x28, 0x100, b"US", struct.pack("<H", 8)) + element(0x28, 0x101, b"US", struct.pack("<H", 8))
            + element(0x28, 0x102, b"US", struct.pack("<H", 7)) + element(0x28, 0x103, b"US", struct.pack("<H", 0))
            + element(0x7FE0, 0x10, b"OB", grey))
    return bytes(128) + b"DICM" + element(2, 0, b"UL", struct.pack("<I", len(meta))) + meta + data


def tiff_ifd(entries, at, next_ifd=0):
    """One little-endian IFD placed at offset `at`, its out-of-line values after it.

    entries: (tag, type, values) with type 2 ASCII (bytes), 3 SHORT, 4 LONG, 5 RATIONAL
    (pairs); returns the bytes and a map from tag to the offset of its value field."""
    sizes = {2: 1, 3: 2, 4: 4, 5: 8}
    data_at = at + 2 + 12 * len(entries) + 4
    head, data, fields = struct.pack("<H", len(entries)), b"", {}
    for tag, kind, values in sorted(entries):
        if kind == 2:
            raw, count = values + b"\0", len(values) + 1
        elif kind == 5:
            raw, count = b"".join(struct.pack("<II", n, d) for n, d in values), len(values)
        else:
            raw, count = b"".join(struct.pack("<H" if kind == 3 else "<I", v) for v in values), len(values)
        fields[tag] = at + len(head) + 8
        if len(raw) <= 4:
            head += struct.pack("<HHI", tag, kind, count) + raw + bytes(4 - len(raw))
        else:
            head += struct.pack("<HHII", tag, kind, count, data_at + len(data))
            data += raw + bytes(len(raw) % 2)
    return head + struct.pack("<I", next_ifd) + data, fields


def cjpeg(width, height, rows, quality):
    ppm = b"P6\n%d %d\n255\n" % (width, height) + bytes(c for row in rgb(rows) for p in row for c in p)
    return subprocess.run(["cjpeg", "-quality", str(quality), "-optimize"], input=ppm,
                          capture_output=True, check=True).stdout


def write_jpg(width, height, rows):
    """A camera-like JPEG: EXIF with make, model, exposure and a 160-pixel thumbnail."""
    step = width // 160
    small = [row[::step][:160] for row in rows[::step]]
    thumbnail = cjpeg(len(small[0]), len(small), small, 80)
    ifd0 = [(0x10F, 2, b"Sample Camera"), (0x110, 2, b"Model 1"), (0x112, 3, [1]),
            (0x11A, 5, [(300, 1)]), (0x11B, 5, [(300, 1)]), (0x128, 3, [2]),
            (0x132, 2, b"2026:12:22 12:00:00"), (0x8769, 4, [0])]
    exif = [(0x829A, 5, [(1, 250)]), (0x829D, 5, [(56, 10)]), (0x8827, 3, [200]),
            (0x9003, 2, b"2026:12:22 12:00:00"), (0x9209, 3, [16]), (0x920A, 5, [(35, 1)]),
            (0xA002, 4, [width]), (0xA003, 4, [height])]
    ifd1 = [(0x103, 3, [6]), (0x201, 4, [0]), (0x202, 4, [len(thumbnail)])]
    first, _ = tiff_ifd(ifd0, 8)
    exif_at = 8 + len(first)
    second, _ = tiff_ifd(exif, exif_at)
    ifd1_at = exif_at + len(second)
    third, _ = tiff_ifd(ifd1, ifd1_at)
    thumbnail_at = ifd1_at + len(third)
    ifd0 = [(t, k, [exif_at] if t == 0x8769 else v) for t, k, v in ifd0]
    ifd1 = [(t, k, [thumbnail_at] if t == 0x201 else v) for t, k, v in ifd1]
    first, _ = tiff_ifd(ifd0, 8, ifd1_at)
    third, _ = tiff_ifd(ifd1, ifd1_at)
    body = b"Exif\0\0" + b"II*\0" + struct.pack("<I", 8) + first + second + third + thumbnail
    app1 = b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body
    jpeg = cjpeg(width, height, rows, 90)
    return jpeg[:2] + app1 + jpeg[2:]


WRITERS = {
    "qkf": write_qkf,
    "tem": write_tem,
    "bmp": write_bmp,
    "ico": write_ico,
    "tif": write_tif,
    "gif": write_gif,
    "wmf": write_wmf,
    "dcm": write_dcm,
    "jpg": write_jpg,
}

SAMPLES = [  # file name, picture
    ("sunrise.qkf", "sunrise"),
    ("tiles.tem", "tiles"),
    ("sunrise.bmp", "sunrise"),
    ("tower.tif", "tower"),
    ("tiles.gif", "tiles"),
    ("badge.ico", "badge"),
    ("shapes.wmf", "tiles"),
    ("tower.dcm", "tower"),
    ("harbour.jpg", "harbour"),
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
