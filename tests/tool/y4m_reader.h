// Reading back the Y4M files the tool writes, for the checkers of its tests.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace deco_tool_test {

struct Y4m {
    int width = 0, height = 0;
    std::vector<std::vector<unsigned char>> frames;  // Y, U, V of each picture
};

// False when the file cannot be opened, is no Y4M or names no size.
inline bool read_y4m(const char *path, Y4m &out) {
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    char line[1024];
    if (!std::fgets(line, sizeof line, f) || std::strncmp(line, "YUV4MPEG2 ", 10) != 0) {
        std::fclose(f);
        return false;
    }
    for (char *t = std::strtok(line + 10, " \n"); t; t = std::strtok(nullptr, " \n")) {
        if (t[0] == 'W') out.width = std::atoi(t + 1);
        if (t[0] == 'H') out.height = std::atoi(t + 1);
    }
    const std::size_t size = static_cast<std::size_t>(out.width) * out.height * 3 / 2;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "FRAME", 5) != 0) break;
        std::vector<unsigned char> frame(size);
        if (std::fread(frame.data(), 1, size, f) != size) break;
        out.frames.push_back(std::move(frame));
    }
    std::fclose(f);
    return out.width > 0 && out.height > 0;
}

}  // namespace deco_tool_test
