// Which processor family this file is compiled for, decided in one place.
#pragma once

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#define DECO_ARCH_X86 1
#else
#define DECO_ARCH_X86 0
#endif

// The AVX2 versions are built for x86-64 only.
#if defined(__x86_64__) || defined(_M_X64)
#define DECO_ARCH_X86_64 1
#else
#define DECO_ARCH_X86_64 0
#endif

// The NEON versions are built for 64-bit Arm, where Advanced SIMD is part
// of every processor the system runs on but is still asked for (HWCAP).
#if defined(__aarch64__) || defined(_M_ARM64)
#define DECO_ARCH_AARCH64 1
#else
#define DECO_ARCH_AARCH64 0
#endif

// 64-bit MSVC has no 64-bit multimedia (MMX) intrinsics.
#if DECO_ARCH_X86 && !(defined(_MSC_VER) && !defined(__clang__) && defined(_M_X64))
#define DECO_HAVE_MMX_INTRINSICS 1
#else
#define DECO_HAVE_MMX_INTRINSICS 0
#endif
