# What both MinGW-w64 toolchain files share, once they have set
# DECO_MINGW_PREFIX: Debian's posix-thread compilers (their runtime, libgcc,
# libstdc++ and winpthread, is linked statically) and the target's own root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${DECO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DECO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DECO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DECO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
