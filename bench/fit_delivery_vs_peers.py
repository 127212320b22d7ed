#!/usr/bin/python3
"""Fit delivery of a 24-megapixel JPEG through `imageio convert --fit` against
vipsthumbnail and against Pillow's draft + thumbnail, whole commands timed.

    bench/fit_delivery_vs_peers.py [PICTURE] [--runs N]

Without PICTURE, a 5658 x 4243 (24.0 MP) camera picture is made from the corpus
photo jpeg/bench/iphone_hdr_YES.jpg by libvips (quality 92); it keeps the
photo's EXIF record with its 160 x 120 thumbnail. Two targets are timed:
600 x 900, for which the whole picture is decoded (by all three at a reduced
scale through libjpeg's DCT scaling), and 120 x 160, which the embedded
thumbnail serves. Each command runs N times (default 11) after one warm-up run;
the median wall time of the whole process is reported, start-up included.
imageio places a landscape picture turned into a portrait target (600 x 900 is
filled edge to edge); the peers keep it upright (600 x 450). BUILD (default
build/default) and CORPUS may be set in the environment.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from timing import median_ms

HERE = os.path.dirname(os.path.abspath(__file__))
PILLOW = ("from PIL import Image; import sys; im = Image.open(sys.argv[1]); w, h = int(sys.argv[3]), int(sys.argv[4]); "
          "im.draft('RGB', (w, h)); im.thumbnail((w, h), Image.LANCZOS); im.save(sys.argv[2])")


def main():
    corpus = os.environ.get("CORPUS", os.path.join(HERE, "..", "..", "shared", "corpus"))
    build = os.environ.get("BUILD", os.path.join(HERE, "..", "build", "default"))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("picture", nargs="?")
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        picture = args.picture
        if not picture:
            picture = os.path.join(scratch, "bench24.jpg")
            source = os.path.join(corpus, "jpeg", "bench", "iphone_hdr_YES.jpg")
            subprocess.run(["vips", "resize", source, picture + "[Q=92]", "1.7334"], check=True)
        imageio = os.path.join(build, "bin", "imageio")
        for width, height in ((600, 900), (120, 160)):
            target = f"{width}x{height}"
            commands = {
                "imageio convert --fit": [imageio, "convert", picture, os.path.join(scratch, "ours.bmp"), "--fit",
                                          target],
                "vipsthumbnail": ["vipsthumbnail", picture, "--size", target, "-o",
                                  os.path.join(scratch, "vips.ppm")],
                "Pillow draft + thumbnail": [sys.executable, "-c", PILLOW, picture,
                                             os.path.join(scratch, "pillow.bmp"), str(width), str(height)],
            }
            times = {name: median_ms(command, args.runs) for name, command in commands.items()}
            ours = times["imageio convert --fit"]
            case = "the whole picture, decoded reduced" if width == 600 else "the embedded thumbnail serves"
            print(f"fit into {target} ({case}), median of {args.runs} runs, whole process")
            for name, ms in times.items():
                ratio = "" if name.startswith("imageio") else f"   imageio / this = {ours / ms:5.2f}"
                print(f"  {name:26s} {ms:9.1f} ms{ratio}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
