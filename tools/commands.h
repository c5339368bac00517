// The subcommands of the deco tool. Each returns the exit status:
// 0 success, 1 runtime error, 2 usage error.
#pragma once
#include <string>

namespace dtool {

struct DecodeOptions {
    std::string input;
    std::string outputDir;
    bool burnOsd = false;
    bool play = false;
};

struct InfoOptions {
    std::string input;
    bool json = false;
};

struct ImportOptions {
    std::string h263;
    std::string wav;
    bool pcm = false;
    std::string date;
    std::string title;
    bool hasText = false;
    std::string text;
    int textX = 0, textY = 0;
    int width = 0, height = 0;
    int rate = 0;
    std::string output;
};

int run_decode(const DecodeOptions &options);
int run_info(const InfoOptions &options);
int run_import(const ImportOptions &options);

bool parse_size(const std::string &text, int &width, int &height);
bool parse_int(const std::string &text, int &value);

}  // namespace dtool
