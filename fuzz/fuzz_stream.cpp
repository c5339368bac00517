// Up to three channels, each with a picture size, ring and delay taken from
// the input, fed the rest of the input as units interleaved between them,
// with size and ring changes, picture hand-outs, audio switched on and off
// and channels deleted and created again on the same record. Every picture
// handed out must be readable in full.
//
// Built twice: with mostly small pictures and at most two ring slots (fast),
// and with DECO_FUZZ_LARGE_PICTURES for the large sizes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "deco/deco.h"
#include "fuzz_input.h"
#include "fuzz_library.h"
#include "picture_check.h"

namespace {

struct Size {
    int width, height;
};
#ifdef DECO_FUZZ_LARGE_PICTURES
constexpr Size kSizes[] = {{704, 576}, {1408, 288}, {720, 576}, {100, 1152}, {352, 288}, {1408, 1152}};
#else
constexpr Size kSizes[] = {{176, 144}, {128, 96}, {180, 100}, {16, 16}, {48, 32}, {96, 64}, {64, 48}, {32, 160}};
#endif
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];
constexpr int kMaxChannels = 3;

// Long units: up to the largest the library takes, one past it, and lengths
// that bring the input buffer's write offset near its wrap at 0x40000.
constexpr std::int32_t kLongestUnit = 262140;
constexpr std::int32_t kLongLengths[] = {0x10000, 0x20000, 0x3FFF0, kLongestUnit, kLongestUnit + 1, 0x3FFF8 - 8};

struct Channel {
    std::int32_t index = -1;
};

std::size_t picture_bytes(std::int32_t index) {
    const DecoPlayer *record = Deco_GetParam(index);
    return record ? std::size_t(3 * record->width * record->height / 2) : 0;
}

void hand_out(std::int32_t index, std::int32_t (*get)(std::int32_t, std::uint8_t **)) {
    std::uint8_t *picture = nullptr;
    if (get(index, &picture) == 0) check_picture(picture, picture_bytes(index));
}

std::int32_t create(FuzzInput &in) {
    const Size size = kSizes[in.u8() % kSizeCount];
    const std::int32_t slots = in.u8() % 3;
    const std::int32_t delay = in.u8() % 4;
    const std::int32_t rate = in.u8() % 31;
    const bool audio = in.u8() & 1;
    const std::int32_t index = Deco_CreatePlayer(size.width, size.height, rate, slots, delay);
    if (index >= 0 && audio) Deco_PlayAudio(index);
    return index;
}

void put(std::int32_t index, const std::uint8_t *unit, std::size_t length) {
    Deco_PutStreamData(index, unit, std::int32_t(length));
    hand_out(index, Deco_GetPicture);
}

// A long unit: a head from the input, the rest one byte over and over. A
// unit without a picture start is searched bit by bit to its end, which
// takes long, so only one that the library takes is fed, and only to
// inputs whose flags allow it.
void put_long(FuzzInput &in, std::int32_t index, std::vector<std::uint8_t> &scratch, int *taken) {
    const std::int32_t length = kLongLengths[in.u8() % (sizeof kLongLengths / sizeof kLongLengths[0])];
    std::size_t got = 0;
    const std::uint8_t *head = in.bytes(in.u16(), &got);
    const std::uint8_t fill = in.u8();
    if (length <= kLongestUnit && ++*taken > 1) return;
    scratch.assign(std::size_t(length), fill);
    std::memcpy(scratch.data(), head, got);
    put(index, scratch.data(), scratch.size());
}

// A unit built in place in the area the library hands out.
void put_in_place(FuzzInput &in, std::int32_t index) {
    std::uint8_t *area = nullptr;
    std::size_t got = 0;
    const std::uint8_t *bytes = in.bytes(in.u16(), &got);
    if (Deco_GetUnuseBuffer(index, &area) < 0 || !area) return;
    std::memmove(area, bytes, got);
    put(index, area, got);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (!fuzz_library_start()) return 0;
    FuzzInput in{data, size};
    const std::uint8_t flags = in.u8();
    fuzz_use_reference_kernels(flags & 1);
    // Long units only where the input asks for them (see put_long).
    int longUnits = (flags & 6) == 6 ? 0 : 1;
    const int count = 1 + in.u8() % kMaxChannels;
    Channel channels[kMaxChannels];
    for (int i = 0; i < count; ++i) channels[i].index = create(in);
    static std::vector<std::uint8_t> scratch;
    while (!in.empty()) {
        const std::uint8_t command = in.u8();
        Channel &channel = channels[(command & 3) % count];
        const std::int32_t index = channel.index;
        const int op = command >> 2;
        if (index < 0 && (op < 56 || op >= 58)) continue;
        if (op < 41 || (op > 41 && op < 44) || op >= 60) {
            std::size_t got = 0;
            const std::uint8_t *unit = in.bytes(in.u16(), &got);
            put(index, unit, got);
        } else if (op == 41) {
            put_long(in, index, scratch, &longUnits);
        } else if (op < 48) {
            const Size next = kSizes[in.u8() % kSizeCount];
            Deco_ChangeVideoParam(index, next.width, next.height);
        } else if (op < 50) {
            Deco_SetBufNum(index, in.u8() % 3);
        } else if (op < 52) {
            Deco_SetDelayNum(index, in.u8() % 4);
        } else if (op < 54) {
            hand_out(index, op == 52 ? Deco_GetCurPicture : Deco_GetLastPicture);
        } else if (op < 56) {
            if (op == 54) {
                Deco_PlayAudio(index);
            } else {
                Deco_StopAudio(index);
            }
        } else if (op < 58) {
            // The same record again for a new channel.
            if (index >= 0) Deco_DeletePlayer(index);
            channel.index = create(in);
        } else if (op == 58) {
            put_in_place(in, index);
        } else {
            fuzz_pacing_step();
        }
    }
    for (int i = 0; i < count; ++i) {
        if (channels[i].index < 0) continue;
        hand_out(channels[i].index, Deco_GetLastPicture);
        Deco_StopAudio(channels[i].index);
        Deco_DeletePlayer(channels[i].index);
    }
    fuzz_library_reset();
    return 0;
}
