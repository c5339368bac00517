// Feeding written bits straight to a channel's bit reader, for tests of the
// layers below the stream intake.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "deco/deco.h"
#include "support/bit_writer.h"

namespace deco_test {

// Opens a channel of the given size and returns its record.
inline DecoPlayer *open_channel(int width, int height) {
    const int index = Deco_CreatePlayer(width, height, 25, 2, 0);
    EXPECT_GE(index, 0);
    return index >= 0 ? Deco_GetParam(index) : nullptr;
}

// Copies the writer's bytes to the start of the input buffer, followed by
// zero bytes, and points the bit reader at them.
inline void load_bits(DecoPlayer *player, const BitWriter &writer) {
    const auto &bytes = writer.bytes();
    if (!bytes.empty()) std::memcpy(player->inputBuffer, bytes.data(), bytes.size());
    std::memset(player->inputBuffer + bytes.size(), 0, 16);
    player->cursor.data = player->inputBuffer;
    player->cursor.length = std::int32_t(bytes.size());
    player->cursor.bitPos = 0;
    player->endOfData = 0;
}

struct PictureFields {
    int inter = 0;
    int quantiser = 1;
    int weightMode = 0;
    int option4 = 0;
};

// The header fields the macroblock layer reads; decodes into currentStore.
inline void set_picture(DecoPlayer *player, const PictureFields &fields) {
    player->pictureType = fields.inter;
    player->quantiser = fields.quantiser;
    player->weightMode = fields.weightMode;
    for (int &flag : player->optionFlags) flag = 0;
    player->optionFlags[3] = fields.option4;
    player->targetStore = player->currentStore;
}

}  // namespace deco_test
