/*
 * Cuts an H.263 stream at its start codes and steps through each picture code by code,
 * reconstructing nothing, to learn the bit where its data ends. The offsets from
 * find_picture_starts serve as the bounds for parse_h263_picture, which checks the header and
 * hands the same reader on to walk_macroblocks. The first problem ends the work with false and a
 * message in error; on success the reader's position is the result.
 */
#include "h263_stream.h"

#include "bits.h"
#include "h263_codes.h"

namespace dtool {

namespace {

// Indexed by the 3-bit source format; a width of 0 marks a format that parse_h263_picture rejects.
// The other sizes are multiples of 16, so they divide into whole macroblocks.
constexpr int kFormatWidth[8] = {0, 128, 176, 352, 704, 1408, 0, 0};
constexpr int kFormatHeight[8] = {0, 96, 144, 288, 576, 1152, 0, 0};

bool fail(std::string &error, std::string message) {
    error = std::move(message);
    return false;
}

// A code that is invalid only because the data ended inside it: the bits
// past the end read as 0, which no code of 13 bits is.
constexpr int kLongestCode = 13;

// Relies on read_vlc consuming nothing when it fails, so r.pos is still the start of the bad code.
// With fewer than 13 bits left the data counts as cut.
const char *invalid_or_cut(const BitReader &r, std::size_t endBit, const char *invalid) {
    return r.pos + kLongestCode > endBit ? "picture data ends early" : invalid;
}

// Skips one block's TCOEF events; first is the scan position of the first AC.
bool skip_block_coefficients(BitReader &r, int first, std::size_t endBit, std::string &error) {
    // Counts the scan positions used so far. Intra blocks start at 1 because their first
    // coefficient is sent apart, as 8 plain bits.
    int position = first;
    for (;;) {
        int v = read_vlc(r, tcoef_table());
        if (v == kVlcNoCode) return fail(error, invalid_or_cut(r, endBit, "invalid coefficient code"));
        int last, run;
        if (v == kTcoefEscape) {
            last = static_cast<int>(read_bits(r, 1));
            run = static_cast<int>(read_bits(r, 6));
            skip_bits(r, 8);
        } else {
            last = v >> 12;
            run = (v >> 6) & 63;
            skip_bits(r, 1);
        }
        // The run of zeros plus the coefficient itself. From position 1 a run of 62 ends exactly
        // at 64 and is accepted; a run of 63 gives 65 and fails.
        position += run + 1;
        if (position > 64) return fail(error, "coefficients run past the end of a block");
        if (last) return true;
    }
}

}  // namespace

// The reader must stand on the first macroblock; after success it stands on the bit after the last
// one.
bool walk_macroblocks(BitReader &r, int mbCols, int mbRows, int inter, MacroblockSyntax syntax,
                      std::size_t endBit, std::string &error) {
    int total = mbCols * mbRows;
    for (int n = 0; n < total; ++n) {
        // Named only when something is wrong: most walks find nothing.
        auto where = [n] { return "macroblock " + std::to_string(n) + ": "; };
        int mcbpc;
        bool coded = true;
        for (;;) {
            if (peek_bits(r, 16) == 0) {
                // No macroblock code begins with 16 zero bits: it is a start code.
                BitReader probe = r;
                while (peek_bits(probe, 1) == 0 && probe.pos < endBit) skip_bits(probe, 1);
                skip_bits(probe, 1);
                unsigned group = read_bits(probe, 5);
                if (probe.pos <= endBit && group >= 1 && group <= 17) {
                    return fail(error, where() + "GOB header (group " + std::to_string(group) +
                                           "), which a unit cannot carry");
                }
                return fail(error, where() + "picture data ends early");
            }
            // Read inside the loop because in inter pictures each stuffing code is followed by a
            // new coded flag. A 1 means the macroblock has no further data.
            if (inter && read_bits(r, 1) == 1) {
                coded = false;
                break;
            }
            mcbpc = read_vlc(r, inter ? mcbpc_inter_table() : mcbpc_intra_table());
            if (mcbpc == kVlcNoCode) return fail(error, where() + invalid_or_cut(r, endBit, "invalid MCBPC code"));
            if (mcbpc != kMcbpcStuffing) break;
        }
        if (!coded) continue;
        int type = mcbpc & 7;
        if (!syntax.deco && (type == 1 || type == 4)) {
            return fail(error, where() + "quantiser change (DQUANT), which a unit cannot carry");
        }
        int cbpy = read_vlc(r, cbpy_table());
        if (cbpy == kVlcNoCode) return fail(error, where() + invalid_or_cut(r, endBit, "invalid CBPY code"));
        bool intra = type == 3 || type == 4;
        // The table gives the intra meaning of the code; inter macroblocks use its complement.
        if (!intra) cbpy ^= 15;
        // Six bits, block 0 on top: four luma, then two chroma. A cbpy of 1010 with chroma bits 01
        // gives 101001, so blocks 0, 2 and 5 have coefficients.
        int pattern = (cbpy << 2) | (mcbpc >> 4);
        // Each vector is two codes, one per component, hence the 2 x vectors below.
        int vectors = type == 2 ? 4 : intra ? (syntax.intraVectors ? 1 : 0) : 1;
        for (int i = 0; i < 2 * vectors; ++i) {
            if (read_vlc(r, mvd_table()) == kVlcNoCode) {
                return fail(error, where() + invalid_or_cut(r, endBit, "invalid MVD code"));
            }
        }
        for (int k = 0; k < 6; ++k) {
            // The intra DC value is present even when the block's pattern bit is 0.
            if (intra) skip_bits(r, 8);
            if ((pattern >> (5 - k)) & 1) {
                if (!skip_block_coefficients(r, intra ? 1 : 0, endBit, error)) {
                    error = where() + "block " + std::to_string(k) + ": " + error;
                    return false;
                }
            }
        }
        // Reading past the end yields zeros instead of an error, so an overrun inside
        // valid-looking codes shows only here.
        if (r.pos > endBit) return fail(error, where() + "picture data ends early");
    }
    return true;
}

std::vector<std::size_t> find_picture_starts(const std::vector<std::uint8_t> &stream) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 2 < stream.size(); ++i) {
        // The 22-bit start code ends six bits into the third byte; the mask drops the two temporal
        // reference bits that follow it.
        if (stream[i] == 0 && stream[i + 1] == 0 && (stream[i + 2] & 0xFC) == 0x80) starts.push_back(i);
    }
    return starts;
}

