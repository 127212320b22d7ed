#!/usr/bin/python3
"""Batch fitting of a folder of camera JPEGs: `imageio convert DIR -o OUT/%s.jpg
--fit 600x900 -j N` against vipsthumbnail on the same files run N at a time
through `xargs -P N`.

    bench/batch_vs_vipsthumbnail.py [--files 30] [--jobs 1,4,8] [--runs 3]

The folder is made from the corpus photos jpeg/bench/iphone_hdr_YES.jpg and
canon_hdr_YES.jpg by libvips: each file a 12-megapixel camera picture (quality
92, EXIF record and thumbnail kept), each scaled a little differently so no two
are alike. Every command runs RUNS times after a warm-up run; the median wall
time is reported as pictures per second. imageio is timed as it places a
landscape picture turned into the portrait target, and with --auto-orient,
upright like vipsthumbnail. BUILD (default build/default) and CORPUS may be set
in the environment.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def make_pictures(corpus, folder, count):
    sources = [os.path.join(corpus, "jpeg", "bench", name) for name in ("iphone_hdr_YES.jpg", "canon_hdr_YES.jpg")]
    # 3264 x 2448 and 2048 x 1536 scaled to about 4000 x 3000
    bases = [4000 / 3264, 4000 / 2048]
    for i in range(count):
        scale = bases[i % 2] * (1 + 0.002 * i)
        out = os.path.join(folder, f"photo{i:02d}.jpg")
        subprocess.run(["vips", "resize", sources[i % 2], out + "[Q=92]", f"{scale:.4f}"], check=True)


def median_seconds(command, runs, clean):
    times = []
    for i in range(runs + 1):
        clean()
        start = time.perf_counter()
        subprocess.run(command, check=True, shell=isinstance(command, str), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        if i:
            times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    corpus = os.environ.get("CORPUS", os.path.join(HERE, "..", "..", "shared", "corpus"))
    build = os.environ.get("BUILD", os.path.join(HERE, "..", "build", "default"))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--files", type=int, default=30)
    parser.add_argument("--jobs", default="1,4,8")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    imageio = os.path.join(build, "bin", "imageio")

    with tempfile.TemporaryDirectory() as scratch:
        photos = os.path.join(scratch, "photos")
        out = os.path.join(scratch, "out")
        os.makedirs(photos)
        make_pictures(corpus, photos, args.files)
        size = subprocess.run(["vipsheader", os.path.join(photos, "photo00.jpg")], capture_output=True,
                              text=True).stdout.split(": ")[1].split()[0]

        def clean():
            subprocess.run(["rm", "-rf", out], check=True)
            os.makedirs(out)

        print(f"{args.files} camera JPEGs ({size} and alike) fitted into 600 x 900, written as JPEG; "
              f"median of {args.runs} runs, pictures per second")
        for jobs in [int(j) for j in args.jobs.split(",")]:
            commands = {
                "imageio convert -j": [imageio, "convert", photos, "-o", os.path.join(out, "%s.jpg"), "--fit",
                                       "600x900", "-j", str(jobs)],
                "imageio convert -j --auto-orient": [imageio, "convert", photos, "-o", os.path.join(out, "%s.jpg"),
                                                     "--fit", "600x900", "--auto-orient", "-j", str(jobs)],
                "vipsthumbnail, xargs -P": f"ls {photos}/*.jpg | xargs -P {jobs} -n 1 vipsthumbnail --size 600x900 "
                                           f"-o {out}/%s.jpg",
            }
            rates = {name: args.files / median_seconds(command, args.runs, clean) for name, command in commands.items()}
            peer = rates["vipsthumbnail, xargs -P"]
            print(f"  {jobs} at a time")
            for name, rate in rates.items():
                ratio = "" if name.startswith("vips") else f"   / vipsthumbnail = {rate / peer:5.2f}"
                print(f"    {name:34s} {rate:7.1f}{ratio}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
