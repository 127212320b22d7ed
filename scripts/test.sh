#!/usr/bin/env bash
# Builds everything in both builds (optimised, and AddressSanitizer + UBSan) and
# runs the whole test suite in each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))  # at most 8 jobs
for preset in default asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
