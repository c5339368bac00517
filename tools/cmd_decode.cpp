// Decoding as a host does. Whether a unit's picture was delivered is told by
// the picture ring: the channel has at least two slots, and the library moves
// ringWrite exactly when a finished picture is copied into the ring, so a
// moved ringWrite means "delivered" and the slot it left holds the picture.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deco/deco.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "commands.h"
#include "font.h"
#include "media_writers.h"
#include "stream_file.h"
#include "unit_reader.h"

namespace dtool {

namespace {

constexpr int kSheetPictures = 16;
constexpr int kSheetColumns = 4;

int fail(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco decode: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

std::string base_name(const std::string &path) {
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string date_text(const DecoPlayer &p) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.osdYear, p.osdMonth, p.osdDay, p.osdHour,
                  p.osdMinute, p.osdSecond);
    return text;
}

std::string bounded(const char *text, std::size_t capacity) { return std::string(text, strnlen(text, capacity)); }

// Draws the overlay into the luma plane as a host would from the record.
void draw_overlay(std::uint8_t *picture, const DecoPlayer &p) {
    int scale = p.width / 352 > 0 ? p.width / 352 : 1;
    if (p.dateShown) draw_text_luma(picture, p.width, p.height, p.dateX, p.dateY, scale, date_text(p));
    if (p.titleShown) {
        draw_text_luma(picture, p.width, p.height, p.titleX, p.titleY, scale, bounded(p.title, sizeof p.title));
    }
    if (p.text[0]) draw_text_luma(picture, p.width, p.height, p.textX, p.textY, scale, bounded(p.text, sizeof p.text));
}

nlohmann::json unit_record(std::size_t index, std::size_t bytes, bool pictureStart, bool delivered,
                           const DecoPlayer &p) {
    nlohmann::json j;
    j["unit"] = index;
    j["bytes"] = bytes;
    j["pictureStart"] = pictureStart;
    j["delivered"] = delivered;
    // Without a picture start the library keeps the header of the unit before.
    if (pictureStart) {
        j["headerValue22"] = p.headerValue22;
        j["headerValue16"] = p.headerValue16;
        j["pictureType"] = p.pictureType == 0 ? "intra" : p.pictureType == 1 ? "inter" : "invalid";
        j["quantiser"] = p.quantiser;
        j["weightMode"] = p.weightMode;
    }
    if (delivered) {
        j["audioKind"] = p.audioKind == 1 ? "adpcm" : "pcm";
        j["audioFrames"] = p.audioFrameCount;
    } else {
        j["audioKind"] = nullptr;
        j["audioFrames"] = 0;
    }
    j["date"] = date_text(p);
    j["dateShown"] = p.dateShown != 0;
    j["dateX"] = p.dateX;
    j["dateY"] = p.dateY;
    j["title"] = bounded(p.title, sizeof p.title);
    j["titleShown"] = p.titleShown != 0;
    j["titleX"] = p.titleX;
    j["titleY"] = p.titleY;
    j["text"] = bounded(p.text, sizeof p.text);
    j["textX"] = p.textX;
    j["textY"] = p.textY;
    j["dateChanged"] = p.dateChanged != 0;
    j["titleChanged"] = p.titleChanged != 0;
    return j;
}

struct Sheet {
    int every = 1;
    int scale = 1;           // thumbnails are the picture divided by this
    int thumbW = 0, thumbH = 0;
    std::vector<std::vector<std::uint8_t>> thumbs;  // RGB
};

void add_thumbnail(Sheet &sheet, const std::vector<std::uint8_t> &picture, int width, int height) {
    std::vector<std::uint8_t> rgb;
    yuv420_to_rgb(picture.data(), width, height, rgb);
    std::vector<std::uint8_t> thumb(static_cast<std::size_t>(sheet.thumbW) * sheet.thumbH * 3);
    for (int y = 0; y < sheet.thumbH; ++y) {
        for (int x = 0; x < sheet.thumbW; ++x) {
            std::memcpy(&thumb[(static_cast<std::size_t>(y) * sheet.thumbW + x) * 3],
                        &rgb[(static_cast<std::size_t>(y) * sheet.scale * width + x * sheet.scale) * 3], 3);
        }
    }
    sheet.thumbs.push_back(std::move(thumb));
}

bool write_sheet(const Sheet &sheet, const std::string &path, std::string &error) {
    int count = static_cast<int>(sheet.thumbs.size());
    int columns = count < kSheetColumns ? (count > 0 ? count : 1) : kSheetColumns;
    int rows = count > 0 ? (count + columns - 1) / columns : 1;
    int gap = 4;
    int width = columns * (sheet.thumbW + gap) + gap;
    int height = rows * (sheet.thumbH + gap) + gap;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 32);
    for (int i = 0; i < count; ++i) {
        int ox = gap + (i % columns) * (sheet.thumbW + gap);
        int oy = gap + (i / columns) * (sheet.thumbH + gap);
        for (int y = 0; y < sheet.thumbH; ++y) {
            std::memcpy(&rgb[(static_cast<std::size_t>(oy + y) * width + ox) * 3],
                        &sheet.thumbs[static_cast<std::size_t>(i)][static_cast<std::size_t>(y) * sheet.thumbW * 3],
                        static_cast<std::size_t>(sheet.thumbW) * 3);
        }
    }
    return write_png_rgb(path, rgb, width, height, error);
}

void show_progress(std::size_t done, std::size_t total) {
    int width = 40;
    int filled = total ? static_cast<int>(done * width / total) : width;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), done, total);
    if (done == total) std::fputc('\n', stderr);
}

}  // namespace

