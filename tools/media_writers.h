// Output files of the tool: Y4M video, WAV audio, PNG contact sheet.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output_file.h"

namespace dtool {

std::string y4m_stream_header(int width, int height, int rate);
constexpr const char *kY4mFrameHeader = "FRAME\n";

// A RIFF WAV header for 16-bit mono PCM at 8000 Hz with dataBytes of samples.
// For an output that cannot be rewound, kWavUnknownLength marks the length
// as unknown, as readers of piped WAV expect.
constexpr std::uint32_t kWavUnknownLength = 0xFFFFFFFFu - 36;
std::vector<std::uint8_t> wav_header(std::uint32_t dataBytes);

// Converts a 4:2:0 picture to RGB (BT.601, studio range).
void yuv420_to_rgb(const std::uint8_t *yuv, int width, int height, std::vector<std::uint8_t> &rgb);

bool write_png_rgb(const std::string &path, const std::vector<std::uint8_t> &rgb, int width, int height,
                   std::string &error);

}  // namespace dtool
