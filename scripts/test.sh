#!/usr/bin/env bash
# Checks the include graph against the layer order, then builds everything in every
# build (optimised and AddressSanitizer + UBSan, each for x86-64 and for 32-bit x86,
# and ThreadSanitizer for x86-64) and runs the whole test suite in each; installs the
# optimised build and packages it (scripts/check_install.sh); last, builds for 32-bit
# Windows, with the dependencies scripts/build_windows_deps.sh builds once, and runs
# its suite under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --i386
python3 scripts/check_layers.py
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))  # at most 8 jobs
timings=()
build_and_test() {
  local started=$SECONDS
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
  timings+=("$1: $((SECONDS - started)) s")
}
for preset in default asan tsan linux-i386 linux-i386-asan; do
  build_and_test "$preset"
done
bash scripts/check_install.sh build/default
started=$SECONDS
bash scripts/build_windows_deps.sh
timings+=("windows dependencies: $((SECONDS - started)) s")
source scripts/wine_env.sh
build_and_test windows
printf 'time per build (configure, build, test):\n'
printf '  %s\n' "${timings[@]}"
