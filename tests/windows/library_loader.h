// Loads the shared library by path and looks names up in it, as a host
// does: LoadLibrary/GetProcAddress on Windows, dlopen/dlsym elsewhere.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace deco_test {

#if defined(_WIN32)
using LibraryHandle = HMODULE;
inline LibraryHandle load_library(const char *path) { return LoadLibraryA(path); }
inline void *find_symbol(LibraryHandle library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(library, name));
}
inline void unload_library(LibraryHandle library) { FreeLibrary(library); }
#else
using LibraryHandle = void *;
inline LibraryHandle load_library(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
inline void *find_symbol(LibraryHandle library, const char *name) { return dlsym(library, name); }
inline void unload_library(LibraryHandle library) { dlclose(library); }
#endif

}  // namespace deco_test
