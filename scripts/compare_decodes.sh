#!/usr/bin/env bash
# Decodes the corpus with the 64-bit Linux build (build/default) and the Windows
# build under Wine (build/windows) and compares the pixels of every file both
# decode: identical RGBA, except WMF, which our cairo device and GDI draw each
# their own way and which the corpus compares by eye (the PNGs are left in the
# folder).
# Usage: scripts/compare_decodes.sh [FOLDER]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$(mktemp -d)}
"$repo/build/default/bin/dump_decodes" "$out/linux"
source "$repo/scripts/wine_env.sh"
wine "$repo/build/windows/bin/dump_decodes.exe" "$out/windows" </dev/null
python3 - "$out" <<'PY'
import pathlib, sys
out = pathlib.Path(sys.argv[1])
def index(side):
    rows = {}
    for line in (out / side / "index.tsv").read_text().splitlines():
        path, width, height, bits, name = line.split("\t")
        rows[path] = (int(width), int(height), int(bits), name)
    return rows
linux, windows = index("linux"), index("windows")
both = sorted(set(linux) & set(windows))
differ, metafiles = [], []
for path in both:
    if path.startswith("corpus/wmf/"):
        metafiles.append(path)
        continue
    a, b = linux[path], windows[path]
    same = a[:3] == b[:3] and (out / "linux" / (a[3] + ".rgba")).read_bytes() == (out / "windows" / (b[3] + ".rgba")).read_bytes()
    if not same:
        differ.append(path)
print(f"decoded by Linux {len(linux)}, by Windows {len(windows)}, by both {len(both)}")
for side, only in (("Linux", set(linux) - set(windows)), ("Windows", set(windows) - set(linux))):
    for path in sorted(only):
        print(f"  only {side}: {path}")
print(f"identical pixels: {len(both) - len(metafiles) - len(differ)} of {len(both) - len(metafiles)} (WMF aside)")
for path in differ:
    print(f"  differs: {path}  linux {linux[path][:3]}  windows {windows[path][:3]}")
for path in metafiles:
    print(f"  wmf: {path}  linux {linux[path][0]}x{linux[path][1]}  windows {windows[path][0]}x{windows[path][1]}")
print(f"renders in {out}")
sys.exit(1 if differ or set(linux) != set(windows) else 0)
PY
