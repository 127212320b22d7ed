#!/usr/bin/python3
"""Writes small valid inputs for every fuzz target into <out>/<target>/.

Seeds are generated, never copied from the corpus, and never committed: run
  fuzz/make_seeds.py build/fuzz/seeds
and give the folder of a target to its fuzzer as a seed corpus (fuzz/README.md).
"""
import io
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image, ImageDraw


def picture(mode, size=(13, 7)):
    """A small picture with edges, a gradient and (for alpha modes) transparency."""
    image = Image.new("RGBA", size)
    draw = ImageDraw.Draw(image)
    for x in range(size[0]):
        draw.line([(x, 0), (x, size[1])], fill=(x * 19 % 256, 255 - x * 13 % 256, x * 7 % 256, 255))
    draw.rectangle([2, 2, size[0] // 2, size[1] - 2], fill=(250, 20, 30, 128))
    draw.point((size[0] - 1, size[1] - 1), fill=(0, 0, 0, 0))
    if mode == "P":
        return image.convert("RGB").quantize(colors=16)
    return image.convert(mode)


def encoded(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


# ---- DIB blocks ----------------------------------------------------------------

def dib_rows(width, height, bits):
    stride = (width * bits + 31) // 32 * 4
    return bytes((row * 31 + i * 7) % 256 for row in range(height) for i in range(stride))


def palette(entries, size):
    return b"".join(bytes([i * 37 % 256, i * 71 % 256, i * 113 % 256, 0][:size]) for i in range(entries))


def info_dib(width, height, bits, clr_used=0, compression=0, tail=b""):
    entries = clr_used or ({1: 2, 2: 4, 4: 16, 8: 256}.get(bits, 0))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2835, 2835, clr_used, 0)
    return header + palette(entries, 4) + tail + dib_rows(width, abs(height), bits)


def core_dib(width, height, bits):
    entries = {1: 2, 2: 4, 4: 16, 8: 256}.get(bits, 0)
    header = struct.pack("<IHHHH", 12, width, height, 1, bits)
    return header + palette(entries, 3) + dib_rows(width, height, bits)


def bitfields_dib(width, height, bits, masks):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 3, 0, 0, 0, 0, 0)
    return header + struct.pack("<III", *masks) + dib_rows(width, height, bits)


def bmp_file(dib):
    header_size = struct.unpack_from("<I", dib)[0]
    bits = struct.unpack_from("<H", dib, 14 if header_size == 40 else 10)[0]
    clr_used = struct.unpack_from("<I", dib, 32)[0] if header_size == 40 else 0
    compression = struct.unpack_from("<I", dib, 16)[0] if header_size == 40 else 0
    entries = clr_used or ({1: 2, 2: 4, 4: 16, 8: 256}.get(bits, 0))
    table = entries * (4 if header_size == 40 else 3) + (12 if compression == 3 else 0)
    offset = 14 + header_size + table
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, offset) + dib


def rle8_bmp():
    # Runs, a literal run, an end of line, a delta and the end of the bitmap.
    data = bytes([4, 1, 0, 3, 2, 3, 4, 0, 0, 0, 2, 5, 0, 2, 1, 1, 3, 9, 0, 1])
    header = struct.pack("<IiiHHIIiiII", 40, 6, 3, 1, 8, 1, len(data), 0, 0, 16, 0)
    return bmp_file(header + palette(16, 4) + data)


def rle4_bmp():
    data = bytes([6, 0x12, 0, 4, 0x34, 0x56, 0, 0, 3, 0x77, 0, 1])
    header = struct.pack("<IiiHHIIiiII", 40, 6, 2, 1, 4, 2, len(data), 0, 0, 0, 0)
    return bmp_file(header + palette(16, 4) + data)


# ---- WMF -----------------------------------------------------------------------

def wmf_record(function, *words, tail=b""):
    body = struct.pack("<%dh" % len(words), *words) + tail
    if len(body) % 2:
        body += b"\0"
    return struct.pack("<IH", 3 + len(body) // 2, function) + body


def wmf_placeable(records, objects):
    body = b"".join(records)
    largest = max(len(r) for r in records) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(body)) // 2, objects, largest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 160, 100, 1440, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable):
        checksum ^= word
    return placeable + struct.pack("<H", checksum) + header + body


