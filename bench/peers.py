#!/usr/bin/python3
"""Every delivery and save of a 24-megapixel picture against the peer a user
would otherwise pick, side by side in one run: median wall and CPU time, peak
resident memory (the kernel's accounting of each finished process, as
/usr/bin/time -v reports it) and the ratios imageio / peer.

"save JPEG quality 90" times the SaveFile call alone, as raster_save prints it,
on a raster the host read from the PPM that cjpeg compresses; its memory is the
whole process's. "convert BMP to JPEG q90" is the whole tool: reading the BMP
through the module, then saving.

    bench/peers.py [PICTURE ...] [--runs N]

Without PICTURE a synthetic 6000 x 4000 photo-like picture is made with libvips
and written as JPEG (quality 92), LZW TIFF, BMP and GIF; with PICTUREs, each is
timed in the rows its format has. BUILD (default build/default) may be set.
Needs djpeg, cjpeg, vips and vipsthumbnail (scripts/setup.sh --bench).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.environ.get("BUILD", os.path.join(HERE, "..", "build", "default"))
OPEN_READ = os.path.join(BUILD, "bin", "jpeg_open_read")
IMAGEIO = os.path.join(BUILD, "bin", "imageio")
RASTER_SAVE = os.path.join(BUILD, "bin", "raster_save")


def measure(command, reports_own_times=False):
    """Wall seconds, CPU seconds and peak RSS (MiB) of one finished process; with
    reports_own_times, the wall and CPU seconds it prints in place of its own."""
    start = time.perf_counter()
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as child:
        printed = child.stdout.read()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    wall = time.perf_counter() - start
    if child.returncode != 0:
        raise SystemExit(f"failed ({child.returncode}): {' '.join(command)}")
    cpu = usage.ru_utime + usage.ru_stime
    if reports_own_times:
        wall, cpu = (float(v) for v in printed.split()[:2])
    return wall, cpu, usage.ru_maxrss / 1024


def median_of(command, runs, reports_own_times=False):
    measure(command, reports_own_times)  # warm-up: page cache and dynamic loading
    samples = [measure(command, reports_own_times) for _ in range(runs)]
    return tuple(statistics.median(s[i] for s in samples) for i in range(3))


def make_pictures(folder):
    """A smooth, detailed 24-megapixel picture in every format a row needs."""
    base = os.path.join(folder, "base.v")
    subprocess.run(["vips", "perlin", os.path.join(folder, "n.v"), "6000", "4000", "--cell-size", "64"], check=True)
    subprocess.run(["vips", "linear", os.path.join(folder, "n.v"), os.path.join(folder, "l.v"), "120", "128",
                    "--uchar"], check=True)
    subprocess.run(["vips", "bandjoin", f"{folder}/l.v {folder}/l.v {folder}/l.v", base], check=True)
    pictures = {}
    for name, suffix in (("jpeg", "jpg[Q=92]"), ("tiff", "tif[compression=lzw]"), ("bmp", "bmp"),
                         ("gif", "gif")):
        path = os.path.join(folder, "picture." + suffix.split("[")[0])
        subprocess.run(["vips", "copy", base, os.path.join(folder, "picture." + suffix)], check=True)
        pictures[name] = path
    ppm = os.path.join(folder, "picture.ppm")
    subprocess.run(["vips", "copy", base, ppm], check=True)
    pictures["ppm"] = ppm
    return pictures


def rows_for(pictures, scratch):
    """(job, imageio command, peer name, peer command[, imageio reports its own times])
    for every row the pictures allow."""
    v = os.path.join(scratch, "out.v")
    rows = []
    if "jpeg" in pictures:
        jpeg = pictures["jpeg"]
        rows.append(("JPEG Open + Read mode 0", [OPEN_READ, "--once", jpeg],
                     "djpeg", ["djpeg", "-bmp", "-outfile", os.devnull, jpeg]))
        rows.append(("JPEG fit into 600 x 900", [IMAGEIO, "convert", jpeg, os.path.join(scratch, "fit.jpg"),
                                                  "--fit", "600x900"],
                     "vipsthumbnail", ["vipsthumbnail", jpeg, "--size", "600x900", "-o",
                                       os.path.join(scratch, "thumb.jpg")]))
    for name in ("tiff", "bmp", "gif"):
        if name in pictures:
            rows.append((f"{name.upper()} Open + Read mode 0", [OPEN_READ, "--once", pictures[name]],
                         "vips copy", ["vips", "copy", pictures[name], v]))
    if "ppm" in pictures:
        cjpeg = ["cjpeg", "-quality", "90", "-outfile", os.path.join(scratch, "c.jpg"), pictures["ppm"]]
        rows.append(("save JPEG quality 90", [RASTER_SAVE, pictures["ppm"], os.path.join(scratch, "s.jpg"), "90"],
                     "cjpeg", cjpeg, True))
    if "bmp" in pictures and "ppm" in pictures:
        rows.append(("convert BMP to JPEG q90", [IMAGEIO, "convert", pictures["bmp"],
                                                 os.path.join(scratch, "q90.jpg"), "--quality", "90"],
                     "cjpeg", cjpeg))
        rows.append(("save TIFF", [IMAGEIO, "convert", pictures["bmp"], os.path.join(scratch, "save.tif")],
                     "vips copy LZW", ["vips", "copy", pictures["bmp"],
                                       os.path.join(scratch, "v.tif[compression=lzw]")]))
    return rows


def kind_of(path):
    extension = path.rsplit(".", 1)[-1].lower()
    return {"jpg": "jpeg", "jpeg": "jpeg", "tif": "tiff", "tiff": "tiff", "bmp": "bmp", "gif": "gif",
            "ppm": "ppm"}.get(extension)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("pictures", nargs="*")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        if args.pictures:
            pictures = {kind_of(p): p for p in args.pictures if kind_of(p)}
        else:
            pictures = make_pictures(scratch)
        versions = subprocess.run(["vips", "--version"], capture_output=True, text=True).stdout.strip()
        turbo = subprocess.run(["djpeg", "-version"], capture_output=True, text=True).stderr.split("(")[0].strip()
        print(f"peers: {versions}; djpeg/cjpeg from {turbo}; {args.runs} runs each, medians")
        print(f"{'job':28} {'imageio s':>9} {'cpu s':>7} {'MiB':>7} | {'peer':14} {'s':>7} {'cpu s':>7} {'MiB':>7}"
              f" | {'time':>5} {'cpu':>5} {'mem':>5}")
        for job, ours, peer, theirs, *own_times in rows_for(pictures, scratch):
            a = median_of(ours, args.runs, bool(own_times))
            b = median_of(theirs, args.runs)
            print(f"{job:28} {a[0]:9.3f} {a[1]:7.3f} {a[2]:7.1f} | {peer:14} {b[0]:7.3f} {b[1]:7.3f} {b[2]:7.1f}"
                  f" | {a[0] / b[0]:5.2f} {a[1] / b[1]:5.2f} {a[2] / b[2]:5.2f}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
