#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, (with --bench) the benchmarks,
# (with --fuzz) the fuzz preset and (with --i386) the 32-bit x86 build need.
# Idempotent: packages already present are left alone. Run as root.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  googletest libgtest-dev libgmock-dev
  libjpeg62-turbo-dev libtiff-dev libgif-dev libpng-dev zlib1g-dev libexif-dev libwmf-dev
  libwebp-dev libheif-dev  # libheif1 brings its HEVC (libde265) and AV1 (dav1d, aom) decoders
  libcairo2-dev  # draws metafiles; its FreeType/fontconfig backend shapes their text
  fonts-urw-base35  # the fonts metafile text is drawn with
  libdcmtk-dev dcmtk
  libopenjp2-7-dev
  libgdcm-tools openjph-tools  # other readers the JPEG 2000 and HTJ2K frames are held against
  libzimg-dev
  liblcms2-dev  # embedded ICC profiles
  libjpeg-turbo-progs
  python3
  dpkg-dev  # dpkg-shlibdeps, for the .deb's dependencies
)
i386=0
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(libvips-tools python3-pil libheif-examples webp) ;;
    --fuzz) packages+=(clang-14 libclang-rt-14-dev python3-pil) ;;
    --i386) i386=1 ;;
    *) echo "setup: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: missing packages: ${missing[*]} (run this script as root)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ((i386)); then
  bash "$(dirname "$0")/setup_i386.sh"
fi
