#!/usr/bin/env bash
# The main job: builds the optimised preset and runs the reference host on every
# picture in samples/ and on the samples folder itself.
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