def wmf_text_file():
    """Text, clipping, arcs and the other records the shapes seed leaves out."""
    font = struct.pack("<hhhhhBBBBBBBB", -20, 0, 300, 0, 700, 1, 1, 0, 0, 0, 0, 0, 0x22) + b"Arial\0"
    text = b"Fuzz"
    region = struct.pack("<11h", 0, 6, 0, 0, 0, 1, 2, 10, 10, 150, 90) + struct.pack("<8h", 4, 10, 90, 10, 70, 80, 150, 4)
    records = [
        wmf_record(0x020B, 0, 0),                    # SetWindowOrg
        wmf_record(0x020C, 160, 100),                # SetWindowExt
        wmf_record(0x02FB, tail=font),               # CreateFontIndirect
        wmf_record(0x012D, 0),
        wmf_record(0x012E, 6),                       # SetTextAlign centre
        wmf_record(0x0209, 0x00FF, 0),               # SetTextColor
        wmf_record(0x0201, 0x7F7F, 0x7F),            # SetBkColor
        wmf_record(0x0102, 2),                       # SetBkMode opaque
        wmf_record(0x0A32, 40, 80, len(text), 6, 10, 30, 150, 60, tail=text + struct.pack("<4h", 9, 9, 9, 9)),
        wmf_record(0x0521, len(text), tail=text + struct.pack("<hh", 70, 20)),  # TextOut
        wmf_record(0x06FF, tail=region),             # CreateRegion
        wmf_record(0x012C, 1),                       # SelectClipRegion
        wmf_record(0x0416, 80, 140, 5, 5),           # IntersectClipRect
        wmf_record(0x0817, 50, 0, 0, 150, 90, 150, 10, 10),  # Arc
        wmf_record(0x081A, 0, 80, 50, 150, 95, 120, 60, 90),  # Pie
        wmf_record(0x0830, 90, 20, 20, 90, 95, 100, 5, 5),   # Chord
        wmf_record(0x061C, 20, 20, 90, 150, 50, 100),        # RoundRect
        wmf_record(0x041F, 0x00FF, 0, 30, 30),       # SetPixel
        wmf_record(0x0548, 1, 0, 0, 50, 50),         # ExtFloodFill, surface
        wmf_record(0x061D, 0x0049, 0x005A, 20, 20, 10, 10),  # PatBlt, PATINVERT
        wmf_record(0x0000),                          # EOF
    ]
    return wmf_placeable(records, 4)


def wmf_file():
    dib = info_dib(4, 3, 24)
    records = [
        wmf_record(0x0103, 8),                       # SetMapMode anisotropic
        wmf_record(0x020B, 0, 0),                    # SetWindowOrg
        wmf_record(0x020C, 100, 160),                # SetWindowExt
        wmf_record(0x0102, 1),                       # SetBkMode transparent
        wmf_record(0x02FC, tail=struct.pack("<HIH", 0, 0x00336699, 0)),  # CreateBrushIndirect
        wmf_record(0x012D, 0),                       # SelectObject
        wmf_record(0x02FA, tail=struct.pack("<HhhI", 0, 3, 0, 0x000000FF)),  # CreatePenIndirect
        wmf_record(0x012D, 1),
        wmf_record(0x041B, 80, 120, 10, 10),         # Rectangle
        wmf_record(0x0418, 95, 150, 40, 60),         # Ellipse
        wmf_record(0x0324, 3, 5, 5, 80, 20, 40, 90),  # Polygon
        wmf_record(0x0325, 2, 0, 0, 159, 99),        # Polyline
        wmf_record(0x0F43, tail=struct.pack("<IHhhhhhhhh", 0x00CC0020, 0, 3, 4, 0, 0, 30, 40, 60, 100) + dib),
        wmf_record(0x01F0, 0),                       # DeleteObject
        wmf_record(0x01F0, 1),
        wmf_record(0x0000),                          # EOF
    ]
    return wmf_placeable(records, 2)


# ---- EXIF ----------------------------------------------------------------------

TYPE_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1, 10: 8}


def ifd_value(order, kind, value):
    if kind == 2:
        return value.encode() + b"\0"
    if kind == 7:
        return value
    if kind in (5, 10):
        return b"".join(struct.pack(order + ("ii" if kind == 10 else "II"), *pair) for pair in value)
    code = {1: "B", 3: "H", 4: "I"}[kind]
    return struct.pack(order + code * len(value), *value)


