// Times deco's G.721 decoder and libavcodec's adpcm_g726le decoder at
// 32 kbit/s on the same code words in one process, pass by pass in
// alternating order:
//   deco_vs_ffmpeg_adpcm [PASSES]
// Two sets of ten seconds of code words: a gliding tone with a little noise
// coded by the tool's G.721 encoder, and random code words. Both decoders
// read two code words per byte, the first in the low nibble. deco decodes
// 160-byte frames as the library does, with the frame kernel the library
// picks for this processor and with the C reference; libavcodec gets
// one-second packets.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "audio/adpcm_decoder.h"
#include "bench_stats.h"
#include "deco/deco.h"
#include "dsp/dispatch.h"
#include "format/unit_format.h"
#include "g721.h"

namespace {

// Two 4-bit codes share a byte, so ten seconds at 8000 samples a second take 40000 bytes, and a
// one-second packet takes 4000.
constexpr int kSampleRate = 8000;
constexpr int kSeconds = 10;
constexpr int kBytes = kSampleRate * kSeconds / 2;
constexpr int kPacketBytes = kSampleRate / 2;

// The seed is fixed, so every run codes the same samples. The frequency swings between 100 and 500
// Hz with a period of two seconds.
std::vector<std::uint8_t> tone_codes() {
    std::vector<std::int16_t> samples(kBytes * 2);
    std::mt19937 random(8000);
    const double pi = std::acos(-1.0);
    double phase = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double t = double(n) / kSampleRate;
        // The phase is summed step by step, so a change of frequency bends the wave without a jump
        // in it.
        phase += 2 * pi * (300 + 200 * std::sin(pi * t)) / kSampleRate;
        const double noise = double(random() % 2001) / 1000.0 - 1.0;
        // Tone and noise together peak at 0.425 of full scale, about 13926, so the cast to 16 bits
        // cannot overflow.
        samples[n] = std::int16_t(32767 * (0.4 * std::sin(phase) + 0.025 * noise));
    }
    std::vector<std::uint8_t> codes(kBytes);
    std::vector<std::int16_t> decoded(320);
    dtool::G721State state = dtool::g721_reset_state();
    // 40000 bytes make 250 frames of 320 samples in and 160 bytes out. The state carries over from
    // frame to frame, while decoded is overwritten and not read here.
    for (int f = 0; f < kBytes / 160; ++f)
        dtool::g721_encode_frame(state, samples.data() + 320 * f, codes.data() + 160 * f, decoded.data());
    return codes;
}

std::vector<std::uint8_t> random_codes() {
    std::vector<std::uint8_t> codes(kBytes);
    std::mt19937 random(721);
    for (auto &b : codes) b = std::uint8_t(random());
    return codes;
}

// Decodes the whole frames in codes and returns the seconds taken; there is no failure value. The
// state is reset before the clock starts, so passes do not depend on each other. pcm must have
// room for kPcmFrameBytes per frame.
double deco_pass(deco::AdpcmFrameFn kernel, const std::vector<std::uint8_t> &codes, std::vector<std::uint8_t> &pcm) {
    deco::AdpcmState state;
    deco::adpcm_reset(&state);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t f = 0; f < codes.size() / deco::kAdpcmFrameBytes; ++f)
        deco::adpcm_decode_frame(&state, codes.data() + deco::kAdpcmFrameBytes * f,
                                 pcm.data() + deco::kPcmFrameBytes * f, kernel);
    return dbench::seconds_since(start);
}

// One libavcodec pass: the seconds taken and the samples it gave, or -1.
double ffmpeg_pass(const std::vector<AVPacket *> &packets, long long &samples) {
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_G726LE);
    // Without the codec the context stays null, the block below is skipped and the result is -1.
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame *frame = av_frame_alloc();
    double seconds = -1;
    if (context && frame) {
        context->sample_rate = kSampleRate;
        av_channel_layout_default(&context->ch_layout, 1);
        // Four bits per code at 8000 codes a second select the 32 kbit/s form of the codec.
        context->bits_per_coded_sample = 4;
        context->thread_count = 1;
        if (avcodec_open2(context, codec, nullptr) == 0) {
            samples = 0;
            bool failed = false;
            const auto start = std::chrono::steady_clock::now();
            // The round after the last packet sends null, which puts the decoder into draining, so
            // samples it still holds are counted too.
            for (std::size_t i = 0; i <= packets.size() && !failed; ++i) {
                if (avcodec_send_packet(context, i < packets.size() ? packets[i] : nullptr) < 0) failed = true;
                int got;
                while ((got = avcodec_receive_frame(context, frame)) == 0) samples += frame->nb_samples;
                // EAGAIN means the decoder wants more input and EOF that it is drained; any other
                // code ends the pass as failed.
                if (got != AVERROR(EAGAIN) && got != AVERROR_EOF) failed = true;
            }
            seconds = failed ? -1 : dbench::seconds_since(start);
        }
    }
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return seconds;
}

