#include "cleanup_on_signal.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace dtool {

namespace {

// The handler may only touch memory that stays put and call unlink and
// rmdir, so the names live in fixed slots; a slot is published by its flag.
constexpr int kSlots = 32;
constexpr std::size_t kPathBytes = 4096;
enum : std::sig_atomic_t { kFree, kFile, kFolder };
char g_paths[kSlots][kPathBytes];
volatile std::sig_atomic_t g_used[kSlots];

extern "C" void remove_temp_files(int signal) {
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i] == kFile) unlink(g_paths[i]);
    }
    // Nested folders: a pass removes the innermost, so as many passes as slots.
    for (int pass = 0; pass < kSlots; ++pass) {
        for (int i = 0; i < kSlots; ++i) {
            if (g_used[i] == kFolder && rmdir(g_paths[i]) == 0) g_used[i] = kFree;
        }
    }
    _exit(128 + signal);
}

bool register_path(const char *path, std::sig_atomic_t kind) {
    std::size_t length = std::strlen(path);
    if (length >= kPathBytes) return false;
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i] != kFree) continue;
        std::memcpy(g_paths[i], path, length + 1);
        g_used[i] = kind;
        return true;
    }
    return false;
}

void unregister_path(const char *path, std::sig_atomic_t kind) {
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i] == kind && std::strcmp(g_paths[i], path) == 0) {
            g_used[i] = kFree;
            return;
        }
    }
}

}  // namespace

void install_signal_cleanup() {
    struct sigaction action {};
    action.sa_handler = remove_temp_files;
    sigfillset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool register_temp_file(const char *path) { return register_path(path, kFile); }
void unregister_temp_file(const char *path) { unregister_path(path, kFile); }
bool register_made_folder(const char *path) { return register_path(path, kFolder); }
void unregister_made_folder(const char *path) { unregister_path(path, kFolder); }

}  // namespace dtool
