// Channels keep apart: what one channel decodes does not depend on what
// another decodes in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "deco/deco.h"
#include "support/library.h"
#include "support/synthetic_stream.h"

namespace {

using deco_test::LibraryTest;
using Output = std::vector<std::uint8_t>;

class ChannelIsolation : public LibraryTest {};

constexpr int kWidth = 64, kHeight = 48, kFramesPerUnit = 3;

std::vector<deco_test::Unit> adpcm_stream(std::uint32_t seed) {
    deco_test::SyntheticStreamOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.pictures = 12;
    options.intraPeriod = 6;
    options.adpcm = true;
    options.audioFramesPerUnit = kFramesPerUnit;
    options.seed = seed;
    return deco_test::make_synthetic_stream(options);
}

// The picture and the unit's PCM frames, which follow it in the store.
Output output_of(int channel) {
    const DecoPlayer *p = Deco_GetParam(channel);
    const std::uint8_t *picture = p->currentStore.y;
    const std::uint8_t *pcm = p->currentStore.pcm;
    Output output;
    output.reserve(kWidth * kHeight * 3 / 2 + kFramesPerUnit * 640);
    output.insert(output.end(), picture, picture + kWidth * kHeight * 3 / 2);
    output.insert(output.end(), pcm, pcm + kFramesPerUnit * 640);
    return output;
}

std::vector<Output> decode_alone(const std::vector<deco_test::Unit> &units) {
    const int channel = Deco_CreatePlayer(kWidth, kHeight, 25, 0, 0);
    EXPECT_GE(channel, 0);
    std::vector<Output> outputs;
    for (const auto &unit : units) {
        EXPECT_EQ(Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())), 0);
        outputs.push_back(output_of(channel));
    }
    Deco_DeletePlayer(channel);
    return outputs;
}

// Two ADPCM streams, unit by unit in turn on two channels, decode exactly
// as each does alone; and starting one channel's audio again starts only
// its own decoder state again.
TEST_F(ChannelIsolation, InterleavedAdpcmChannelsDecodeAsAlone) {
    const std::vector<deco_test::Unit> streams[2] = {adpcm_stream(1), adpcm_stream(2)};
    const std::vector<Output> alone[2] = {decode_alone(streams[0]), decode_alone(streams[1])};
    ASSERT_NE(alone[0][1], alone[1][1]);
    int channels[2];
    for (int &channel : channels) {
        channel = Deco_CreatePlayer(kWidth, kHeight, 25, 0, 0);
        ASSERT_GE(channel, 0);
    }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // The second pass starts the stream of channel 0 over, with its
        // audio; channel 1 goes on with the state its first pass left.
        if (pass == 1) {
            ASSERT_EQ(Deco_PlayAudio(channels[0]), 0);
        }
        for (std::size_t u = 0; u < streams[0].size(); ++u) {
            for (int c = 0; c < 2; ++c) {
                const auto &unit = streams[c][u];
                ASSERT_EQ(Deco_PutStreamData(channels[c], unit.data(), std::int32_t(unit.size())), 0);
                if (pass == 0 || c == 0) {
                    EXPECT_EQ(output_of(channels[c]), alone[c][u]) << "channel " << c << " unit " << u;
                }
            }
        }
    }
    Deco_StopAudio(channels[0]);
}

}  // namespace
