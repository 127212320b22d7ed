#!/bin/sh
# Open + mode-0 Read of a 24-megapixel JPEG through the module against djpeg.
#   bench/jpeg_vs_djpeg.sh [FILE]
# Without FILE, a 9792 x 2448 camera picture is made from the corpus photo
# jpeg/bench/iphone_hdr_YES.jpg set three times side by side (libvips, quality 92).
# BUILD (default build/default), CORPUS and RUNS (default 11) may be set.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build/default}
corpus=${CORPUS:-$here/../../shared/corpus}
picture=${1:-}
if [ -z "$picture" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    source=$corpus/jpeg/bench/iphone_hdr_YES.jpg
    vips arrayjoin "$source $source $source" "$scratch/bench24.jpg[Q=92]" --across 3
    picture=$scratch/bench24.jpg
fi
"$build/bin/jpeg_open_read" --runs "${RUNS:-11}" "$picture"
