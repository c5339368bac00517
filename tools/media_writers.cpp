/*
 * Builds the stream headers for Y4M and WAV in memory, converts 4:2:0 pictures to packed RGB, and
 * encodes such an RGB buffer as a PNG file. The header builders and the converter touch no file.
 * write_png_rgb takes the layout yuv420_to_rgb produces, three bytes a pixel without row padding,
 * and carries its OutputFile from output_open to either output_commit or output_discard.
 */
#include "media_writers.h"
#include "format/unit_format.h"

#include <algorithm>
#include <png.h>

namespace dtool {

// A rate of zero or less becomes 25, so the header always states a positive frame rate.
std::string y4m_stream_header(int width, int height, int rate) {
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
           std::to_string(rate > 0 ? rate : 25) + ":1 Ip A1:1 C420jpeg\n";
}

std::vector<std::uint8_t> wav_header(std::uint32_t dataBytes) {
    std::vector<std::uint8_t> h;
    h.reserve(44);
    auto tag = [&](const char *s) {
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(s[i]));
    };
    auto le = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    tag("RIFF");
    // The RIFF size counts 4 bytes of WAVE, 24 of the fmt chunk and 8 of the data chunk's header
    // besides the samples. With kWavUnknownLength the sum is exactly 0xFFFFFFFF and does not wrap.
    le(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    le(16, 4);
    le(1, 2);          // PCM
    le(1, 2);          // mono
    le(deco::kAudioSampleRate, 4);
    le(16000, 4);      // bytes per second
    le(2, 2);
    le(16, 2);
    tag("data");
    le(dataBytes, 4);
    return h;
}

void yuv420_to_rgb(const std::uint8_t *yuv, int width, int height, std::vector<std::uint8_t> &rgb) {
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    int cw = width / 2, ch = height / 2;
    const std::uint8_t *u = yuv + static_cast<std::size_t>(width) * height;
    const std::uint8_t *v = u + static_cast<std::size_t>(cw) * ch;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The chroma sides are rounded down: at width 5, cw is 2 and column 4 would ask for cx
            // = 2, so min holds it at 1.
            int cx = std::min(x / 2, cw - 1), cy = std::min(y / 2, ch - 1);
            // Fixed point with 8 fraction bits, 128 added to round: grey luma 16 gives 0, and 235
            // gives (298 * 219 + 128) >> 8 = 255.
            int c = 298 * (yuv[y * width + x] - 16);
            int d = cw > 0 && ch > 0 ? u[cy * cw + cx] - 128 : 0;
            int e = cw > 0 && ch > 0 ? v[cy * cw + cx] - 128 : 0;
            std::uint8_t *p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(std::clamp((c + 409 * e + 128) >> 8, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp((c - 100 * d - 208 * e + 128) >> 8, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp((c + 516 * d + 128) >> 8, 0, 255));
        }
    }
}

bool write_png_rgb(const std::string &path, const std::vector<std::uint8_t> &rgb, int width, int height,
                   std::string &error) {
    OutputFile out;
    if (!output_open(out, path, error)) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        output_discard(out);
        error = "out of memory";
        return false;
    }
    // libpng reports a failure by jumping back here, so this must stand before the first call that
    // writes. png and info do not change after it, so the cleanup can rely on them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        output_discard(out);
        error = "PNG encoding failed";
        return false;
    }
    png_init_io(png, out.file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, &rgb[static_cast<std::size_t>(y) * width * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return output_commit(out, error);
}

}  // namespace dtool