def tiff_block(order, ifds, thumbnail):
    """ifds: IFD0, Exif IFD, IFD1 as lists of (tag, type, value); the pointers
    (Exif IFD, next IFD, thumbnail offset) are filled in here."""
    ifd0, exif_ifd, ifd1 = ifds
    prefix = b"II*\0" if order == "<" else b"MM\0*"

    def size(entries):
        data = sum(len(v) for v in (ifd_value(order, k, x) for _, k, x in entries) if len(v) > 4)
        return 2 + 12 * len(entries) + 4 + data

    ifd0 = ifd0 + [(0x8769, 4, [0])]
    offset0 = 8
    offset_exif = offset0 + size(ifd0)
    offset1 = offset_exif + size(exif_ifd)
    ifd1 = ifd1 + [(0x0201, 4, [0]), (0x0202, 4, [len(thumbnail)])]
    offset_thumb = offset1 + size(ifd1)
    ifd0[-1] = (0x8769, 4, [offset_exif])
    ifd1[-2] = (0x0201, 4, [offset_thumb])

    def build(entries, start, next_ifd):
        entries = sorted(entries)
        data_at = start + 2 + 12 * len(entries) + 4
        table, data = struct.pack(order + "H", len(entries)), b""
        for tag, kind, value in entries:
            raw = ifd_value(order, kind, value)
            count = len(raw) // TYPE_SIZES[kind]
            if len(raw) <= 4:
                field = raw.ljust(4, b"\0")
            else:
                field = struct.pack(order + "I", data_at + len(data))
                data += raw
            table += struct.pack(order + "HHI", tag, kind, count) + field
        return table + struct.pack(order + "I", next_ifd) + data

    return (prefix + struct.pack(order + "I", offset0) + build(ifd0, offset0, offset1) +
            build(exif_ifd, offset_exif, 0) + build(ifd1, offset1, 0) + thumbnail)


def exif_block(order, orientation):
    thumbnail = encoded(picture("RGB", (8, 6)), "JPEG", quality=80)
    ifd0 = [(0x010F, 2, "Maker"), (0x0110, 2, "Model 7"), (0x0112, 3, [orientation]),
            (0x011A, 5, [(300, 1)]), (0x011B, 5, [(300, 1)]), (0x0128, 3, [2]),
            (0x0131, 2, "Software 1.0"), (0x0132, 2, "2024:01:02 03:04:05")]
    maker_note = b"QUKA\0\0" + struct.pack("<10H", *range(1, 11))
    exif_ifd = [(0x829A, 5, [(1, 125)]), (0x829D, 5, [(28, 10)]), (0x8822, 3, [2]), (0x8827, 3, [200]),
                (0x9003, 2, "2024:01:02 03:04:06"), (0x9204, 10, [(-1, 3)]), (0x9207, 3, [5]),
                (0x9209, 3, [16]), (0x920A, 5, [(50, 1)]), (0x927C, 7, maker_note),
                (0xA002, 4, [13]), (0xA003, 4, [7]), (0xA403, 3, [0])]
    ifd1 = [(0x0103, 3, [6])]
    return b"Exif\0\0" + tiff_block(order, (ifd0, exif_ifd, ifd1), thumbnail)


def exif_jpeg(order, orientation):
    return encoded(picture("RGB"), "JPEG", quality=85, exif=exif_block(order, orientation))


# ---- native raw rasters --------------------------------------------------------

def raw_rows(width, height):
    stride = (width * 3 + 1) & ~1
    return bytes((row * 13 + i * 5) % 256 for row in range(height) for i in range(stride))


def qkf(width, height, data_offset=8):
    header = struct.pack("<IHH", data_offset, width, height)
    if data_offset > 8:
        header += b"\0" * (data_offset - 8)
    return header + raw_rows(width, height)


def tem(width, height, data_offset=9):
    header = struct.pack("<IBHH", data_offset, 0, width, height)
    if data_offset > 9:
        header += b"\0" * (data_offset - 9)
    return header + raw_rows(width, height)


# ---- JPEG 2000 --------------------------------------------------------------------

def j2k(image, **options):
    return encoded(image, "JPEG2000", no_jp2=True, **options)


def htj2k(image, *options):
    """An HTJ2K code stream written by OpenJPH's ojph_compress, when it is installed."""
    if not shutil.which("ojph_compress"):
        return None
    with tempfile.TemporaryDirectory() as folder:
        source = Path(folder) / ("in.pgm" if image.mode == "L" else "in.ppm")
        target = Path(folder) / "out.j2c"
        image.save(source)
        subprocess.run(["ojph_compress", "-i", str(source), "-o", str(target), *options], check=True,
                       stdout=subprocess.DEVNULL)
        return target.read_bytes()


