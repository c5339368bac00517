#include <cstdio>
#include <sndfile.h>
#include <string>
#include <vector>

#include "commands.h"
#include "g721.h"
#include "h263_stream.h"
#include "stream_file.h"
#include "unit_builder.h"

namespace dtool {

namespace {

int usage_error(const std::string &message) {
    std::fprintf(stderr, "deco import: %s\n", message.c_str());
    return 2;
}

int runtime_error(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco import: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

bool parse_date(const std::string &text, OverlayDate &d) {
    char tail;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &d.year, &d.month, &d.day, &d.hour, &d.minute,
                    &d.second, &tail) != 6) {
        return false;
    }
    return d.year >= 2000 && d.year <= 2255 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 &&
           d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 && d.second >= 0 && d.second <= 59;
}

bool read_wav(const std::string &path, std::vector<std::int16_t> &samples, std::string &error) {
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        error = sf_strerror(nullptr);
        return false;
    }
    if (info.samplerate != 8000 || info.channels != 1) {
        error = "audio is " + std::to_string(info.samplerate) + " Hz with " + std::to_string(info.channels) +
                " channels; 8000 Hz mono is needed";
        sf_close(f);
        return false;
    }
    samples.resize(static_cast<std::size_t>(info.frames));
    sf_count_t got = sf_read_short(f, samples.data(), info.frames);
    sf_close(f);
    if (got != info.frames) {
        error = "audio data ends early";
        return false;
    }
    return true;
}

}  // namespace

bool parse_int(const std::string &text, int &value) {
    char tail;
    return std::sscanf(text.c_str(), "%d%c", &value, &tail) == 1;
}

bool parse_size(const std::string &text, int &width, int &height) {
    char tail;
    return std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0;
}

int run_import(const ImportOptions &o) {
    UnitOverlay overlay;
    OverlayDate start;
    if (!o.date.empty()) {
        if (!parse_date(o.date, start)) return usage_error("--date '" + o.date + "' is not 'YYYY-MM-DD hh:mm:ss' (years 2000..2255)");
        overlay.hasDate = true;
    }
    if (o.title.size() > 44) return usage_error("--title is longer than 44 characters");
    overlay.title = o.title;
    if (o.hasText) {
        if (o.text.size() > 255) return usage_error("--text is longer than 255 characters");
        if (o.textX < 0 || o.textX >= o.width || o.textY < 0 || o.textY >= o.height) {
            return usage_error("--text position " + std::to_string(o.textX) + " " + std::to_string(o.textY) +
                               " lies outside the picture");
        }
        overlay.hasText = true;
        overlay.text = o.text;
        overlay.textX = o.textX;
        overlay.textY = o.textY;
    }
    bool anyOverlay = overlay.hasDate || !overlay.title.empty() || overlay.hasText;
    int maxFrames = o.pcm ? kMaxPcmFrames : kMaxAdpcmFrames;
    if (!o.wav.empty() && (25 + o.rate - 1) / o.rate > maxFrames) {
        return usage_error("--rate " + std::to_string(o.rate) + " gives more audio per picture than a unit carries");
    }

    std::vector<std::uint8_t> h263;
    std::string error;
    if (!read_file_bytes(o.h263, h263, error)) return runtime_error(o.h263, error);
    std::vector<std::size_t> starts = find_picture_starts(h263);
    if (starts.empty()) return runtime_error(o.h263, "no H.263 picture start code");

    std::vector<std::int16_t> samples;
    if (!o.wav.empty() && !read_wav(o.wav, samples, error)) return runtime_error(o.wav, error);

    StreamFile file;
    file.width = static_cast<std::uint32_t>(o.width);
    file.height = static_cast<std::uint32_t>(o.height);
    file.frameRate = static_cast<std::uint32_t>(o.rate);
    G721State coder = g721_reset_state();
    long long frame = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        std::size_t end = k + 1 < starts.size() ? starts[k + 1] : h263.size();
        H263Picture picture;
        std::string where = "picture " + std::to_string(k) + " (byte " + std::to_string(starts[k]) + ")";
        if (!parse_h263_picture(h263, starts[k], end, picture, error)) return runtime_error(o.h263, where + ": " + error);
        if (picture.width != o.width || picture.height != o.height) {
            return runtime_error(o.h263, where + ": source format " + std::to_string(picture.width) + "x" +
                                             std::to_string(picture.height) + " does not match --size " +
                                             std::to_string(o.width) + "x" + std::to_string(o.height));
        }
        UnitHeader header;
        header.value22 = static_cast<std::uint32_t>(k) & 0x3FFFFF;
        header.value16 = static_cast<std::uint32_t>(picture.temporalRef);
        header.inter = picture.inter;
        header.quantiser = picture.quantiser;

        UnitAudio audio;
        audio.adpcm = !o.pcm;
        if (!o.wav.empty()) {
            audio.frames = frames_for_picture(static_cast<long long>(k), o.rate);
            for (int f = 0; f < audio.frames; ++f, ++frame) {
                std::int16_t pcm[320] = {};
                for (int i = 0; i < 320; ++i) {
                    std::size_t at = static_cast<std::size_t>(frame) * 320 + static_cast<std::size_t>(i);
                    if (at < samples.size()) pcm[i] = samples[at];
                }
                if (o.pcm) {
                    for (std::int16_t s : pcm) {
                        audio.bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
                        audio.bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
                    }
                } else {
                    std::uint8_t coded[160];
                    g721_encode_frame(coder, pcm, coded, nullptr);
                    audio.bytes.insert(audio.bytes.end(), coded, coded + 160);
                }
            }
        }
        if (overlay.hasDate) overlay.date = advance_date(start, static_cast<long long>(k) / o.rate);
        std::vector<std::uint8_t> unit =
            build_unit(header, h263.data(), picture.mbBitBegin, picture.mbBitEnd, audio, anyOverlay ? &overlay : nullptr);
        if (unit.size() > kMaxUnitBytes) {
            return runtime_error(o.h263, where + ": unit of " + std::to_string(unit.size()) +
                                             " bytes exceeds the limit of 262140");
        }
        file.units.push_back(std::move(unit));
    }
    if (!write_file_atomic(o.output, serialise_stream_file(file), error)) return runtime_error(o.output, error);
    return 0;
}

}  // namespace dtool
