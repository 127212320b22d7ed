#!/usr/bin/python3
"""resample3 against Pillow's LANCZOS resize on the same raster and size.

    bench/resample_vs_pillow.py [PICTURE] [--size WxH] [--to WxH] [--runs N]

The raster is PICTURE (default: the corpus photo jpeg/bench/iphone_hdr_YES.jpg)
scaled by Pillow to --size (default 6000x4000), then reduced to --to (default
600x400) by both: resample3 through bench's resample_bench (a fresh instance per
run, as delivery uses it) and Image.resize(LANCZOS) in this process. Each side
reports the median of N runs (default 11) after one warm-up run; the decode and
the file reads are outside both timings. BUILD (default build/default) and
CORPUS may be set in the environment.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def size(text):
    w, h = text.lower().split("x")
    return int(w), int(h)


def main():
    corpus = os.environ.get("CORPUS", os.path.join(HERE, "..", "..", "shared", "corpus"))
    build = os.environ.get("BUILD", os.path.join(HERE, "..", "build", "default"))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("picture", nargs="?", default=os.path.join(corpus, "jpeg", "bench", "iphone_hdr_YES.jpg"))
    parser.add_argument("--size", type=size, default=(6000, 4000))
    parser.add_argument("--to", type=size, default=(600, 400))
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()

    source = Image.open(args.picture).convert("RGB").resize(args.size, Image.BICUBIC)
    with tempfile.TemporaryDirectory() as scratch:
        ppm = os.path.join(scratch, "source.ppm")
        source.save(ppm)
        tool = os.path.join(build, "bin", "resample_bench")
        ours = float(subprocess.run([tool, "--runs", str(args.runs), ppm, str(args.to[0]), str(args.to[1])],
                                    check=True, capture_output=True, text=True).stdout)

    times = []
    for i in range(args.runs + 1):
        start = time.perf_counter()
        source.resize(args.to, Image.LANCZOS)
        if i:
            times.append((time.perf_counter() - start) * 1000)
    pillow = statistics.median(times)

    sw, sh = args.size
    tw, th = args.to
    print(f"{sw}x{sh} -> {tw}x{th}, median of {args.runs} runs")
    print(f"  resample3          {ours:9.2f} ms")
    print(f"  Pillow LANCZOS     {pillow:9.2f} ms")
    print(f"  Pillow / resample3 {pillow / ours:9.2f} x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
