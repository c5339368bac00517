#include "video/macroblock_layer.h"

#include <initializer_list>
#include <type_traits>

#include "video/motion_compensation.h"
#include "video/reconstruct.h"
#include "bitstream/bit_reader.h"
#include "format/unit_format.h"
#include "video/coefficients.h"
#include "video/motion_vectors.h"
#include "video/picture_header.h"
#include "video/symbol_decoders.h"

namespace deco {

namespace {

constexpr std::int32_t kInter = 0;
constexpr std::int32_t kInterQ = 1;
constexpr std::int32_t kInter4v = 2;
constexpr std::int32_t kIntra = 3;
constexpr std::int32_t kIntraQ = 4;

constexpr std::uint32_t kPictureStartLookahead = 32;  // prefix and group number 0
constexpr std::uint32_t kEndOfSequenceLookahead = 63;  // prefix and group number 31

inline bool is_intra(std::int32_t type) { return type == kIntra || type == kIntraQ; }

}  // namespace

void write_guard_cells(DecoPlayer *player) {
    const int mbw = player->mbCols;
    const int mbh = player->mbRows;
    for (int q = 1; q <= mbw; ++q) {
        for (int c = 0; c < 2; ++c) {
            for (int s = 0; s < 5; ++s) player->motionVectors[c][s][0][q] = kVectorOutsidePicture;
        }
        player->mbTypes[0][q] = kIntra;
    }
    for (int r = 0; r <= mbh; ++r) {
        for (const int q : {0, mbw + 1}) {
            for (int c = 0; c < 2; ++c) {
                for (int s = 0; s < 5; ++s) player->motionVectors[c][s][r][q] = 0;
            }
            player->mbTypes[r][q] = kIntra;
        }
    }
}

namespace {

// Stops the loop at a picture start code, an end-of-sequence code or the
// end of the data; any other start code is read as macroblock data.
bool start_code_ends_picture(DecoPlayer *player) {
    if (show_bits(player, 22) >= 64) return false;
    if (!find_start_code(player)) return true;
    const std::uint32_t code = show_bits(player, 22);
    return code == kEndOfSequenceLookahead || code == kPictureStartLookahead;
}

void store_vector(DecoPlayer *player, int row, int column, int slot, std::int32_t dx, std::int32_t dy) {
    const MotionVector prediction = predict_vector(player, column, row, slot);
    player->motionVectors[0][slot][row + 1][column + 1] = add_vector_difference(dx, prediction.x);
    player->motionVectors[1][slot][row + 1][column + 1] = add_vector_difference(dy, prediction.y);
}

template <class Bits>
void decode_vector_slot(DecoPlayer *player, Bits &bits, int row, int column, int slot) {
    const std::int32_t dx = mvd_from(bits);
    const std::int32_t dy = mvd_from(bits);
    store_vector(player, row, column, slot, dx, dy);
}

// Parses the header of the macroblock at (row, column) and returns its
// coded-block pattern, negative when MCBPC or CBPY was no code; *coded
// tells whether coefficients follow. Reading InsideBits, stuffing ends the
// parse after the stuffing code with *stuffed set, as the loop over
// stuffing may run to the end of the data.
template <class Bits>
std::int32_t parse_macroblock_header(DecoPlayer *player, Bits &bits, int row, int column, bool *coded,
                                     bool *stuffed) {
    const bool interPicture = player->pictureType == kInterPicture;
    std::int32_t mcbpc;
    std::int32_t cbpy = kNoCode;
    bool cbpyRead = false;
    for (;;) {
        if (interPicture) {
            const std::uint32_t cod = show(bits, 1);
            skip(bits, 1);
            if (cod != 0) {
                player->motionVectors[0][0][row + 1][column + 1] = 0;
                player->motionVectors[1][0][row + 1][column + 1] = 0;
                player->mbTypes[row + 1][column + 1] = kInter;
                *coded = false;
                return 0;
            }
            if constexpr (std::is_same_v<Bits, InsideBits>) {
                cbpyRead = inter_header_codes_from(bits, &mcbpc, &cbpy);
                if (cbpyRead) break;
            }
            mcbpc = mcbpc_p_from(bits);
        } else {
            mcbpc = mcbpc_i_from(bits);
        }
        // In inter pictures a fresh COD bit follows stuffing.
        if (mcbpc != kMcbpcStuffing) break;
        if constexpr (std::is_same_v<Bits, InsideBits>) {
            *stuffed = true;
            return 0;
        }
    }
    if (!cbpyRead) cbpy = cbpy_from(bits);
    const std::int32_t type = mcbpc & 7;
    const std::int32_t luma = is_intra(type) ? (cbpy ^ 15) : cbpy;
    const std::int32_t pattern = (mcbpc >> 4) | std::int32_t(std::uint32_t(luma) << 2);

    if (type == kInter || type == kInterQ) {
        decode_vector_slot(player, bits, row, column, 0);
    } else if (type == kInter4v) {
        for (int slot = 1; slot <= 4; ++slot) decode_vector_slot(player, bits, row, column, slot);
    } else if (player->optionFlags[kIntraVectorOption] != 0) {
        decode_vector_slot(player, bits, row, column, 0);
    }
    player->mbTypes[row + 1][column + 1] = type;
    if (is_intra(type)) {
        player->motionVectors[0][0][row + 1][column + 1] = 0;
        player->motionVectors[1][0][row + 1][column + 1] = 0;
    }
    *coded = true;
    return pattern;
}

// The longest header, COD, MCBPC, CBPY and four vectors (1 + 9 + 6 + 8 x 13
// bits), and the eight bytes a look-ahead loads at its end.
constexpr std::int32_t kLongestHeaderBytes = 15 + 8;

// The header through the checked reads, which see the end of the data.
std::int32_t read_checked_header(DecoPlayer *player, int row, int column, bool *coded, bool *noCode) {
    CheckedBits checked{player};
    bool stuffed = false;
    const std::int32_t pattern = parse_macroblock_header(player, checked, row, column, coded, &stuffed);
    *noCode |= checked.mvdNoCode;
    return pattern;
}

// The header through a register-held window where the whole of the
// longest one lies inside the unit; otherwise, and after stuffing, through
// the checked reads. *noCode is set when a vector difference was no code.
// The start-code check before the header comes first: *ended is set when a
// start code ends the picture. Through the window it is a test of the
// window's first bits, which only sends a start code's prefix to the
// full check.
std::int32_t read_macroblock_header(DecoPlayer *player, int row, int column, bool *coded, bool *noCode,
                                    bool *ended) {
    std::int32_t pos = player->cursor.bitPos;
    const auto inside_unit = [&] { return pos >= 0 && (pos >> 3) + kLongestHeaderBytes <= player->cursor.length; };
    if (inside_unit()) {
        InsideBits inside = inside_bits_at(player->cursor.data, pos);
        if (show(inside, 22) < 64) {
            if (start_code_ends_picture(player)) {
                *ended = true;
                return 0;
            }
            // A start code that does not end the picture is read on as
            // macroblock data from where the check left the cursor.
            pos = player->cursor.bitPos;
            if (!inside_unit()) return read_checked_header(player, row, column, coded, noCode);
            inside = inside_bits_at(player->cursor.data, pos);
        }
        bool stuffed = false;
        const std::int32_t pattern = parse_macroblock_header(player, inside, row, column, coded, &stuffed);
        player->cursor.bitPos = position(inside);
        *noCode |= inside.mvdNoCode;
        // After stuffing the header goes on through the checked reads.
        return stuffed ? read_checked_header(player, row, column, coded, noCode) : pattern;
    }
    if (start_code_ends_picture(player)) {
        *ended = true;
        return 0;
    }
    return read_checked_header(player, row, column, coded, noCode);
}

// A one-vector macroblock with the zero vector: its prediction is the
// reference's pixels at its own place.
bool predicts_own_place(const DecoPlayer *player, std::int32_t type, int r, int q) {
    return (type == kInter || type == kInterQ) && player->motionVectors[0][0][r][q] == 0 &&
           player->motionVectors[1][0][r][q] == 0;
}

// What the reconstruction of each macroblock of a picture needs.
struct PictureOutput {
    const KernelTable &kernels;
    PredictionLimits limits;
};

// `mark` (or null) tells whether the target already holds the reference's
// pixels of this macroblock, and is updated. Where it does, a macroblock
// that predicts from its own place needs no prediction (on a still
// background a quarter of the coded ones), and is done when it has no
// coded blocks.
void reconstruct_macroblock(DecoPlayer *player, const PictureOutput &out, std::int32_t x, std::int32_t y,
                            std::int32_t pattern, std::uint8_t *mark) {
    const std::int32_t r = (y >> 4) + 1, q = (x >> 4) + 1;
    const std::int32_t type = player->mbTypes[r][q];
    bool predicted = false;
    if (mark) {
        const bool ownPlace = predicts_own_place(player, type, r, q);
        predicted = ownPlace && *mark;
        if (predicted && pattern == 0) return;
        *mark = ownPlace && pattern == 0;
    }
    const std::ptrdiff_t luma = x + static_cast<std::ptrdiff_t>(y) * player->width;
    const std::ptrdiff_t chroma = (x >> 1) + static_cast<std::ptrdiff_t>(y >> 1) * (player->width >> 1);
    if (is_intra(type)) {
        reconstruct_blocks(player, out.kernels, luma, chroma, pattern, true);
        return;
    }
    if ((type == kInter || type == kInterQ) && !predicted) {
        predict_macroblock(player, out.kernels, out.limits, x, y);
    } else if (type == kInter4v) {
        predict_macroblock_4v(player, out.kernels, out.limits, x, y);
    }
    // Any other type (a pattern that is no code) adds its blocks unpredicted.
    if (pattern != 0) reconstruct_blocks(player, out.kernels, luma, chroma, pattern, false);
}

}  // namespace

bool decode_macroblocks(DecoPlayer *player, const KernelTable &kernels, SamePixels *same,
                        EscapeReading *escapes) {
    write_guard_cells(player);
    clear_blocks(player);
    EscapeReading *const escapeChoice = player->pictureType == kInterPicture ? escapes : nullptr;
    const bool mergedEscapes = escape_reading_begin(escapeChoice);
    EscapeTally escapeTally{};
    std::uint8_t *marks = same ? same_pixels_begin(same, player) : nullptr;
    const PictureOutput out{kernels, prediction_limits(player)};
    const int mbw = player->mbCols;
    const int total = mbw * player->mbRows;
    const std::int32_t width = player->width;
    // The macroblock parsed last waits here for its reconstruction, which
    // follows the next macroblock's header.
    bool pending = false;
    std::int32_t pendingX = 0, pendingY = 0, pendingPattern = 0;
    std::uint8_t *pendingMark = nullptr;
    // Patterns of every macroblock ORed: negative once MCBPC or CBPY was no
    // code (one OR a macroblock); vectors and coefficients report apart.
    std::int32_t patterns = 0;
    bool noCode = false;

    // Row and column are counted along, not divided out of n, which cost a
    // division for every macroblock.
    int row = 0, column = -1;
    int n = 0;
    for (; n < total; ++n) {
        if (++column == mbw) {
            column = 0;
            ++row;
        }
        bool coded = false, ended = false;
        const std::int32_t pattern = read_macroblock_header(player, row, column, &coded, &noCode, &ended);
        if (ended) break;
        patterns |= pattern;
        if (pending) reconstruct_macroblock(player, out, pendingX, pendingY, pendingPattern, pendingMark);
        // An inter macroblock without coded blocks has no coefficients to read.
        const bool intra = is_intra(player->mbTypes[row + 1][column + 1]);
        if (coded && (intra || pattern != 0)) {
            noCode |= decode_macroblock_coefs(player, pattern, intra, mergedEscapes, escapeTally);
        }
        // The last column sits at W - 16, also when W is no multiple of 16.
        pendingX = column == mbw - 1 ? width - 16 : 16 * column;
        pendingY = 16 * row;
        pendingPattern = pattern;
        pendingMark = marks ? marks + n : nullptr;
        // A skipped macroblock whose place already holds the reference's
        // pixels has nothing to reconstruct; deciding it here, where the
        // skip is known, spares the call and a jump on the mark there.
        pending = coded || pendingMark == nullptr || *pendingMark == 0;
    }
    // The start-code check also runs once after the last macroblock, so a
    // unit whose data ends in a run of zeros is seen as cut off.
    if (n == total) start_code_ends_picture(player);
    // The macroblock parsed last is reconstructed also when a start code or
    // the end of the data stopped the loop early, so no parsed data is lost.
    if (pending) reconstruct_macroblock(player, out, pendingX, pendingY, pendingPattern, pendingMark);
    if (same) same_pixels_end(same, player);
    escape_reading_end(escapeChoice, mergedEscapes, escapeTally);
    return noCode || patterns < 0;
}

}  // namespace deco
