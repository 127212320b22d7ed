#!/usr/bin/env bash
# Builds everything in both builds (optimised, and AddressSanitizer + UBSan) and
# runs the whole test suite in each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
for preset in default asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
