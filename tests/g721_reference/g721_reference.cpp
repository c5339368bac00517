// Checks the ADPCM decoder against an independent G.721 decoder.
//   g721_reference wrap IN.g721 OUT.au     writes IN as a Sun audio file (G.721, 8000 Hz)
//   g721_reference compare IN.g721 REF.s16  decodes IN from reset and compares with REF
// compare exits 1 on the first difference where neither side is at full scale;
// it compares up to the first prediction where the two decoders read G.721
// differently (zero_product_differs).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/adpcm_decoder.h"

namespace {

std::vector<std::uint8_t> read_file(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void put_be32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

int wrap(const char *inPath, const char *outPath) {
    const std::vector<std::uint8_t> codes = read_file(inPath);
    std::vector<std::uint8_t> au;
    au.insert(au.end(), {'.', 's', 'n', 'd'});
    put_be32(au, 28);                                         // header size, with a 4-byte empty note
    put_be32(au, static_cast<std::uint32_t>(codes.size()));  // data size
    put_be32(au, 23);                                         // G.721 4-bit ADPCM
    put_be32(au, 8000);
    put_be32(au, 1);
    put_be32(au, 0);
    au.insert(au.end(), codes.begin(), codes.end());
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char *>(au.data()), static_cast<std::streamsize>(au.size()));
    return out ? 0 : 2;
}

bool full_scale(std::int32_t v) { return v >= 32767 || v <= -32767; }

// The product of a predictor coefficient whose magnitude (after >> 2) is 0
// with a floating-format value: G.721 takes the coefficient's exponent as 0
// (as we do), SoX's decoder behaves as if it were 1, which doubles the small
// rounding term. True when the two readings give different products.
bool zero_product_differs(std::int32_t coefficient, std::int32_t value) {
    const std::int32_t magnitude = coefficient > 0 ? coefficient >> 2 : (-(coefficient >> 2)) & 0x1FFF;
    if (magnitude != 0) return false;
    const std::int32_t exponent = (value >> 6) & 15;
    const std::int32_t mantissa = (32 * (value & 63) + 48) >> 4;
    return (mantissa >> (19 - exponent)) != (mantissa >> (18 - exponent));
}

bool prediction_reads_differ(const deco::AdpcmState &s) {
    for (int k = 0; k < 6; ++k)
        if (zero_product_differs(s.b[k], s.dq[k])) return true;
    return zero_product_differs(s.a[0], s.sr[0]) || zero_product_differs(s.a[1], s.sr[1]);
}

int compare(const char *inPath, const char *refPath) {
    const std::vector<std::uint8_t> codes = read_file(inPath);
    const std::vector<std::uint8_t> ref = read_file(refPath);
    const std::size_t frames = codes.size() / 160;
    if (frames == 0 || ref.size() < frames * 640) {
        std::printf("%s: %zu frames, %zu reference bytes: too short\n", inPath, frames, ref.size());
        return 2;
    }
    deco::AdpcmState state;
    deco::adpcm_reset(&state);
    // A second state, advanced code by code, shows each prediction's inputs.
    deco::AdpcmState shadow = deco::adpcm_initial_state();
    std::vector<std::uint8_t> pcm(640);
    std::size_t compared = 0, saturated = 0, readingsDifferAt = 0;
    bool comparing = true;
    for (std::size_t f = 0; f < frames; ++f) {
        deco::adpcm_decode_frame(&state, codes.data() + 160 * f, pcm.data());
        for (std::size_t i = 0; i < 320; ++i) {
            const std::size_t n = 320 * f + i;
            // From here on the two decoders may part for good.
            if (comparing && prediction_reads_differ(shadow)) {
                comparing = false;
                readingsDifferAt = n;
            }
            const int code = (codes[160 * f + i / 2] >> (4 * (i & 1))) & 15;
            const std::int16_t expected = deco::adpcm_decode_code(code, &shadow);
            const auto ours = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
            if (ours != expected) {
                std::printf("%s: sample %zu: frame decode %d, code decode %d\n", inPath, n, ours, expected);
                return 1;
            }
            if (!comparing) continue;
            const std::size_t at = 2 * n;
            const auto theirs = static_cast<std::int16_t>(ref[at] | (ref[at + 1] << 8));
            if (full_scale(ours) || full_scale(theirs)) {
                ++saturated;
                continue;
            }
            if (ours != theirs) {
                std::printf("%s: sample %zu differs: %d, reference %d\n", inPath, n, ours, theirs);
                return 1;
            }
            ++compared;
        }
    }
    std::printf("%s: %zu samples equal, %zu skipped at full scale", inPath, compared, saturated);
    if (!comparing)
        std::printf(", compared up to sample %zu of %zu (zero-coefficient product)", readingsDifferAt, 320 * frames);
    std::printf("\n");
    return compared > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "wrap") == 0) return wrap(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0) return compare(argv[2], argv[3]);
    std::fprintf(stderr, "usage: g721_reference wrap IN OUT.au | compare IN REF.s16\n");
    return 2;
}
