// Host threads and the library's own threads meeting: under ThreadSanitizer
// these runs must report no race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "deco/deco.h"
#include "support/synthetic_stream.h"

namespace {

std::vector<deco_test::Unit> stream_for(int kind) {
    deco_test::SyntheticStreamOptions options;
    options.width = 64;
    options.height = 48;
    options.pictures = 10;
    options.intraPeriod = 5;
    options.adpcm = kind % 2 == 0;
    options.audioFramesPerUnit = 10;  // a whole wave buffer per unit
    options.seed = std::uint32_t(kind + 1);
    return deco_test::make_synthetic_stream(options);
}

TEST(Threads, ChannelsOnSeveralHostThreadsWithAudioAndPacing) {
    ASSERT_EQ(Deco_Init(), 0);
    constexpr int kHosts = 4, kChannelsPerHost = 3, kRounds = 6;
    std::atomic<int> failures{0};
    std::vector<std::thread> hosts;
    for (int h = 0; h < kHosts; ++h) {
        hosts.emplace_back([h, &failures] {
            const auto units = stream_for(h);
            int channels[kChannelsPerHost];
            for (int &c : channels) {
                c = Deco_CreatePlayer(64, 48, 25, 6, 2);
                if (c < 0) ++failures;
            }
            for (int round = 0; round < kRounds; ++round) {
                for (int c : channels) {
                    if (round % 2 == 0) Deco_PlayAudio(c);
                    for (const auto &unit : units) {
                        Deco_PutStreamData(c, unit.data(), std::int32_t(unit.size()));
                        std::uint8_t *picture = nullptr;
                        Deco_GetPicture(c, &picture);
                        Deco_GetCurPicture(c, &picture);
                    }
                    Deco_SetDelayNum(c, 1 + round % 3);
                    Deco_SetVolume(0x8000 + round);
                    if (round % 2 == 1) Deco_StopAudio(c);
                }
            }
            for (int c : channels) Deco_DeletePlayer(c);
        });
    }
    for (auto &host : hosts) host.join();
    EXPECT_EQ(failures.load(), 0);
    Deco_Clear();
}

TEST(Threads, DisplayThreadTakesPicturesWhileADecoderThreadDelivers) {
    ASSERT_EQ(Deco_Init(), 0);
    const int channel = Deco_CreatePlayer(64, 48, 25, 8, 2);
    ASSERT_GE(channel, 0);
    Deco_PlayAudio(channel);
    std::atomic<bool> done{false};
    std::thread display([&] {
        while (!done) {
            std::uint8_t *picture = nullptr;
            Deco_GetPicture(channel, &picture);
            // A handed-out slot is read while the decoder fills others.
            if (picture) {
                EXPECT_LE(picture[0], 253);
            }
        }
    });
    const auto units = stream_for(0);
    for (int round = 0; round < 20; ++round) {
        for (const auto &unit : units) Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size()));
    }
    done = true;
    display.join();
    Deco_StopAudio(channel);
    Deco_DeletePlayer(channel);
    Deco_Clear();
}

TEST(Threads, StartAndEndCycles) {
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_EQ(Deco_Init(), 0);
        const int channel = Deco_CreatePlayer(64, 48, 25, 2, 1);
        ASSERT_GE(channel, 0);
        Deco_PlayAudio(channel);
        // Deco_Clear deletes the channel that is still open and ends the pacing thread.
        Deco_Clear();
        EXPECT_EQ(Deco_GetParam(0), nullptr);
    }
}

}  // namespace
