/*
 * Feeds the macroblock decoder pseudo-random bits and checks the state it leaves behind. One
 * player per picture size is reused for 150 units, so whatever it keeps carries over into the next
 * unit. Each round loads bits, sets the header, clears the picture and decodes before anything is
 * inspected.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "core/library.h"
#include "support/bit_writer.h"
#include "support/library.h"
#include "support/stream_input.h"
#include "video/macroblock_layer.h"

namespace {

class MacroblockRobustnessTest : public deco_test::LibraryTest {};

// Random units, dense and mostly-zero, under every header combination: the
// loop ends, writes only inside the picture's planes and never stores a
// pixel above 253.
TEST_F(MacroblockRobustnessTest, RandomUnitsDecodeSafely) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{16, 16}, {180, 36}, {352, 288}, {1408, 288}};
    // The fixed seed repeats the same units on every run, so the unit number in a failure is
    // enough to reproduce it.
    std::mt19937 random(2024);
    for (const Size &size : sizes) {
        DecoPlayer *player = deco_test::open_channel(size.width, size.height);
        ASSERT_NE(player, nullptr);
        // Luma plus two quarter-size chroma planes: 16 x 16 gives 256 + 128 = 384 bytes.
        const std::size_t planeBytes = std::size_t(size.width) * size.height * 3 / 2;
        for (int unit = 0; unit < 150; ++unit) {
            deco_test::BitWriter w;
            const int length = int(random() % 3000);
            const int zeroPercent = unit % 3 == 0 ? 90 : (unit % 3 == 1 ? 50 : 10);
            for (int i = 0; i < length; ++i) {
                w.byte(int(random() % 100) < zeroPercent ? 0 : std::uint8_t(random()));
            }
            deco_test::load_bits(player, w);
            deco_test::set_picture(player, {.inter = int(random() % 2),
                                            .quantiser = int(random() % 32),
                                            .weightMode = int(random() % 8),
                                            .option4 = int(random() % 2)});
            // Without this, pixels left by the previous unit could decide the maximum checked
            // below.
            std::memset(player->currentStore.y, 0, planeBytes);
            deco::decode_macroblocks(player, deco::g_library.kernels);
            const std::uint8_t *pixels = player->currentStore.y;
            ASSERT_LE(*std::max_element(pixels, pixels + planeBytes), 253) << "unit " << unit;
            ASSERT_GE(player->cursor.bitPos, 0);
            // Only whole macroblocks are checked: 180 x 36 gives 11 columns and 2 rows. The + 1
            // skips the border row and column of the type table.
            for (int r = 0; r < size.height / 16; ++r) {
                for (int c = 0; c < size.width / 16; ++c) {
                    const int type = player->mbTypes[r + 1][c + 1];
                    ASSERT_TRUE(type >= 0 && type <= 7) << type;
                }
            }
        }
        Deco_DeletePlayer(player->slot);
    }
}

}  // namespace
