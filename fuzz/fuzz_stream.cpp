// One channel with a picture size, ring and delay taken from the input, fed
// the rest of the input as a sequence of units, each followed by a picture
// hand-out whose whole picture is read.
#include <cstdint>

#include "core/library.h"
#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "fuzz_input.h"

namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{176, 144}, {352, 288}, {128, 96}, {180, 100}, {16, 16},
                           {704, 576}, {1408, 288}, {100, 1152}, {48, 32}, {720, 576}};

volatile std::uint32_t g_sink;

void read_picture(const std::uint8_t *picture, int bytes) {
    if (!picture) return;
    std::uint32_t sum = 0;
    for (int i = 0; i < bytes; ++i) sum += picture[i];
    g_sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool started = Deco_Init() == 0;
    if (!started) return 0;
    FuzzInput in{data, size};
    const Size picture = kSizes[in.u8() % (sizeof kSizes / sizeof kSizes[0])];
    const int slots = in.u8() % 8;
    const int delay = in.u8() % 8;
    const int rate = in.u8() % 31;
    const std::uint8_t flags = in.u8();
    deco::set_cpu_mask((flags & 1) ? 0 : -1);
    const int channel = Deco_CreatePlayer(picture.width, picture.height, rate, slots, delay);
    if (channel < 0) return 0;
    if (flags & 2) Deco_PlayAudio(channel);
    const int pictureBytes = 3 * picture.width * picture.height / 2;
    while (!in.empty()) {
        std::size_t length = 0;
        const std::uint8_t *unit = in.bytes(in.u16() % 8192, &length);
        Deco_PutStreamData(channel, unit, static_cast<std::int32_t>(length));
        std::uint8_t *shown = nullptr;
        Deco_GetPicture(channel, &shown);
        read_picture(shown, pictureBytes);
    }
    std::uint8_t *last = nullptr;
    Deco_GetLastPicture(channel, &last);
    read_picture(last, pictureBytes);
    Deco_StopAudio(channel);
    Deco_DeletePlayer(channel);
    return 0;
}