def j2k_seeds():
    small = picture("RGB", (40, 24))
    seeds = {
        "gray.j2k": j2k(picture("L", (33, 17))),
        "rgb.j2k": j2k(small),
        "gray16.j2k": j2k(picture("L").convert("I;16")),
        "tiles.j2k": j2k(small, tile_size=(16, 16)),
        "layers.j2k": j2k(picture("L", (33, 17)), quality_layers=[40, 20, 10]),
        "rpcl-precincts.j2k": j2k(small, progression="RPCL", precinct_size=(32, 32), codeblock_size=(8, 8)),
        "pcrl.j2k": j2k(small, progression="PCRL", num_resolutions=3),
        "cprl.j2k": j2k(small, progression="CPRL", codeblock_size=(4, 4), num_resolutions=2),
        "rlcp.j2k": j2k(small, progression="RLCP", tile_size=(32, 16)),
        "irreversible.j2k": j2k(small, irreversible=True, quality_layers=[30]),
        "rgb.jp2": encoded(small, "JPEG2000"),
    }
    for name, image, options in [("ht-rgb.j2c", small, ("-reversible", "true")),
                                 ("ht-gray.j2c", picture("L", (33, 17)), ("-num_decomps", "2", "-block_size", "{16,16}"))]:
        data = htj2k(image, *options)
        if data:
            seeds[name] = data
    return seeds


