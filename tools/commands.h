// The subcommands of the deco tool. Each returns the exit status:
// 0 success, 1 runtime error, 2 usage error.
#pragma once
#include <string>
#include <vector>

namespace dtool {

struct DecodeOptions {
    std::string input;      // "-": standard input
    std::string output;     // a folder, or with y4mOnly the Y4M file; "-": the Y4M on standard output
    bool y4mOnly = false;
    bool burnOsd = false;
    bool play = false;
    bool strict = false;
};

struct InfoOptions {
    std::string input;
    bool json = false;
    bool strict = false;
};

struct ImportOptions {
    std::string h263;       // "-": standard input
    std::string wav;
    bool pcm = false;
    std::string date;
    std::string title;
    bool hasText = false;
    std::string text;
    int textX = 0, textY = 0;
    int width = 0, height = 0;  // 0: from the H.263 stream
    int rate = 0;               // 0: from the H.263 stream
    std::string output;
    bool strict = false;
};

struct ExportOptions {
    std::vector<std::string> inputs;  // joined in this order
    std::string output;               // .mp4, .mkv, or with at a .png
    std::string from, to;             // overlay times 'YYYY-MM-DD hh:mm:ss'; empty: open
    std::string at;                   // the snapshot's time
    bool burnOsd = false;
    bool subtitles = true;
    int crf = 0;
    std::string preset;
};

int run_decode(const DecodeOptions &options);
int run_info(const InfoOptions &options);
int run_import(const ImportOptions &options);
int run_export(const ExportOptions &options);

}  // namespace dtool
