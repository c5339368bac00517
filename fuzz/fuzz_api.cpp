// Random sequences of every exported call with random arguments against a
// started library. Whatever the arguments, no call may crash or touch memory
// it does not own, and every pointer handed out must be readable in full.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)
#include <mmintrin.h>
#endif

#include "deco/deco.h"
#include "fuzz_input.h"
#include "fuzz_library.h"
#include "picture_check.h"

namespace {

volatile std::uint32_t g_sink;

constexpr int kSizes[][2] = {{176, 144}, {352, 288}, {704, 576}, {16, 16}, {180, 100}, {1408, 288}};

std::int32_t pick_index(FuzzInput &in) { return std::int32_t(in.u8() % 70) - 3; }

// Mostly small counts; otherwise a negative one or one so large that no
// ring of it can be allocated (moderately large rings would only slow the
// fuzzer down without reaching new code).
std::int32_t pick_count(FuzzInput &in) {
    const std::uint8_t kind = in.u8();
    if (kind < 200) return kind % 12;
    const std::int32_t value = in.i32();
    return value < 0 ? value : value | 0x40000000;
}

// A handed-out picture spans 3 x W x H / 2 bytes of the channel's current size.
void read_picture(std::int32_t index, const std::uint8_t *picture) {
    const DecoPlayer *record = Deco_GetParam(index);
    if (picture && record) check_picture(picture, std::size_t(3 * record->width * record->height / 2));
}

using Kernel = void(DECO_CALL *)(const std::uint8_t *, std::uint8_t *, std::int32_t, std::int32_t, std::int32_t);
constexpr Kernel kKernels[] = {rec_asm, recc_asm, rech_asm, rechc_asm, recv_asm, recvc_asm, rec4_asm, rec4c_asm};

void call_kernel(FuzzInput &in) {
    const int which = in.u8() % 8;
    const std::int32_t rows = std::int32_t(in.u8() % 22) - 2;
    const std::int32_t srcStride = std::int32_t(in.u8() % 80) - 40;
    const std::int32_t dstStride = std::int32_t(in.u8() % 80) - 40;
    // Room for rows + 1 source rows of 17 bytes and rows destination rows of
    // 16 bytes at the given strides, with the pointers placed so that
    // negative strides stay inside too.
    const int span = rows > 0 ? rows : 0;
    const std::size_t srcBytes = std::size_t(span + 1) * std::size_t(srcStride < 0 ? -srcStride : srcStride) + 17;
    const std::size_t dstBytes = std::size_t(span) * std::size_t(dstStride < 0 ? -dstStride : dstStride) + 16;
    std::vector<std::uint8_t> src(srcBytes), dst(dstBytes);
    for (auto &b : src) b = in.u8();
    const std::uint8_t *s = src.data() + (srcStride < 0 ? std::size_t(span + 1) * std::size_t(-srcStride) : 0);
    std::uint8_t *d = dst.data() + (dstStride < 0 ? std::size_t(span) * std::size_t(-dstStride) : 0);
    kKernels[which](s, d, dstStride, srcStride, rows);
}

void call_transform(FuzzInput &in) {
    alignas(16) std::int16_t block[64];
    for (auto &c : block) c = std::int16_t(in.u16());
    switch (in.u8() % 3) {
    case 0:
        idct_mmx(block);
        break;
    case 1:
        idct_xmm(block);
        break;
    default:
        idct_sse2(block);
        break;
    }
#if defined(__i386__) || defined(__x86_64__)
    _mm_empty();
#endif
}

// Deco_CopyPicture into planes of the channel's size with pitches that may
// be short (refused), exact or wider, and now and then a null plane.
void copy_picture(std::int32_t index, FuzzInput &in) {
    const DecoPlayer *record = Deco_GetParam(index);
    const std::int32_t width = record && record->slot == index ? record->width : 16;
    const std::int32_t height = record && record->slot == index ? record->height : 16;
    DecoPictureCopy copy{};
    copy.size = std::uint32_t(sizeof copy) - ((in.u8() & 15) == 0 ? 4 : 0);
    std::vector<std::uint8_t> planes[3];
    for (int k = 0; k < 3; ++k) {
        const std::int32_t planeWidth = k == 0 ? width : width / 2, rows = k == 0 ? height : height / 2;
        copy.pitches[k] = planeWidth + (in.u8() % 4) * 8 - 1;
        planes[k].resize(std::size_t(std::max(copy.pitches[k], planeWidth)) * std::size_t(rows));
        copy.planes[k] = (in.u8() & 31) == 0 ? nullptr : planes[k].data();
    }
    if (Deco_CopyPicture(index, &copy) == 1) g_sink = planes[0][0] + planes[2].back();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (!fuzz_library_start()) return 0;
    FuzzInput in{data, size};
    while (!in.empty()) {
        const std::int32_t index = pick_index(in);
        std::uint8_t *picture = nullptr;
        switch (in.u8() % 23) {
        case 0: {
            const auto &wh = kSizes[in.u8() % 6];
            const bool random = in.u8() > 240;
            Deco_CreatePlayer(random ? in.i32() : wh[0], random ? in.i32() : wh[1], in.i32(), pick_count(in),
                              pick_count(in));
            break;
        }
        case 1:
            Deco_DeletePlayer(index);
            break;
        case 2: {
            const auto &wh = kSizes[in.u8() % 6];
            Deco_ChangeVideoParam(index, wh[0], wh[1]);
            break;
        }
        case 3:
            if (const DecoPlayer *record = Deco_GetParam(index)) g_sink = std::uint32_t(record->slot + record->width);
            break;
        case 4:
            Deco_GetBufNum(index);
            break;
        case 5:
            Deco_SetBufNum(index, pick_count(in));
            break;
        case 6:
            Deco_SetDelayNum(index, pick_count(in));
            break;
        case 7:
            Deco_GetPicture(index, (in.u8() & 7) ? &picture : nullptr);
            read_picture(index, picture);
            break;
        case 8:
            Deco_GetCurPicture(index, (in.u8() & 7) ? &picture : nullptr);
            read_picture(index, picture);
            break;
        case 9:
            Deco_GetLastPicture(index, (in.u8() & 7) ? &picture : nullptr);
            read_picture(index, picture);
            break;
        case 10: {
            // A unit built in place in the area the library hands out.
            std::uint8_t *area = nullptr;
            if (Deco_GetUnuseBuffer(index, &area) < 0 || !area) break;
            std::size_t got = 0;
            const std::uint8_t *bytes = in.bytes(in.u16() % 4096, &got);
            std::memcpy(area, bytes, got);
            Deco_PutStreamData(index, area, std::int32_t(got));
            break;
        }
        case 11: {
            std::size_t got = 0;
            const std::uint8_t *bytes = in.bytes(in.u16() % 4096, &got);
            const std::uint8_t how = in.u8();
            if (how < 230) {
                Deco_PutStreamData(index, bytes, std::int32_t(got));
            } else {
                // Lengths the library must refuse without reading anything.
                const std::int32_t lengths[] = {-1, -262141, 262141, 0x7FFFFFFF, std::int32_t(0x80000000)};
                Deco_PutStreamData(index, how & 1 ? nullptr : bytes, lengths[how % 5]);
            }
            break;
        }
        case 12:
            Deco_PlayAudio(index);
            break;
        case 13:
            Deco_StopAudio(index);
            break;
        case 14:
            Deco_SetVolume(in.i32());
            break;
        case 15:
            call_kernel(in);
            break;
        case 16:
            call_transform(in);
            break;
        case 17: {
            // The size the host claims may be short, exact or longer.
            DecoChannelStats stats[2];
            std::memset(stats, 0, sizeof stats);
            stats[0].size = std::uint32_t(sizeof stats[0]) + (in.u8() % 3) * 8 - 8;
            if (Deco_GetChannelStats(index, (in.u8() & 7) ? stats : nullptr) == 0)
                g_sink = std::uint32_t(stats[0].unitsTaken + stats[0].picturesHandedOut);
            break;
        }
        case 18: {
            DecoOverlay overlay[2];
            std::memset(overlay, 0, sizeof overlay);
            overlay[0].size = std::uint32_t(sizeof overlay[0]) + (in.u8() % 3) * 8 - 8;
            if (Deco_GetOverlay(index, (in.u8() & 7) ? overlay : nullptr) == 0)
                g_sink = std::uint32_t(overlay[0].title[0] + overlay[0].text[0] + overlay[0].dateChanged);
            break;
        }
        case 19: {
            std::int32_t value = 0;
            Deco_SetChannelOption(index, in.u8() % 3, in.u8() % 3);
            Deco_GetChannelOption(index, in.u8() % 3, (in.u8() & 7) ? &value : nullptr);
            g_sink = std::uint32_t(value);
            break;
        }
        case 20:
            Deco_ReportLoss(index);
            break;
        case 21:
            copy_picture(index, in);
            break;
        default:
            g_sink = std::uint32_t(check_cpu_features());
            break;
        }
    }
    fuzz_library_reset();
    return 0;
}
