// deco play: a live wall of channels in one window, fed and shown as a host
// feeds and shows them.
#pragma once
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace dtool {

struct PlayOptions {
    std::vector<std::string> inputs;
    std::string grid;        // CxR; chosen from the channel count when empty
    int channels = 0;        // 0: one channel per input
    int threads = 0;         // feeding threads; 0: the number of cores, at most 8
    int delay = 2;           // playout delay in pictures
    int slots = 8;           // picture ring slots per channel
    int audio = 0;           // channel whose audio plays first
    bool loop = false;
    bool noWaitForIntra = false;  // show every picture, also those predicted from a damaged one
    double seconds = 0;      // 0: until q or the end of every stream
    std::string screenshot;  // written at the end; the s and S keys number their files after it
};

CLI::App *add_play_command(CLI::App &app, PlayOptions &options);
int run_play(const PlayOptions &options);

}  // namespace dtool
