// Builds one stream unit: picture start code and header, the macroblock bits
// copied unchanged, the trailer (audio header and frames, overlay block,
// second-text block) and one closing zero byte.
#pragma once
#include "format/unit_format.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dtool {

struct UnitHeader {
    std::uint32_t value22 = 0;  // 22 bits for the host
    std::uint32_t value16 = 0;  // 16 bits for the host
    int inter = 0;
    int quantiser = 1;
};

struct OverlayDate {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct UnitOverlay {
    bool hasDate = false;
    OverlayDate date;
    std::string title;      // at most 44 bytes; empty: not shown
    bool hasText = false;
    std::string text;       // at most 255 bytes
    int textX = 0, textY = 0;
};

struct UnitAudio {
    bool adpcm = true;
    int frames = 0;                   // ADPCM at most 30, PCM at most 15
    std::vector<std::uint8_t> bytes;  // 160 or 640 bytes per frame
};

constexpr int kMaxAdpcmFrames = deco::kMaxAudioFrames;
constexpr int kMaxPcmFrames = 15;

std::vector<std::uint8_t> build_unit(const UnitHeader &header, const std::uint8_t *mbData,
                                     std::size_t mbBitBegin, std::size_t mbBitEnd,
                                     const UnitAudio &audio, const UnitOverlay *overlay);

// A unit that repeats the reference picture (an inter picture with every
// macroblock skipped) and carries the given PCM frames.
std::vector<std::uint8_t> build_repeat_unit(int width, int height, const UnitAudio &pcm);

// Audio frames (40 ms) due with picture k at the given rate: whole frames,
// the remainder carried, so that the first k + 1 pictures hold
// floor((k + 1) x 25 / rate) frames.
int frames_for_picture(long long k, int rate);

// Adds seconds to a date (proleptic Gregorian calendar).
OverlayDate advance_date(const OverlayDate &start, long long seconds);

}  // namespace dtool
