#!/usr/bin/env bash
# Installs what the 32-bit x86 build (the linux-i386 presets) needs: the i386 multiarch
# packages, and DCMTK's and libwmf's i386 packages, whose development files cannot be
# installed beside the amd64 ones, unpacked under $root instead
# (cmake/toolchains/linux-i386.cmake looks there).
# Idempotent: packages already present and an unpacked root are left alone. Run as root.
set -euo pipefail

root=/var/cache/imageio3-i386/root

host_packages=(g++-multilib)
i386_packages=(
  libjpeg62-turbo-dev libtiff-dev libgif-dev libpng-dev libexif-dev zlib1g-dev libzimg-dev libcairo2-dev
  libopenjp2-7-dev
  libwebp-dev libheif-dev liblcms2-dev
  libgtest-dev libgmock-dev
  # what the unpacked DCMTK and libwmf link against and load
  libxml2-dev libssl-dev libwrap0-dev libfreetype-dev libx11-dev libexpat1-dev
)
unpacked=(libdcmtk-dev libdcmtk17 libwmf-dev libwmf-0.2-7 libwmflite-0.2-7)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${host_packages[@]}"; do installed "$p" || missing+=("$p"); done
for p in "${i386_packages[@]}"; do installed "$p:i386" || missing+=("$p:i386"); done
stamp="$root/.unpacked"
[[ -f "$stamp" && "$(cat "$stamp")" == "${unpacked[*]}" ]] && unpack=0 || unpack=1
((${#missing[@]} || unpack)) || exit 0

if [[ $(id -u) -ne 0 ]]; then
  ((unpack)) && missing+=("$root")
  echo "setup_i386: missing: ${missing[*]} (run this script as root)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get -o DPkg::Lock::Timeout=900 update -qq
if ((${#missing[@]})); then
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi

if ((unpack)); then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  chown _apt "$work" 2>/dev/null || true  # apt fetches as _apt where it can write
  (cd "$work" && apt-get download -qq "${unpacked[@]/%/:i386}")
  for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
  # The .pc files name the system prefix; point them at the unpacked one.
  sed -i -E "s|^(\s*prefix=\"?)/usr|\1$root/usr|" "$work"/root/usr/lib/i386-linux-gnu/pkgconfig/*.pc
  echo "${unpacked[*]}" >"$work/root/.unpacked"
  rm -rf "$root"
  mkdir -p "$(dirname "$root")"
  mv "$work/root" "$root"
fi
apt-get clean