int run_decode(const DecodeOptions &o) {
    std::vector<std::uint8_t> image;
    std::string error;
    if (!read_file_bytes(o.input, image, error)) return fail(o.input, error);
    StreamFile stream;
    if (!parse_stream_file(image, stream, error)) return fail(o.input, error);
    image.clear();
    int width = static_cast<int>(stream.width), height = static_cast<int>(stream.height);
    int rate = static_cast<int>(stream.frameRate);

    if (mkdir(o.outputDir.c_str(), 0777) != 0 && errno != EEXIST) return fail(o.outputDir, std::strerror(errno));
    std::string stem = o.outputDir + "/" + base_name(o.input);

    if (Deco_Init() != 0) return fail(o.input, "the library cannot start");
    int bufNum = o.play ? 8 : 2;
    int channel = Deco_CreatePlayer(width, height, rate, bufNum, o.play ? 2 : 0);
    if (channel < 0) {
        Deco_Clear();
        return fail(o.input, "picture size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " or rate " + std::to_string(rate) + " is refused by the library");
    }
    DecoPlayer *player = Deco_GetParam(channel);
    if (o.play) Deco_PlayAudio(channel);

    OutputFile y4m, wav, jsonl;
    auto abandon = [&](const std::string &file, const std::string &message) {
        output_discard(y4m);
        output_discard(wav);
        output_discard(jsonl);
        Deco_DeletePlayer(channel);
        Deco_Clear();
        return fail(file, message);
    };
    if (!output_open(y4m, stem + ".y4m", error)) return abandon(stem + ".y4m", error);
    if (!output_open(wav, stem + ".wav", error)) return abandon(stem + ".wav", error);
    if (!output_open(jsonl, stem + ".osd.jsonl", error)) return abandon(stem + ".osd.jsonl", error);
    std::string header = y4m_stream_header(width, height, rate);
    std::vector<std::uint8_t> placeholder = wav_header(0);
    bool written = output_write(y4m, header.data(), header.size()) &&
                   output_write(wav, placeholder.data(), placeholder.size());

    const std::size_t pictureBytes = static_cast<std::size_t>(width) * height * 3 / 2;
    Sheet sheet;
    sheet.every = static_cast<int>((stream.units.size() + kSheetPictures - 1) / kSheetPictures);
    if (sheet.every < 1) sheet.every = 1;
    sheet.scale = (width + 351) / 352;
    sheet.thumbW = width / sheet.scale;
    sheet.thumbH = height / sheet.scale;

    bool progress = isatty(2) != 0;
    std::uint32_t audioBytes = 0;
    std::size_t pictures = 0;
    std::vector<std::uint8_t> picture(pictureBytes);
    auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < stream.units.size() && written; ++i) {
        const std::vector<std::uint8_t> &unit = stream.units[i];
        if (o.play && rate > 0) std::this_thread::sleep_until(started + std::chrono::microseconds(1000000LL * static_cast<long long>(i) / rate));
        int before = player->ringWrite;
        if (Deco_PutStreamData(channel, unit.data(), static_cast<int32_t>(unit.size())) != 0) {
            return abandon(o.input, "unit " + std::to_string(i) + " is refused by the library");
        }
        bool delivered = player->ringWrite != before;
        if (delivered) {
            std::memcpy(picture.data(), player->ringMemory + static_cast<std::size_t>(before) * pictureBytes, pictureBytes);
            int frames = player->audioFrameCount;
            written = written && output_write(wav, player->currentStore.pcm, static_cast<std::size_t>(frames) * 640);
            audioBytes += static_cast<std::uint32_t>(frames) * 640;
            if (pictures % static_cast<std::size_t>(sheet.every) == 0 && sheet.thumbs.size() < kSheetPictures) {
                std::vector<std::uint8_t> drawn = picture;
                draw_overlay(drawn.data(), *player);
                add_thumbnail(sheet, drawn, width, height);
            }
            if (o.burnOsd) draw_overlay(picture.data(), *player);
            written = written && output_write(y4m, kY4mFrameHeader, std::strlen(kY4mFrameHeader)) &&
                      output_write(y4m, picture.data(), pictureBytes);
            ++pictures;
        }
        bool pictureStart = inspect_unit(unit.data(), unit.size(), width, height, false).hasStart;
        std::string line = unit_record(i, unit.size(), pictureStart, delivered, *player)
                               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        written = written && output_write(jsonl, line.data(), line.size());
        // A host clears the flags once it has redrawn the overlay.
        player->dateChanged = 0;
        player->titleChanged = 0;
        if (o.play) {
            std::uint8_t *shown = nullptr;
            Deco_GetPicture(channel, &shown);
        }
        if (progress) show_progress(i + 1, stream.units.size());
    }
    if (!written) return abandon(o.outputDir, "cannot write the output files");
    if (o.play) std::this_thread::sleep_for(std::chrono::milliseconds(900));  // let the last buffers sound
    Deco_DeletePlayer(channel);
    Deco_Clear();

    std::vector<std::uint8_t> finalHeader = wav_header(audioBytes);
    if (std::fseek(wav.file, 0, SEEK_SET) != 0 || !output_write(wav, finalHeader.data(), finalHeader.size())) {
        output_discard(y4m);
        output_discard(wav);
        output_discard(jsonl);
        return fail(stem + ".wav", "cannot write the WAV header");
    }
    if (!output_commit(y4m, error)) {
        output_discard(wav);
        output_discard(jsonl);
        return fail(stem + ".y4m", error);
    }
    if (!output_commit(wav, error)) {
        output_discard(jsonl);
        return fail(stem + ".wav", error);
    }
    if (!output_commit(jsonl, error)) return fail(stem + ".osd.jsonl", error);
    if (!write_sheet(sheet, stem + ".png", error)) return fail(stem + ".png", error);
    return 0;
}

}  // namespace dtool
