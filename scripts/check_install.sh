#!/usr/bin/env bash
# Installs a build into a scratch prefix, builds the example host against the
# installation twice (find_package and pkg-config) and runs both and the installed
# imageio tool; then builds the .deb and checks its files and declared dependencies.
#   scripts/check_install.sh [BUILD_DIR]     (default build/default, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
picture=samples/harbour.jpg

cmake --install "$build" --prefix "$prefix" >/dev/null

cmake -S examples -B "$scratch/by-cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
  >/dev/null
cmake --build "$scratch/by-cmake" >/dev/null
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046  # the flags are separate words
c++ -std=c++20 -Wall -Wextra -Werror examples/fit_picture.cpp -o "$scratch/fit_picture_pc" \
  -DIMAGEIO3_MODULE_PATH="\"$(pkg-config --variable=module imageio3)\"" $(pkg-config --cflags --libs imageio3)

# 160 x 100 BMP: width and height at bytes 18 and 22 of the file
bmp_size() { od -An -tu4 -j18 -N8 "$1" | awk '{print $1 "x" $2}'; }
for host in "$scratch/by-cmake/fit_picture" "$scratch/fit_picture_pc"; do
  "$host" "$picture" "$scratch/fitted.bmp" 160 100 >/dev/null
  [[ $(bmp_size "$scratch/fitted.bmp") == 160x100 ]] || { # The package's own layout works where it unpacks.
dpkg-deb -x "$deb" "$scratch/root"
"$scratch/root/usr/bin/imageio" convert "$picture" "$scratch/unpacked.bmp" --fit 160x100
[[ $(bmp_size "$scratch/unpacked.bmp") == 160x100 ]] || { echo "check_install: the packaged imageio failed" >&2; exit 1; }
echo "check_install: $host wrote no 160 x 100 BMP" >&2; exit 1; }
  rm "$scratch/fitted.bmp"
done
"$prefix/bin/imageio" convert "$picture" "$scratch/tool.bmp" --fit 160x100
[[ $(bmp_size "$scratch/tool.bmp") == 160x100 ]] || { # The package's own layout works where it unpacks.
dpkg-deb -x "$deb" "$scratch/root"
"$scratch/root/usr/bin/imageio" convert "$picture" "$scratch/unpacked.bmp" --fit 160x100
[[ $(bmp_size "$scratch/unpacked.bmp") == 160x100 ]] || { echo "check_install: the packaged imageio failed" >&2; exit 1; }
echo "check_install: the installed imageio failed" >&2; exit 1; }

config=$PWD/$build/CPackConfig.cmake
if ! (cd "$scratch" && cpack -G DEB --config "$config") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  exit 1
fi
deb=$(find "$scratch" -maxdepth 1 -name '*.deb')
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort > "$scratch/files"
diff -u scripts/deb_files.txt "$scratch/files"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libjpeg62-turbo libtiff6 libgif7 libpng16-16 libexif12 libwmflite-0.2-7 libcairo2 libdcmtk17 libzimg2 \
               fonts-urw-base35 libstdc++6; do
  [[ $depends == *"$package"* ]] || { # The package's own layout works where it unpacks.
dpkg-deb -x "$deb" "$scratch/root"
"$scratch/root/usr/bin/imageio" convert "$picture" "$scratch/unpacked.bmp" --fit 160x100
[[ $(bmp_size "$scratch/unpacked.bmp") == 160x100 ]] || { echo "check_install: the packaged imageio failed" >&2; exit 1; }
echo "check_install: $deb does not depend on $package: $depends" >&2; exit 1; }
done
# The package's own layout works where it unpacks.
dpkg-deb -x "$deb" "$scratch/root"
"$scratch/root/usr/bin/imageio" convert "$picture" "$scratch/unpacked.bmp" --fit 160x100
[[ $(bmp_size "$scratch/unpacked.bmp") == 160x100 ]] || { echo "check_install: the packaged imageio failed" >&2; exit 1; }
echo "check_install: installed, example host built both ways and run, $(basename "$deb") checked"
