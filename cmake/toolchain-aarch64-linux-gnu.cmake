# Cross build for 64-bit Arm Linux with Debian's cross compiler; the tests
# run under qemu-user with the cross sysroot.
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(DECO_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${DECO_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${DECO_CROSS_PREFIX}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/usr/${DECO_CROSS_PREFIX})

set(CMAKE_FIND_ROOT_PATH /usr/${DECO_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
