// Host threads and the library's own threads meeting: under ThreadSanitizer
// these runs must report no race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "deco/deco.h"
#include "support/copy_target.h"
#include "support/picture_units.h"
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

// A whole picture of the stream below: every byte the same value 1..254.
bool whole_flat_picture(const std::uint8_t *picture, int bytes) {
    if (picture[0] == 0 || picture[0] == 255) return false;
    for (int i = 1; i < bytes; ++i) {
        if (picture[i] != picture[0]) return false;
    }
    return true;
}

// One channel used by three threads at once: a decoding thread delivers
// flat pictures whose value is the unit number, a display thread takes
// pictures and changes the delay and the slot count, and a third thread
// changes the picture size (to the size it has, so that the pictures the
// display holds stay valid). Every picture handed out is one whole picture.
TEST(Threads, CallsOnOneChannelFromThreeThreads) {
    constexpr int kWidth = 32, kHeight = 32, kBytes = kWidth * kHeight * 3 / 2, kUnits = 1500;
    std::vector<std::vector<std::uint8_t>> units;
    for (int value = 1; value <= 254; ++value) units.push_back(deco_test::flat_picture_unit(kWidth, kHeight, std::uint8_t(value)));
    ASSERT_EQ(Deco_Init(), 0);
    const int channel = Deco_CreatePlayer(kWidth, kHeight, 25, 4, 1);
    ASSERT_GE(channel, 0);

    std::atomic<bool> done{false};
    std::atomic<int> displayRounds{0}, shown{0}, broken{0}, failedCalls{0};
    std::thread display([&] {
        for (int round = 1; !done.load(); ++round) {
            std::uint8_t *picture = nullptr;
            if (Deco_GetPicture(channel, &picture) != 0) ++failedCalls;
            if (picture) {
                if (!whole_flat_picture(picture, kBytes)) ++broken;
                // A new ring after every eighth picture, so that pictures
                // keep coming however the threads are scheduled.
                const int count = ++shown;
                if (count % 8 == 0 && Deco_SetBufNum(channel, 4 + count / 8 % 3 * 2) != 0) ++failedCalls;
            }
            if (round % 8 == 3 && Deco_SetDelayNum(channel, 1 + round / 8 % 2) != 0) ++failedCalls;
            displayRounds.fetch_add(1);
        }
    });
    std::thread resizer([&] {
        while (!done.load()) {
            if (Deco_ChangeVideoParam(channel, kWidth, kHeight) != 0) ++failedCalls;
            std::this_thread::yield();
        }
    });
    for (int u = 0; u < kUnits; ++u) {
        const auto &unit = units[std::size_t(u) % units.size()];
        ASSERT_EQ(Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())), 0);
        // A display still looking at a picture must not be lapped by the
        // ring's writer: one display round per unit.
        const int rounds = displayRounds.load();
        while (displayRounds.load() == rounds) std::this_thread::yield();
    }
    done = true;
    display.join();
    resizer.join();
    EXPECT_GT(shown.load(), 0);
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(failedCalls.load(), 0);
    Deco_DeletePlayer(channel);
    Deco_Clear();
}

// Every picture copied while an unpaced feeder keeps overrunning the ring is
// one whole picture: the copy holds the slot against the writer.
TEST(Threads, CopiedPicturesStayWholeWhileAnUnpacedFeederOverrunsTheRing) {
    constexpr int kWidth = 32, kHeight = 32, kBytes = kWidth * kHeight * 3 / 2, kCopies = 300;
    std::vector<std::vector<std::uint8_t>> units;
    for (int value = 1; value <= 254; ++value)
        units.push_back(deco_test::flat_picture_unit(kWidth, kHeight, std::uint8_t(value)));
    ASSERT_EQ(Deco_Init(), 0);
    const int channel = Deco_CreatePlayer(kWidth, kHeight, 25, 3, 1);
    ASSERT_GE(channel, 0);
    std::atomic<bool> done{false};
    std::atomic<int> copied{0}, broken{0};
    std::thread display([&] {
        deco_test::CopyTarget target(kWidth, kHeight);
        while (!done.load()) {
            const int result = Deco_CopyPicture(channel, &target.copy);
            if (result < 0) ++broken;
            if (result != 1) continue;
            ++copied;
            if (!whole_flat_picture(target.bytes.data(), kBytes)) ++broken;
        }
    });
    // Unpaced, until the display has copied enough pictures however the
    // threads are scheduled (a minute at most on a machine that starves it).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int u = 0; copied.load() < kCopies && std::chrono::steady_clock::now() < deadline; ++u) {
        const auto &unit = units[std::size_t(u) % units.size()];
        ASSERT_EQ(Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())), 0);
    }
    done = true;
    display.join();
    EXPECT_GE(copied.load(), kCopies);
    EXPECT_EQ(broken.load(), 0);
    Deco_DeletePlayer(channel);
    Deco_Clear();
}

