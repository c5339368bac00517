// The public calls driven by a script in the input on two host threads at
// once: each thread creates up to two channels of its own and feeds them
// units, changes their size, ring and delay, takes pictures, switches audio
// on and off, sets the volume, steps the audio pacing and deletes them. The
// threads meet in what the library shares between channels: the record
// table, the audio output and the kernels. Channel creation and deletion
// are kept one at a time, as the host must; everything else overlaps.
// Built with AddressSanitizer and UndefinedBehaviorSanitizer, and with
// ThreadSanitizer.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "deco/deco.h"
#include "fuzz_input.h"
#include "fuzz_library.h"
#include "picture_check.h"

namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{176, 144}, {128, 96}, {16, 16}, {48, 32}, {180, 100}, {64, 48}};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];

std::mutex g_createLock;

std::size_t picture_bytes(std::int32_t index) {
    const DecoPlayer *record = Deco_GetParam(index);
    return record ? std::size_t(3 * record->width * record->height / 2) : 0;
}

void hand_out(std::int32_t index, std::int32_t (*get)(std::int32_t, std::uint8_t **)) {
    std::uint8_t *picture = nullptr;
    if (get(index, &picture) == 0) check_picture(picture, picture_bytes(index));
}

void put(std::int32_t index, const std::uint8_t *unit, std::size_t length) {
    Deco_PutStreamData(index, unit, std::int32_t(length));
    hand_out(index, Deco_GetPicture);
}

void run_script(FuzzInput in) {
    std::int32_t channels[2] = {-1, -1};
    while (!in.empty()) {
        const std::uint8_t command = in.u8();
        std::int32_t &index = channels[command & 1];
        const int op = (command >> 1) % 16;
        if (op == 0) {
            const Size size = kSizes[in.u8() % kSizeCount];
            const std::int32_t slots = in.u8() % 4, delay = in.u8() % 4, rate = in.u8() % 31;
            if (index >= 0) continue;
            std::lock_guard guard(g_createLock);
            index = Deco_CreatePlayer(size.width, size.height, rate, slots, delay);
            continue;
        }
        if (index < 0) continue;
        switch (op) {
        case 6: {
            const Size size = kSizes[in.u8() % kSizeCount];
            Deco_ChangeVideoParam(index, size.width, size.height);
            break;
        }
        case 7:
            Deco_SetBufNum(index, in.u8() % 4);
            break;
        case 8:
            Deco_SetDelayNum(index, in.u8() % 4);
            break;
        case 9:
            hand_out(index, in.u8() & 1 ? Deco_GetCurPicture : Deco_GetLastPicture);
            break;
        case 10:
            Deco_PlayAudio(index);
            break;
        case 11:
            Deco_StopAudio(index);
            break;
        case 12: {
            std::lock_guard guard(g_createLock);
            Deco_DeletePlayer(index);
            index = -1;
            break;
        }
        case 13:
            Deco_SetVolume(in.u16());
            break;
        case 14:
            fuzz_pacing_step();
            break;
        case 15: {
            // A unit built in place in the area the library hands out.
            std::size_t got = 0;
            const std::uint8_t *bytes = in.bytes(in.u16() % 8192, &got);
            std::uint8_t *area = nullptr;
            if (Deco_GetUnuseBuffer(index, &area) < 0 || !area) break;
            std::memmove(area, bytes, got);
            put(index, area, got);
            break;
        }
        default: {
            std::size_t got = 0;
            const std::uint8_t *unit = in.bytes(in.u16() % 8192, &got);
            put(index, unit, got);
            break;
        }
        }
    }
    std::lock_guard guard(g_createLock);
    for (const std::int32_t index : channels) {
        if (index >= 0) Deco_DeletePlayer(index);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (!fuzz_library_start() || size < 3) return 0;
    // Two bytes give the length of the first thread's script, the third
    // chooses the kernels before either thread runs; the second thread's
    // script is the rest.
    const std::size_t rest = size - 3;
    const std::size_t wanted = std::size_t(data[0] | data[1] << 8);
    const std::size_t first = wanted < rest ? wanted : rest;
    fuzz_use_reference_kernels(data[2] & 1);
    std::thread other(run_script, FuzzInput{data + 3 + first, rest - first});
    run_script(FuzzInput{data + 3, first});
    other.join();
    fuzz_library_reset();
    return 0;
}
