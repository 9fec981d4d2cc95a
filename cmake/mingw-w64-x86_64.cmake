# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH=<windows qt and libraries> ...
# scripts/windows/build passes it with the prefixes it built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELMORA_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VELMORA_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELMORA_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot and from the prefixes given in
# CMAKE_FIND_ROOT_PATH (the built Qt and C libraries); programs (moc, rcc, uic, qsb) from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLE})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the .pc files of those prefixes only, never the host's (also when a build runs
# CMake again by itself).
set(_velmora_pc_dirs)
foreach(_root IN LISTS CMAKE_FIND_ROOT_PATH)
  list(APPEND _velmora_pc_dirs ${_root}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" _velmora_pc_dirs "${_velmora_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_velmora_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
