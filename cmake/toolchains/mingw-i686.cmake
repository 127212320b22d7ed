# 32-bit Windows with mingw-w64. The posix thread model is the one whose libstdc++ has
# std::jthread and std::mutex. Every binary carries its own runtime, so a DLL or an
# executable imports system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(IMAGEIO3_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${IMAGEIO3_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${IMAGEIO3_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${IMAGEIO3_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${IMAGEIO3_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${IMAGEIO3_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# x87 arithmetic would round differently from the 64-bit builds.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static")
endforeach()

# The prefix that scripts/build_windows_deps.sh fills; try_compile projects get it too.
if(NOT IMAGEIO3_WINDEPS_PREFIX AND DEFINED ENV{IMAGEIO3_WINDEPS_PREFIX})
  set(IMAGEIO3_WINDEPS_PREFIX "$ENV{IMAGEIO3_WINDEPS_PREFIX}")
endif()
set(IMAGEIO3_WINDEPS_PREFIX "${IMAGEIO3_WINDEPS_PREFIX}" CACHE PATH
    "Prefix holding the static Windows dependencies")
if(NOT IMAGEIO3_WINDEPS_PREFIX)
  message(FATAL_ERROR "Set IMAGEIO3_WINDEPS_PREFIX to the prefix scripts/build_windows_deps.sh prints")
endif()
# The prefix's .pc files name its real path, which must lie inside the find root.
file(REAL_PATH "${IMAGEIO3_WINDEPS_PREFIX}" windeps_prefix)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES IMAGEIO3_WINDEPS_PREFIX)

# The prefix alone: mingw-w64's own folder holds import libraries (libpthread.dll.a) whose
# full paths would beat -static and import their DLLs. The compiler finds its own libraries.
set(CMAKE_FIND_ROOT_PATH "${windeps_prefix}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Only the prefix's .pc files, with their private libraries, since everything links statically.
set(ENV{PKG_CONFIG_LIBDIR} "${windeps_prefix}/lib/pkgconfig:${windeps_prefix}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments to supply to pkg-config")

find_program(IMAGEIO3_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${IMAGEIO3_WINE}")
