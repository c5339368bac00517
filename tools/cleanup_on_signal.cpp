#include "cleanup_on_signal.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace dtool {

namespace {

// The handler may only touch memory that stays put and call unlink, so the
// names live in fixed slots; a slot is published by its flag.
constexpr int kSlots = 16;
constexpr std::size_t kPathBytes = 4096;
char g_paths[kSlots][kPathBytes];
volatile std::sig_atomic_t g_used[kSlots];

extern "C" void remove_temp_files(int signal) {
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i]) unlink(g_paths[i]);
    }
    _exit(128 + signal);
}

}  // namespace

void install_signal_cleanup() {
    struct sigaction action {};
    action.sa_handler = remove_temp_files;
    sigfillset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool register_temp_file(const char *path) {
    std::size_t length = std::strlen(path);
    if (length >= kPathBytes) return false;
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i]) continue;
        std::memcpy(g_paths[i], path, length + 1);
        g_used[i] = 1;
        return true;
    }
    return false;
}

void unregister_temp_file(const char *path) {
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i] && std::strcmp(g_paths[i], path) == 0) {
            g_used[i] = 0;
            return;
        }
    }
}

}  // namespace dtool
