// The public calls driven by a script in the input on two host threads at
// once. Each thread owns two of four channel slots: it creates and deletes
// their channels, changes their size and ring and checks the pictures they
// hand out. Both threads feed units to any slot's channel, take and copy its
// pictures, set its delay, switch its audio and its wait for intra
// pictures and report losses on it, so calls
// on one channel overlap as well as calls on different ones; they also set
// the volume and step the audio pacing. Channel creation and deletion are
// kept one at a time, as the host must.
// Built with AddressSanitizer and UndefinedBehaviorSanitizer, and with
// ThreadSanitizer.
#include <atomic>
#include <cstdint>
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
// The channel index in each slot, -1 when none; slots 2t and 2t + 1 belong
// to thread t.
std::atomic<std::int32_t> g_slots[4];

std::size_t picture_bytes(std::int32_t index) {
    const DecoPlayer *record = Deco_GetParam(index);
    return record ? std::size_t(3 * record->width * record->height / 2) : 0;
}

// A picture of a channel that the other thread may replace (delete, resize,
// new ring) at any moment is not read: its pointer is invalid from then on.
void hand_out(std::int32_t index, std::int32_t (*get)(std::int32_t, std::uint8_t **), bool own) {
    std::uint8_t *picture = nullptr;
    if (get(index, &picture) == 0 && own) check_picture(picture, picture_bytes(index));
}

void put(std::int32_t index, const std::uint8_t *unit, std::size_t length, bool own) {
    Deco_PutStreamData(index, unit, std::int32_t(length));
    hand_out(index, Deco_GetPicture, own);
}

// Any channel's picture may be copied, also one the other thread resizes:
// the planes, with the pitches of the widest size, take every size.
void copy_picture(std::int32_t index) {
    constexpr int kWidest = 180, kTallest = 144;
    std::uint8_t planes[kWidest * kTallest * 3 / 2];
    DecoPictureCopy copy{};
    copy.size = sizeof copy;
    copy.planes[0] = planes;
    copy.planes[1] = planes + kWidest * kTallest;
    copy.planes[2] = planes + kWidest * kTallest * 5 / 4;
    copy.pitches[0] = kWidest;
    copy.pitches[1] = copy.pitches[2] = kWidest / 2;
    Deco_CopyPicture(index, &copy);
}

void run_script(int thread, FuzzInput in) {
    while (!in.empty()) {
        const std::uint8_t command = in.u8();
        const int slot = command & 3;
        const bool own = slot / 2 == thread;
        std::atomic<std::int32_t> &channel = g_slots[slot];
        const int op = (command >> 2) % 16;
        // Arguments are read whether or not the call is made, so the rest of
        // the script reads the same.
        switch (op) {
        case 0: {
            const Size size = kSizes[in.u8() % kSizeCount];
            const std::int32_t slots = in.u8() % 4, delay = in.u8() % 4, rate = in.u8() % 31;
            if (!own || channel.load() >= 0) break;
            std::lock_guard guard(g_createLock);
            channel.store(Deco_CreatePlayer(size.width, size.height, rate, slots, delay));
            break;
        }
        case 6: {
            const Size size = kSizes[in.u8() % kSizeCount];
            if (own) Deco_ChangeVideoParam(channel.load(), size.width, size.height);
            break;
        }
        case 7: {
            const std::int32_t slots = in.u8() % 4;
            if (own) Deco_SetBufNum(channel.load(), slots);
            break;
        }
        case 8:
            Deco_SetDelayNum(channel.load(), in.u8() % 4);
            break;
        case 9:
            hand_out(channel.load(), in.u8() & 1 ? Deco_GetCurPicture : Deco_GetLastPicture, own);
            break;
        case 10:
            Deco_PlayAudio(channel.load());
            break;
        case 11:
            Deco_StopAudio(channel.load());
            break;
        case 12:
            if (own) {
                std::lock_guard guard(g_createLock);
                Deco_DeletePlayer(channel.exchange(-1));
            }
            break;
        case 13:
            Deco_SetVolume(in.u16());
            break;
        case 14:
            fuzz_pacing_step();
            break;
        case 15: {
            // The extension calls, behind a byte of their own.
            const std::uint8_t call = in.u8();
            if (call % 3 == 0) {
                copy_picture(channel.load());
            } else if (call % 3 == 1) {
                Deco_SetChannelOption(channel.load(), DECO_OPTION_WAIT_FOR_INTRA, call >> 7);
            } else {
                Deco_ReportLoss(channel.load());
            }
            break;
        }
        default: {
            std::size_t got = 0;
            const std::uint8_t *unit = in.bytes(in.u16() % 8192, &got);
            put(channel.load(), unit, got, own);
            break;
        }
        }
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
    for (auto &slot : g_slots) slot.store(-1);
    std::thread other(run_script, 1, FuzzInput{data + 3 + first, rest - first});
    run_script(0, FuzzInput{data + 3, first});
    other.join();
    fuzz_library_reset();
    return 0;
}
