#!/usr/bin/env bash
# Builds the static 32-bit Windows libraries the windows preset links, from Debian's
# source packages, into a prefix outside the repository. The prefix is named by the
# hash of this script and of the toolchain, so a second run finds it and builds
# nothing. Installs what it needs with apt (as root). The last line printed is the
# prefix; <cache>/current links to it.
set -Eeuo pipefail
shopt -s inherit_errexit nullglob
trap 'echo "build_windows_deps: \"$BASH_COMMAND\" failed at line $LINENO" >&2' ERR

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
toolchain=$repo/cmake/toolchains/mingw-i686.cmake
cache=${IMAGEIO3_WINDEPS_CACHE:-/var/cache/imageio3-windeps}
key=$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -c1-16)
prefix=$cache/$key
work=$cache/work-$key
host=i686-w64-mingw32
jobs=${IMAGEIO3_JOBS:-$(( $(nproc) < 12 ? $(nproc) : 12 ))}
arch_flags="-msse2 -mfpmath=sse"
cflags="-O2 $arch_flags"

packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
  nasm autopoint autoconf automake libtool make cmake ninja-build meson pkg-config dpkg-dev
  wine wine32:i386
)
sources=(
  zlib libjpeg-turbo libpng1.6 giflib libexif
  xz-utils libzstd libwebp libdeflate jbigkit lerc tiff
  zimg dcmtk googletest lcms2 openjpeg2 libde265 dav1d x265 aom libheif
)

# Autoconf projects get the same compilers and flags as the toolchain gives CMake.
autotools_vars=(
  CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
  "CFLAGS=$cflags" "CXXFLAGS=$cflags"
  "CPPFLAGS=-I$prefix/include" "LDFLAGS=-L$prefix/lib -static"
  "PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig"
)

say() { echo "build_windows_deps: $*"; }

require_root() {
  if [[ $(id -u) -ne 0 ]]; then
    say "$1 (run this script as root)" >&2
    exit 1
  fi
}

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  require_root "missing packages: ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  apt-get clean
}

# A deb-src twin of each deb entry but the security one, whose sources the mirror does not
# serve; nothing is added if some deb-src entry exists already.
add_source_entries() {
  apt-get indextargets --format '$(IDENTIFIER)' | grep -qx Sources && return 0
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" } !/-security/ { sub(/Types: deb\n/, "Types: deb-src\n"); print }' \
      /etc/apt/sources.list.d/debian.sources >/etc/apt/sources.list.d/imageio3-deb-src.sources
  else
    sed -n '/-security/d; s/^deb /deb-src /p' /etc/apt/sources.list \
      >/etc/apt/sources.list.d/imageio3-deb-src.list
  fi
}

fetch_sources() {
  add_source_entries
  apt-get update -qq
  mkdir -p "$work/src"
  (cd "$work/src" && apt-get source -qq --only-source "${sources[@]}")
  apt-get clean
}

