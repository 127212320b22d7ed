#!/bin/bash
# Runs fuzz targets of the fuzz build one after the other, each for SECONDS.
#   fuzz/run_fuzzers.sh [-t SECONDS] [-k] [TARGET...]   (default: 300 s, every target)
# -k keeps going past crashes, timeouts and out-of-memory inputs (libFuzzer's fork
# mode), so that a known fault does not end the run.
# Each target keeps its growing corpus in build/fuzz/corpus/<target>/ and its
# crashes, timeouts and leaks in build/fuzz/artifacts/<target>/; it starts from
# the generated seeds and, for the codec and DICOM targets, reads the shared corpus
# of its formats as further seeds (never written to).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
shared=${IMAGEIO3_SHARED_DIR:-$root/../shared}
seconds=300
mode=()
while [[ ${1:-} == -* ]]; do
    case $1 in
        -t) seconds=$2; shift 2 ;;
        -k) mode=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1); shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    targets=(fuzz_codec_bmp fuzz_codec_gif fuzz_codec_jpeg fuzz_codec_tiff fuzz_codec_ico fuzz_codec_wmf
             fuzz_codec_png fuzz_codec_webp fuzz_codec_heif fuzz_codec_avif fuzz_codec_auto fuzz_document fuzz_exif fuzz_raw_qkf fuzz_raw_tem fuzz_dib
             fuzz_dicom fuzz_dicom_j2k)
fi

formats_of() {
    case $1 in
        fuzz_codec_auto) echo bmp gif jpeg tiff ico wmf png webp heif avif ;;
        fuzz_codec_*) echo "${1#fuzz_codec_}" ;;
        fuzz_exif) echo jpeg ;;
        fuzz_dicom) echo dicom ;;
    esac
}

# The seeds are made again whenever their script has changed.
if [[ ! -d $build/seeds || $root/fuzz/make_seeds.py -nt $build/seeds ]]; then
    rm -rf "$build/seeds"
    "$root/fuzz/make_seeds.py" "$build/seeds" > /dev/null
fi
for target in "${targets[@]}"; do
    binary=$build/bin/$target
    [[ -x $binary ]] || { echo "no $binary: cmake --preset fuzz && cmake --build --preset fuzz" >&2; exit 2; }
    mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
    seeds=()
    [[ -d $build/seeds/$target ]] && seeds+=("$build/seeds/$target")
    for format in $(formats_of "$target"); do
        [[ -d $shared/corpus/$format ]] && seeds+=("$shared/corpus/$format")
    done
    dictionary=()
    [[ -f $root/fuzz/dictionaries/$target.dict ]] && dictionary=(-dict="$root/fuzz/dictionaries/$target.dict")
    echo "== $target: $seconds s"
    "$binary" "$build/corpus/$target" "${seeds[@]}" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=3072 -max_len=65536 -print_final_stats=1 "${mode[@]}" "${dictionary[@]}" \
        -artifact_prefix="$build/artifacts/$target/" 2> "$build/artifacts/$target/log.txt" || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$build/artifacts/$target/log.txt" ||
        grep -E '^#[0-9]+: cov' "$build/artifacts/$target/log.txt" | tail -n 1 || true
    ls "$build/artifacts/$target" | grep -v '^log.txt$' || true
done