bool parse_h263_picture(const std::vector<std::uint8_t> &stream, std::size_t startByte,
                        std::size_t endByte, H263Picture &out, std::string &error) {
    BitReader r;
    r.data = stream.data();
    // The reader's data ends with this picture, so the next picture's bits are never taken for
    // this one's, while offsets still count from the start of the stream.
    r.size = endByte;
    r.pos = startByte * 8;
    std::size_t endBit = endByte * 8;
    out = H263Picture{};
    out.startByte = startByte;
    out.endByte = endByte;
    if (read_bits(r, 22) != 0x20) return fail(error, "no picture start code");
    out.temporalRef = static_cast<int>(read_bits(r, 8));
    // From the top: the bits 1 0, three flags not examined here, three bits of source format, the
    // inter bit and four mode bits.
    unsigned ptype = read_bits(r, 13);
    if ((ptype >> 11) != 2) return fail(error, "PTYPE does not begin with the bits 1 0");
    out.sourceFormat = static_cast<int>((ptype >> 5) & 7);
    out.inter = static_cast<int>((ptype >> 4) & 1);
    if (kFormatWidth[out.sourceFormat] == 0) {
        return fail(error, "source format " + std::to_string(out.sourceFormat) +
                               " is not a baseline picture size");
    }
    out.width = kFormatWidth[out.sourceFormat];
    out.height = kFormatHeight[out.sourceFormat];
    static const char *const kModes[4] = {"unrestricted motion vectors", "arithmetic coding",
                                          "advanced prediction", "PB-frames"};
    for (int i = 0; i < 4; ++i) {
        if ((ptype >> (3 - i)) & 1) return fail(error, std::string(kModes[i]) + ", which a unit cannot carry");
    }
    out.quantiser = static_cast<int>(read_bits(r, 5));
    if (out.quantiser == 0) return fail(error, "quantiser 0 is not allowed");
    if (read_bits(r, 1)) return fail(error, "continuous presence multipoint, which a unit cannot carry");
    while (read_bits(r, 1)) skip_bits(r, 8);  // PEI and PSUPP: extra information, ignored
    if (r.pos > endBit) return fail(error, "picture header ends early");
    out.mbBitBegin = r.pos;
    if (!walk_macroblocks(r, out.width / 16, out.height / 16, out.inter, MacroblockSyntax{}, endBit, error)) {
        return false;
    }
    out.mbBitEnd = r.pos;
    return true;
}

int rate_from_temporal_refs(const std::vector<int> &temporalRefs) {
    long long ticks = 0, steps = 0;
    for (std::size_t k = 1; k < temporalRefs.size(); ++k) {
        // The mask undoes the wrap at 256: from 254 to 1 is 3 ticks. Repeated references add
        // neither ticks nor steps. References 0, 2, 4 make 2 steps in 4 ticks, 14.985 pictures per
        // second, returned as 15.
        int step = (temporalRefs[k] - temporalRefs[k - 1]) & 0xFF;
        if (step == 0) continue;
        ticks += step;
        ++steps;
    }
    if (ticks == 0) return 0;
    // rate = steps / (ticks x 1001 / 30000), rounded
    return static_cast<int>((steps * 30000 * 2 + ticks * 1001) / (ticks * 1001 * 2));
}

}  // namespace dtool
