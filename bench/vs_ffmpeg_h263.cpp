// Times deco and libavcodec's H.263 decoder on the same pictures in one
// process, pass by pass in alternating order, one thread each:
//   deco_vs_ffmpeg_h263 IN.h263 IN.dstream [PASSES]
// IN.dstream is IN.h263 imported by the deco tool, so both sides decode the
// same macroblock bits. The H.263 file is split into one packet per picture
// before any timing; libavcodec's side is avcodec_send_packet and
// avcodec_receive_frame over those packets, deco's is Deco_PutStreamData
// over the units on a channel without a picture ring. Prints the median
// time of each side and the median of the per-pass ratios.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deco/deco.h>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "bench_stats.h"
#include "h263_stream.h"
#include "stream_file.h"

namespace {

struct Packets {
    std::vector<AVPacket *> list;
    ~Packets() {
        for (AVPacket *p : list) av_packet_free(&p);
    }
};

bool split_pictures(const std::vector<std::uint8_t> &h263, Packets &packets) {
    const std::vector<std::size_t> starts = dtool::find_picture_starts(h263);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : h263.size();
        AVPacket *packet = av_packet_alloc();
        if (!packet || av_new_packet(packet, int(end - starts[i])) < 0) return false;
        std::memcpy(packet->data, h263.data() + starts[i], end - starts[i]);
        packets.list.push_back(packet);
    }
    return !packets.list.empty();
}

// One libavcodec pass over every packet: the seconds taken, or -1. The
// decoder is opened and closed outside the timed part.
double ffmpeg_pass(const Packets &packets, long long &frames) {
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H263);
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame *frame = av_frame_alloc();
    double seconds = -1;
    if (context && frame) {
        context->thread_count = 1;
        if (avcodec_open2(context, codec, nullptr) == 0) {
            frames = 0;
            bool failed = false;
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i <= packets.list.size() && !failed; ++i) {
                // The last round sends the flush and drains what is left.
                const AVPacket *packet = i < packets.list.size() ? packets.list[i] : nullptr;
                if (avcodec_send_packet(context, packet) < 0) failed = true;
                int got;
                while ((got = avcodec_receive_frame(context, frame)) == 0) ++frames;
                if (got != AVERROR(EAGAIN) && got != AVERROR_EOF) failed = true;
            }
            seconds = dbench::seconds_since(start);
            if (failed) seconds = -1;
        }
    }
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return seconds;
}

// One deco pass over every unit on a new channel: the seconds taken, or -1.
double deco_pass(const dtool::StreamFile &stream) {
    const int channel = Deco_CreatePlayer(int(stream.width), int(stream.height), int(stream.frameRate), 0, 0);
    if (channel < 0) return -1;
    double seconds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<std::uint8_t> &unit : stream.units) {
        if (Deco_PutStreamData(channel, unit.data(), std::int32_t(unit.size())) != 0) seconds = -1;
    }
    if (seconds == 0) seconds = dbench::seconds_since(start);
    Deco_DeletePlayer(channel);
    return seconds;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: deco_vs_ffmpeg_h263 IN.h263 IN.dstream [PASSES]\n");
        return 2;
    }
    const int passes = argc == 4 ? std::atoi(argv[3]) : 9;
    std::vector<std::uint8_t> h263, image;
    std::string error;
    dtool::StreamFile stream;
    if (!dtool::read_file_bytes(argv[1], h263, error) || !dtool::read_file_bytes(argv[2], image, error) ||
        !dtool::parse_stream_file(image, stream, error)) {
        std::fprintf(stderr, "deco_vs_ffmpeg_h263: %s\n", error.c_str());
        return 1;
    }
    if (stream.damaged) {
        std::fprintf(stderr, "deco_vs_ffmpeg_h263: %s: %s\n", argv[2], stream.damage.c_str());
        return 1;
    }
    Packets packets;
    if (passes < 1 || !split_pictures(h263, packets) || packets.list.size() != stream.units.size()) {
        std::fprintf(stderr, "deco_vs_ffmpeg_h263: the two files do not hold the same pictures\n");
        return 1;
    }
    if (Deco_Init() != 0) return 1;
    std::vector<double> decoTimes, ffmpegTimes, ratios;
    long long frames = 0;
    // One untimed round each first: page faults and the frame pool.
    bool ok = deco_pass(stream) > 0 && ffmpeg_pass(packets, frames) > 0;
    for (int pass = 0; pass < passes && ok; ++pass) {
        double deco, ffmpeg;
        if (pass % 2 == 0) {
            deco = deco_pass(stream);
            ffmpeg = ffmpeg_pass(packets, frames);
        } else {
            ffmpeg = ffmpeg_pass(packets, frames);
            deco = deco_pass(stream);
        }
        ok = deco > 0 && ffmpeg > 0;
        decoTimes.push_back(deco);
        ffmpegTimes.push_back(ffmpeg);
        ratios.push_back(ffmpeg / deco);
    }
    Deco_Clear();
    if (!ok) {
        std::fprintf(stderr, "deco_vs_ffmpeg_h263: a decoder refused the stream\n");
        return 1;
    }
    const double pictures = double(stream.units.size());
    std::printf("%ux%u pictures=%zu frames=%lld passes=%d deco/s=%.1f ffmpeg/s=%.1f ratio=%.3f\n", stream.width,
                stream.height, stream.units.size(), frames, passes, pictures / dbench::median(decoTimes),
                pictures / dbench::median(ffmpegTimes), dbench::median(ratios));
    return 0;
}
