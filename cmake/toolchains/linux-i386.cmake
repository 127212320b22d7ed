# 32-bit x86 Linux on an amd64 Debian host: the host's compilers with -m32, the i386
# multiarch libraries, and DCMTK and libwmf from the folder scripts/setup_i386.sh
# unpacks them into (their development files do not install beside the amd64 ones).
set(IMAGEIO3_I386_ROOT /var/cache/imageio3-i386/root CACHE PATH
    "Folder holding the unpacked i386 DCMTK and libwmf")

set(_imageio3_i386_flags "-m32 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64")
set(CMAKE_C_FLAGS_INIT "${_imageio3_i386_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_imageio3_i386_flags}")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT -m32)
endforeach()

list(APPEND CMAKE_PREFIX_PATH ${IMAGEIO3_I386_ROOT}/usr)
set(DCMTK_DIR ${IMAGEIO3_I386_ROOT}/usr/lib/i386-linux-gnu/cmake/dcmtk CACHE PATH "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${IMAGEIO3_I386_ROOT}/usr/lib/i386-linux-gnu/pkgconfig:/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