// Runs both decoders over one set of codes and prints the medians. The size of codes must be a
// multiple of kPacketBytes, since the loop copies full packets: 40000 bytes give 10.
bool compare(const char *name, const std::vector<std::uint8_t> &codes, int passes) {
    std::vector<AVPacket *> packets;
    for (std::size_t at = 0; at < codes.size(); at += kPacketBytes) {
        AVPacket *packet = av_packet_alloc();
        if (!packet || av_new_packet(packet, kPacketBytes) < 0) return false;
        std::memcpy(packet->data, codes.data() + at, kPacketBytes);
        packets.push_back(packet);
    }
    // One code byte becomes two samples of two bytes, so 40000 bytes need 160000.
    std::vector<std::uint8_t> pcm(codes.size() * 4);
    const deco::AdpcmFrameFn chosen = deco::kernel_table_for(check_cpu_features()).adpcmFrame;
    std::vector<double> decoTimes, referenceTimes, ffmpegTimes, ratios, referenceRatios;
    long long samples = 0;
    // This first round is not recorded; if it fails, the measured passes are skipped.
    bool ok = deco_pass(chosen, codes, pcm) > 0 && ffmpeg_pass(packets, samples) > 0;
    for (int pass = 0; pass < passes && ok; ++pass) {
        double deco, reference, ffmpeg;
        // Swapping the order on odd passes keeps a drift in processor speed from favouring one
        // side.
        if (pass % 2 == 0) {
            deco = deco_pass(chosen, codes, pcm);
            reference = deco_pass(deco::adpcm_frame_c, codes, pcm);
            ffmpeg = ffmpeg_pass(packets, samples);
        } else {
            ffmpeg = ffmpeg_pass(packets, samples);
            reference = deco_pass(deco::adpcm_frame_c, codes, pcm);
            deco = deco_pass(chosen, codes, pcm);
        }
        ok = ffmpeg > 0;
        decoTimes.push_back(deco);
        referenceTimes.push_back(reference);
        ffmpegTimes.push_back(ffmpeg);
        // A ratio above 1 means deco was faster: 0.02 s against 0.01 s gives 2.
        ratios.push_back(ffmpeg / deco);
        referenceRatios.push_back(ffmpeg / reference);
    }
    for (AVPacket *p : packets) av_packet_free(&p);
    // samples holds the count of the last libavcodec pass. For 40000 bytes it must be 80000, so a
    // decoder that drops samples gets no timing printed.
    if (!ok || samples != (long long)codes.size() * 2) {
        std::fprintf(stderr, "deco_vs_ffmpeg_adpcm: libavcodec's decoder failed\n");
        return false;
    }
    const double count = double(codes.size()) * 2;
    std::printf("%-12s samples=%.0f passes=%d deco/s=%.3g c/s=%.3g ffmpeg/s=%.3g ratio=%.3f c_ratio=%.3f\n", name,
                count, passes, count / dbench::median(decoTimes), count / dbench::median(referenceTimes),
                count / dbench::median(ffmpegTimes), dbench::median(ratios), dbench::median(referenceRatios));
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    const int passes = argc > 1 ? std::atoi(argv[1]) : 9;
    // atoi gives 0 for text that is not a number, which is refused here as well.
    if (argc > 2 || passes < 1) {
        std::fprintf(stderr, "usage: deco_vs_ffmpeg_adpcm [PASSES]\n");
        return 2;
    }
    return compare("tone+noise", tone_codes(), passes) && compare("random", random_codes(), passes) ? 0 : 1;
}
