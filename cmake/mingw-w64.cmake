# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (GCC, posix threads). The libraries
# built for it by scripts/build-windows live under HALVORIX_WINDOWS_PREFIX; the programs are linked
# statically, so that the .exe needs nothing but what Windows has. Tests run through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix)
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix)

# CMake reads this file more than once, at times without the cache: the environment carries it.
if(HALVORIX_WINDOWS_PREFIX)
  set(ENV{HALVORIX_WINDOWS_PREFIX} ${HALVORIX_WINDOWS_PREFIX})
else()
  set(HALVORIX_WINDOWS_PREFIX $ENV{HALVORIX_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${HALVORIX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_LIBRARY /usr/${triple}/lib/libz.a CACHE FILEPATH "zlib, linked statically")
if(HALVORIX_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${HALVORIX_WINDOWS_PREFIX}/lib/pkgconfig)
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