def seeds():
    rgb, rgba = picture("RGB"), picture("RGBA")
    bmp = {
        "rgb24.bmp": encoded(rgb, "BMP"),
        "gray8.bmp": encoded(picture("L"), "BMP"),
        "palette4.bmp": bmp_file(info_dib(7, 5, 4)),
        "palette8.bmp": encoded(picture("P"), "BMP"),
        "mono1.bmp": encoded(picture("1"), "BMP"),
        "used16.bmp": bmp_file(info_dib(5, 4, 8, clr_used=16)),
        "topdown.bmp": bmp_file(info_dib(5, -4, 24)),
        "core8.bmp": bmp_file(core_dib(6, 3, 8)),
        "core24.bmp": bmp_file(core_dib(2, 2, 24)),
        "bitfields16.bmp": bmp_file(bitfields_dib(5, 3, 16, (0xF800, 0x07E0, 0x001F))),
        "bitfields32.bmp": bmp_file(bitfields_dib(5, 3, 32, (0xFF0000, 0xFF00, 0xFF))),
        "rle8.bmp": rle8_bmp(),
        "rle4.bmp": rle4_bmp(),
        "rgba32.bmp": encoded(rgba, "BMP"),
    }
    frames = [picture("P"), picture("RGB").transpose(Image.Transpose.FLIP_LEFT_RIGHT).quantize(colors=8)]
    gif = {
        "still.gif": encoded(picture("P"), "GIF"),
        "transparent.gif": encoded(picture("P"), "GIF", transparency=3),
        "interlaced.gif": encoded(picture("P", (16, 16)), "GIF", interlace=True),
        "animated.gif": encoded(frames[0], "GIF", save_all=True, append_images=frames[1:], duration=50, loop=0),
        "gray.gif": encoded(picture("L"), "GIF"),
    }
    jpeg = {
        "baseline.jpg": encoded(rgb, "JPEG", quality=90),
        "gray.jpg": encoded(picture("L"), "JPEG"),
        "progressive.jpg": encoded(rgb, "JPEG", progressive=True),
        "subsampled.jpg": encoded(picture("RGB", (33, 17)), "JPEG", subsampling=2),
        "cmyk.jpg": encoded(picture("CMYK"), "JPEG"),
        "restart.jpg": encoded(picture("RGB", (40, 24)), "JPEG", restart_marker_blocks=1),
        "exif.jpg": exif_jpeg("<", 6),
    }
    tiff = {
        "rgb.tif": encoded(rgb, "TIFF"),
        "lzw.tif": encoded(rgb, "TIFF", compression="tiff_lzw"),
        "deflate.tif": encoded(rgba, "TIFF", compression="tiff_adobe_deflate"),
        "packbits.tif": encoded(picture("L"), "TIFF", compression="packbits"),
        "jpeg.tif": encoded(rgb, "TIFF", compression="jpeg"),
        "group4.tif": encoded(picture("1", (40, 9)), "TIFF", compression="group4"),
        "palette.tif": encoded(picture("P"), "TIFF"),
        "gray16.tif": encoded(picture("L").convert("I;16"), "TIFF"),
        "cmyk.tif": encoded(picture("CMYK"), "TIFF"),
        "pages.tif": encoded(rgb, "TIFF", save_all=True, append_images=[picture("L")]),
    }
    ico = {
        "png.ico": encoded(picture("RGBA", (16, 16)), "ICO", sizes=[(16, 16)]),
        "bmp.ico": encoded(picture("RGBA", (16, 16)), "ICO", sizes=[(16, 16), (8, 8)], bitmap_format="bmp"),
    }
    exif = exif_block("<", 6)
    png = {
        "rgb.png": encoded(rgb, "PNG"),
        "rgba.png": encoded(rgba, "PNG"),
        "palette.png": encoded(picture("P"), "PNG"),
        "trns.png": encoded(picture("P"), "PNG", transparency=3),
        "gray.png": encoded(picture("L"), "PNG"),
        "gray16.png": encoded(picture("L").convert("I;16"), "PNG"),
        "mono.png": encoded(picture("1"), "PNG"),
        "exif.png": encoded(rgb, "PNG", exif=exif),
    }
    webp = {
        "lossy.webp": encoded(rgb, "WEBP", quality=80),
        "lossless.webp": encoded(rgb, "WEBP", lossless=True),
        "alpha.webp": encoded(rgba, "WEBP", quality=80),
        "animated.webp": encoded(frames[0].convert("RGB"), "WEBP", save_all=True,
                                 append_images=[frames[1].convert("RGB")], duration=50),
        "exif.webp": encoded(rgb, "WEBP", exif=exif),
    }
    exif_seeds = {
        "little.jpg": exif_jpeg("<", 6),
        "big.jpg": exif_jpeg(">", 3),
    }
    dib = {
        "info1.dib": info_dib(9, 3, 1),
        "info2.dib": info_dib(5, 2, 2),
        "info4.dib": info_dib(7, 3, 4),
        "info8.dib": info_dib(5, 3, 8),
        "used16.dib": info_dib(5, 3, 8, clr_used=16),
        "info24.dib": info_dib(5, 2, 24),
        "info16.dib": info_dib(5, 2, 16),
        "topdown.dib": info_dib(4, -3, 24),
        "core1.dib": core_dib(9, 2, 1),
        "core8.dib": core_dib(4, 3, 8),
        "core24.dib": core_dib(2, 3, 24),
    }
    qkf_seeds = {"plain.qkf": qkf(5, 3), "gap.qkf": qkf(4, 2, 20), "empty.qkf": qkf(0, 0)}
    tem_seeds = {"plain.tem": tem(5, 3), "gap.tem": tem(4, 2, 16), "short.tem": tem(6, 4)[:-5]}
    wmf = {"shapes.wmf": wmf_file(), "text.wmf": wmf_text_file()}
    all_formats = {**bmp, **gif, **jpeg, **tiff, **ico, **wmf}
    # fuzz_document: the first byte picks the extension (jpg tif bmp ico gif wmf)
    # and, from 6 on, depth mode 1.
    kinds = {".jpg": 0, ".tif": 1, ".bmp": 2, ".ico": 3, ".gif": 4, ".wmf": 5}
    document = {}
    for name, data in all_formats.items():
        kind = kinds[name[name.rindex("."):]]
        document[name] = bytes([kind]) + data
        document["depth1-" + name] = bytes([kind + 6]) + data
    return {
        "fuzz_codec_bmp": bmp, "fuzz_codec_gif": gif, "fuzz_codec_jpeg": jpeg, "fuzz_codec_tiff": tiff,
        "fuzz_codec_ico": ico, "fuzz_codec_wmf": wmf, "fuzz_codec_auto": all_formats,
        "fuzz_codec_png": png, "fuzz_codec_webp": webp,
        "fuzz_document": document, "fuzz_exif": exif_seeds, "fuzz_raw_qkf": qkf_seeds, "fuzz_raw_tem": tem_seeds, "fuzz_dib": dib,
        "fuzz_dicom_j2k": j2k_seeds(),
    }


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py <output folder>")
    out = Path(sys.argv[1])
    for target, files in seeds().items():
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            (folder / name).write_bytes(data)
        print(f"{target}: {len(files)} seeds")


if __name__ == "__main__":
    main()