// A delay change pauses the audio of a playing channel; the audio calls
// change what it reads from another thread.
TEST(Threads, DelayChangesBesideAudioStartsAndStops) {
    ASSERT_EQ(Deco_Init(), 0);
    const int channel = Deco_CreatePlayer(64, 48, 25, 8, 2);
    ASSERT_GE(channel, 0);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done.load()) {
            Deco_PlayAudio(channel);
            Deco_StopAudio(channel);
        }
    });
    for (int round = 0; round < 2000; ++round) EXPECT_EQ(Deco_SetDelayNum(channel, 1 + round % 4), 0);
    done = true;
    audio.join();
    Deco_DeletePlayer(channel);
    Deco_Clear();
}

// Deco_Init and Deco_Clear beside every kind of channel call from host
// threads that keep going through the whole run: calls fail while the
// library is not started, nothing crashes, nothing races, nothing leaks.
TEST(Threads, StartAndEndBesideEveryKindOfChannelCall) {
    constexpr int kHosts = 4, kCycles = 12;
    const auto units = stream_for(1);
    std::atomic<bool> done{false};
    std::vector<std::thread> hosts;
    for (int h = 0; h < kHosts; ++h) {
        hosts.emplace_back([h, &units, &done] {
            deco_test::CopyTarget target(64, 48);
            int channel = -1;
            for (unsigned step = 0; !done.load(); ++step) {
                const auto &unit = units[step % units.size()];
                std::uint8_t *picture = nullptr;
                DecoChannelStats stats{};
                stats.size = sizeof stats;
                DecoOverlay overlay{};
                overlay.size = sizeof overlay;
                std::int32_t value = 0;
                switch ((step + unsigned(h)) % 16) {
                case 0: channel = Deco_CreatePlayer(64, 48, 25, 4, 1); break;
                case 1: Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())); break;
                case 2: Deco_GetPicture(channel, &picture); break;
                case 3: Deco_CopyPicture(channel, &target.copy); break;
                case 4: Deco_SetBufNum(channel, 3 + int(step % 3)); break;
                case 5: Deco_ChangeVideoParam(channel, 64, 48); break;
                case 6: Deco_SetDelayNum(channel, 1); break;
                case 7: Deco_PlayAudio(channel); break;
                case 8: Deco_SetVolume(0x4000); break;
                case 9: Deco_StopAudio(channel); break;
                case 10: Deco_GetOverlay(channel, &overlay); break;
                case 11: Deco_GetChannelStats(channel, &stats); break;
                case 12: Deco_SetChannelOption(channel, DECO_OPTION_WAIT_FOR_INTRA, int(step % 2)); break;
                case 13: Deco_ReportLoss(channel); Deco_GetChannelOption(channel, DECO_OPTION_WAIT_FOR_INTRA, &value); break;
                case 14: Deco_GetCurPicture(channel, &picture); Deco_GetUnuseBuffer(channel, &picture); break;
                default: Deco_DeletePlayer(channel); break;
                }
            }
        });
    }
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // Several starts at once start the library once.
        std::vector<std::thread> starters;
        std::atomic<int> started{0};
        for (int s = 0; s < 3; ++s) starters.emplace_back([&] { started += Deco_Init() == 0; });
        for (auto &starter : starters) starter.join();
        EXPECT_EQ(started.load(), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Deco_Clear();
    }
    done = true;
    for (auto &host : hosts) host.join();
    EXPECT_EQ(Deco_GetParam(0), nullptr);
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