# Changes into the unpacked tree of source package $1.
enter() {
  local dirs=("$work/src/$1"-*/)
  ((${#dirs[@]} == 1)) || { say "no single source tree for $1: ${dirs[*]}" >&2; return 1; }
  cd "${dirs[0]}"
}

cmake_install() {  # in the source tree: cmake_install NAME [CMAKE ARGS...]
  local build=$work/build/$1
  shift
  cmake -S . -B "$build" -G Ninja --toolchain "$toolchain" \
    -DIMAGEIO3_WINDEPS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

# Fails unless the installed .pc file $1 names each further argument: a dependency that
# was not found would otherwise only be left out.
expect_in_pc() {
  local pc=$prefix/lib/pkgconfig/$1 word
  shift
  for word; do
    grep -qw -- "$word" "$pc" || { say "$pc lacks $word" >&2; return 1; }
  done
}

configure_install() {  # in the source tree: configure_install [CONFIGURE ARGS...]
  ./configure --host=$host --prefix="$prefix" --enable-static --disable-shared \
    "${autotools_vars[@]}" "$@"
  make -j "$jobs"
  make install
}

build_zlib() {
  enter zlib
  # zlib's configure refuses MinGW; as a generic system it builds the plain static library.
  env "${autotools_vars[@]}" uname=GNU ./configure --static --prefix="$prefix"
  make -j "$jobs" libz.a
  make install
}

build_libjpeg_turbo() {
  enter libjpeg-turbo
  cmake_install libjpeg-turbo \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DWITH_TURBOJPEG=OFF
}

build_libpng() {
  enter libpng1.6
  configure_install
}

build_giflib() {
  enter giflib
  make -j "$jobs" CC=$host-gcc-posix AR=$host-ar "CFLAGS=$cflags -std=gnu99" libgif.a
  install -D -m644 libgif.a "$prefix/lib/libgif.a"
  install -D -m644 gif_lib.h "$prefix/include/gif_lib.h"
}

build_libexif() {
  enter libexif
  autoreconf -fi
  configure_install --disable-docs --disable-nls
}

build_xz_utils() {
  enter xz-utils
  configure_install --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo \
    --disable-lzma-links --disable-scripts --disable-doc --disable-nls
}

build_libzstd() {
  enter libzstd
  cd build/cmake
  cmake_install libzstd \
    -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF \
    -DZSTD_BUILD_TESTS=OFF -DZSTD_LEGACY_SUPPORT=ON
}

build_libwebp() {
  enter libwebp
  cmake_install libwebp \
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF \
    -DWEBP_BUILD_LIBWEBPMUX=ON
}

build_libdeflate() {
  enter libdeflate
  # Its Makefile names a MinGW static library libdeflatestatic.lib, which -ldeflate misses.
  make -j "$jobs" CC=$host-gcc-posix AR=$host-ar "CFLAGS=$cflags" DISABLE_SHARED=1 \
    STATIC_LIB_SUFFIX=.a PREFIX="$prefix" install
}

build_jbigkit() {
  enter jbigkit
  cd libjbig
  $host-gcc-posix $cflags -c jbig.c jbig_ar.c
  $host-ar rcs libjbig.a jbig.o jbig_ar.o
  install -D -m644 libjbig.a "$prefix/lib/libjbig.a"
  install -m644 jbig.h jbig_ar.h "$prefix/include/"
}

build_lerc() {
  enter lerc
  cmake_install lerc
}

build_tiff() {
  enter tiff
  cmake_install tiff \
    -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=ON \
    -Dzlib=ON -Djpeg=ON -Djbig=ON -Dlzma=ON -Dzstd=ON -Dwebp=ON -Dlibdeflate=ON -Dlerc=ON
  expect_in_pc libtiff-4.pc zlib libjpeg liblzma libzstd libwebp -ldeflate -ljbig -lLerc
}

build_zimg() {
  enter zimg
  autoreconf -fi
  configure_install --disable-testapp --disable-example --disable-unit-test
}

build_dcmtk() {
  # Its configure runs test programs under Wine, in our Wine prefix. Being static, they
  # need no folder of runtime DLLs, which it otherwise insists on finding.
  enter dcmtk
  CXXFLAGS=-DENABLE_DCMJPLS_INTERLEAVE_NONE cmake_install dcmtk \
    "-DDCMTK_MODULES=ofstd;oflog;dcmdata;dcmimgle;dcmimage;dcmjpeg;dcmjpls" \
    -DBUILD_APPS=OFF -DDCMTK_ENABLE_STL=ON -DCMAKE_CXX_STANDARD=17 \
    -DDCMTK_ENABLE_PRIVATE_TAGS=ON -DDCMTK_DEFAULT_DICT=builtin \
    -DDCMTK_WITH_ZLIB=ON -DDCMTK_WITH_TIFF=OFF -DDCMTK_WITH_PNG=OFF -DDCMTK_WITH_XML=OFF \
    -DDCMTK_WITH_OPENSSL=OFF -DDCMTK_WITH_SNDFILE=OFF -DDCMTK_WITH_ICONV=OFF \
    -DDCMTK_WITH_ICU=OFF -DDCMTK_WITH_WRAP=OFF -DDCMTK_WITH_OPENJPEG=OFF \
    -DDCMTK_WITH_DOXYGEN=OFF -DDCMTK_ENABLE_MANPAGES=OFF -DCMAKE_INSTALL_DATADIC=share/dcmtk \
    -DDCMTK_WINEPREFIX="$WINEPREFIX" -DWINE_CPP_RUNTIME='Z:\'
}

build_googletest() {
  enter googletest
  cmake_install googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_lcms2() {
  enter lcms2
  configure_install --without-jpeg --without-tiff
}

build_openjpeg2() {
  enter openjpeg2
  cmake_install openjpeg2 \
    -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF -DBUILD_THIRDPARTY=OFF
  # Its header declares every function dllimport unless told the library is static.
  sed -i 's/^Cflags: .*/& -DOPJ_STATIC/' "$prefix"/lib/pkgconfig/libopenjp2.pc
}

build_libde265() {
  enter libde265
  # Its configure, unlike its CMake build, writes the version into libde265.pc.
  configure_install --disable-dec265 --disable-sherlock265
}

build_dav1d() {
  local cross=$work/build/meson-cross.ini
  mkdir -p "$work/build"
  cat >"$cross" <<EOF
[binaries]
c = '$host-gcc-posix'
cpp = '$host-g++-posix'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
pkg-config = 'pkg-config'
exe_wrapper = 'wine'

[built-in options]
c_args = [$(printf "'%s', " $arch_flags)]
c_link_args = ['-static']

[host_machine]
system = 'windows'
cpu_family = 'x86'
cpu = 'i686'
endian = 'little'
EOF
  enter dav1d
  meson setup "$work/build/dav1d" . --cross-file "$cross" \
    --prefix="$prefix" --libdir=lib --buildtype=release --default-library=static \
    -Denable_tools=false -Denable_tests=false -Denable_examples=false
  ninja -C "$work/build/dav1d" -j "$jobs" install
}

# The encoders serve the tests, which make their HEIF and AVIF pictures; plain C
# without the assembly is fast enough for those.
build_x265() {
  enter x265
  cd source
  cmake_install x265 -DENABLE_SHARED=OFF -DENABLE_CLI=OFF -DENABLE_ASSEMBLY=OFF
}

build_aom() {
  enter aom
  cmake_install aom -DENABLE_TESTS=0 -DENABLE_EXAMPLES=0 -DENABLE_TOOLS=0 -DENABLE_DOCS=0 \
    -DCONFIG_AV1_DECODER=0 -DAOM_TARGET_CPU=generic
}

build_libheif() {
  enter libheif
  cmake_install libheif \
    -DWITH_LIBDE265=ON -DWITH_DAV1D=ON -DWITH_AOM_DECODER=OFF -DWITH_AOM_ENCODER=ON \
    -DWITH_X265=ON -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF -DWITH_EXAMPLES=OFF \
    -DWITH_GDK_PIXBUF=OFF -DENABLE_PLUGIN_LOADING=OFF -DBUILD_TESTING=OFF \
    -DWITH_DEFLATE_HEADER_COMPRESSION=ON
  expect_in_pc libheif.pc libde265 dav1d x265 aom
}

# step FUNCTION: runs FUNCTION with its output in a log, which is shown if it fails.
step() {
  local name=$1 start=$SECONDS status=0
  set +e
  (set -e; "$name") >"$work/$name.log" 2>&1
  status=$?
  set -e
  if ((status)); then
    tail -n 60 "$work/$name.log" >&2
    say "$name failed; its log: $work/$name.log" >&2
    exit 1
  fi
  say "$name: $((SECONDS - start)) s"
}

# DCMTK's configure runs its many test programs one at a time, so the rest builds meanwhile.
build_all() {
  local lib dcmtk others status=0
  step build_zlib
  step build_dcmtk &
  dcmtk=$!
  (
    for lib in libjpeg_turbo libpng giflib libexif xz_utils libzstd libwebp libdeflate jbigkit \
               lerc tiff zimg googletest lcms2 openjpeg2 libde265 dav1d x265 aom libheif; do
      step "build_$lib"
    done
  ) &
  others=$!
  wait "$others" || status=1
  wait "$dcmtk" || status=1
  return "$status"
}

main() {
  local start=$SECONDS
  install_packages
  if [[ ! -f $prefix/.complete ]]; then
    require_root "the prefix $prefix is not built"
    mkdir -p "$cache"
    exec 9>"$cache/lock"
    flock 9
    if [[ ! -f $prefix/.complete ]]; then
      rm -rf "$prefix" "$cache"/work-*
      mkdir -p "$work"
      step fetch_sources
      source "$repo/scripts/wine_env.sh"
      build_all
      touch "$prefix/.complete"
      rm -rf "$work"
    fi
  fi
  [[ -w $cache ]] && ln -sfn "$key" "$cache/current"
  say "prefix ready after $((SECONDS - start)) s"
  echo "$prefix"
}

main "$@"
