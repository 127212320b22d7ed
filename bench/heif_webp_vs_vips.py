#!/usr/bin/python3
"""Full decode and fit into 600 x 900 of a 12-megapixel HEIC and WebP photo
through the module, against libvips on the same files, whole commands timed.

    bench/heif_webp_vs_vips.py [--runs N]

The photo is jpeg/bench/iphone_hdr_YES.jpg of the corpus scaled by libvips to
4032 x 3024 (12.2 MP), then encoded by heif-enc (HEVC, quality 85, with a 320
pixel thumbnail as phones write one) and by cwebp (lossy, quality 85). Full
decode: `jpeg_open_read --once FILE` (a host that loads imageio3.so, opens the
file and reads it in mode 0 into a raster of the header's size) against
`vips copy FILE out.v` into /dev/shm. Fit: `imageio convert FILE out.bmp --fit
600x900` against `vipsthumbnail FILE --size 600x900`. Each command runs N times
(default 11) after one warm-up run; the median wall time of the whole process
is reported, start-up included. BUILD (default build/default) and CORPUS may be
set in the environment.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from timing import median_ms

HERE = os.path.dirname(os.path.abspath(__file__))


def make_photos(corpus, scratch):
    source = os.path.join(corpus, "jpeg", "bench", "iphone_hdr_YES.jpg")
    png = os.path.join(scratch, "photo.png")
    subprocess.run(["vips", "resize", source, png, "1.23529"], check=True)
    heic = os.path.join(scratch, "photo.heic")
    webp = os.path.join(scratch, "photo.webp")
    subprocess.run(["heif-enc", "-q", "85", "-t", "320", "-o", heic, png], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cwebp", "-quiet", "-q", "85", png, "-o", webp], check=True)
    return {"HEIC": heic, "WebP": webp}


def main():
    corpus = os.environ.get("CORPUS", os.path.join(HERE, "..", "..", "shared", "corpus"))
    build = os.environ.get("BUILD", os.path.join(HERE, "..", "build", "default"))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch, tempfile.TemporaryDirectory(dir="/dev/shm") as shm:
        photos = make_photos(corpus, scratch)
        bin_dir = os.path.join(build, "bin")
        for kind, photo in photos.items():
            cases = {
                "full decode": (
                    [os.path.join(bin_dir, "jpeg_open_read"), "--once", photo],
                    ["vips", "copy", photo, os.path.join(shm, "out.v")], "vips copy"),
                "fit into 600x900": (
                    [os.path.join(bin_dir, "imageio"), "convert", photo, os.path.join(scratch, "ours.bmp"), "--fit",
                     "600x900"],
                    ["vipsthumbnail", photo, "--size", "600x900", "-o", os.path.join(scratch, "vips.ppm")],
                    "vipsthumbnail"),
            }
            print(f"{kind} 4032 x 3024, median of {args.runs} runs, whole process")
            for case, (ours, peer, peer_name) in cases.items():
                ours_ms = median_ms(ours, args.runs)
                peer_ms = median_ms(peer, args.runs)
                print(f"  {case:17s} imageio {ours_ms:8.1f} ms   {peer_name:13s} {peer_ms:8.1f} ms   "
                      f"imageio / {peer_name} = {ours_ms / peer_ms:5.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
