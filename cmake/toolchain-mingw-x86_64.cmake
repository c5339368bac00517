# Cross build of the 64-bit Windows DLL with Debian's MinGW-w64 compilers.
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake
# As for the 32-bit DLL: the posix thread model, its runtime linked statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DECO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DECO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DECO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DECO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DECO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
