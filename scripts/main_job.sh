#!/usr/bin/env bash
# The main job: builds the optimised preset and runs the reference host on every
# picture in samples/ and on the samples folder itself, lays the samples out as a
# contact sheet, then writes each picture fitted and filled into 240 x 160 as JPEG
# files in build/default/samples-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))  # at most 8 jobs
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"

pictures=()
for file in samples/*; do
  case "$file" in
    *.py | *.md) ;;
    *) [[ -f "$file" ]] && pictures+=("$file") ;;
  esac
done
build/default/bin/imageio info "${pictures[@]}" samples

out=build/default/samples-out
mkdir -p "$out"
build/default/bin/imageio sheet samples -o "$out/sheet.jpg" --cell 160x120 --cols 5 --quality 85 && echo "$out/sheet.jpg"
status=0
for file in "${pictures[@]}"; do
  name=$(basename "$file")
  name=${name//./-}
  for mode in fit fill; do
    if build/default/bin/imageio convert "$file" "$out/$name-$mode.jpg" "--$mode" 240x160; then
      echo "$out/$name-$mode.jpg"
    else
      status=1
    fi
  done
done
exit "$status"
