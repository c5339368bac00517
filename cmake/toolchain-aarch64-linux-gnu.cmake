# Cross build for 64-bit Arm Linux: clang for the aarch64 target, with the
# C and C++ libraries of Debian's cross packages (Debian's cross g++ cannot
# be installed beside g++-multilib, which the 32-bit build needs); the tests
# run under qemu-user with the cross sysroot.
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(DECO_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${DECO_CROSS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${DECO_CROSS_TRIPLE})
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/usr/${DECO_CROSS_TRIPLE})

set(CMAKE_FIND_ROOT_PATH /usr/${DECO_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
