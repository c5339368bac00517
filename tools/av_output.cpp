/*
 * Turns raw pictures, 16-bit samples and text cues into one muxed file, with libavformat writing
 * through callbacks into the output's own file. A run goes av_open, av_start, the av_write calls,
 * then av_finish; av_discard ends a run that failed. Pictures and sound share a path: a reused
 * frame goes to send_packets, which passes the encoder's packets to the interleaving muxer, while
 * a cue is encoded and muxed in one call. The state sits in one AvOutput, whose counters give the
 * timestamps and whose address the I/O context keeps, so it must not move once av_start has run.
 */
#include "av_output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "format/unit_format.h"

namespace dtool {

namespace {

// How much libavformat gathers before it calls write_bytes: 65536 bytes.
constexpr int kIoBufferBytes = 1 << 16;
constexpr int kAudioBitRate = 24000;
constexpr AVRational kCueTimeBase{1, 1000};

// The encoders read the cues' style from an ASS header: the players' own
// font and size (mov_text names its default, Serif), so that neither track
// carries font tags in its cues.
constexpr const char *kCueStyleHeaderBefore =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,";
constexpr const char *kCueStyleHeaderAfter =
    ",16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

std::string av_message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// errno is cleared first so that an old value is not taken for this write's reason, with EIO
// standing in when none is set. Only the first reason is kept, because later failures may just
// follow from it, and failed() prefers it to libav's message.
int write_bytes(void *opaque, std::uint8_t *data, int size) {
    AvOutput &out = *static_cast<AvOutput *>(opaque);
    errno = 0;
    if (output_write(out.file, data, static_cast<std::size_t>(size))) return size;
    if (!out.writeErrno) out.writeErrno = errno ? errno : EIO;
    return AVERROR(out.writeErrno);
}

std::int64_t seek_bytes(void *opaque, std::int64_t offset, int whence) {
    AvOutput &out = *static_cast<AvOutput *>(opaque);
    // AVSEEK_SIZE asks for the file's size and moves nothing. Bytes still in the stdio buffer are
    // flushed first, or fstat would not count them.
    if (whence & AVSEEK_SIZE) {
        struct stat st;
        if (std::fflush(out.file.file) != 0 || fstat(fileno(out.file.file), &st) != 0) return AVERROR(errno);
        return st.st_size;
    }
    // AVSEEK_FORCE is a libav flag that fseeko does not know, so it is masked out.
    if (fseeko(out.file.file, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return ftello(out.file.file);
}

// The reason of a failed libav call: the file's own errno when a write
// failed underneath it, else libav's message.
bool failed(AvOutput &out, int code, const char *what, std::string &error) {
    error = out.writeErrno ? std::strerror(out.writeErrno) : std::string(what) + ": " + av_message(code);
    return false;
}

// Feeds one frame and muxes all packets the encoder has ready, which may be none or several, as
// encoders hold frames back. With a frame the loop ends at EAGAIN, when more input is wanted; a
// null frame starts the final drain, which ends at AVERROR_EOF, and no frame may follow it.
bool send_packets(AvOutput &out, AVCodecContext *codec, AVStream *stream, const AVFrame *frame, std::string &error) {
    int code = avcodec_send_frame(codec, frame);
    if (code < 0) return failed(out, code, "encoder", error);
    for (;;) {
        code = avcodec_receive_packet(codec, out.packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
        if (code < 0) return failed(out, code, "encoder", error);
        // The encoder counts in its own time base, but the muxer may have picked another for the
        // stream when the header was written. With 1/25 and 1/1000, picture 3 goes from 3 to 120.
        av_packet_rescale_ts(out.packet, codec->time_base, stream->time_base);
        out.packet->stream_index = stream->index;
        // This call takes over the packet's reference and leaves the packet blank, so the next
        // round can reuse it without an unref.
        code = av_interleaved_write_frame(out.format, out.packet);
        if (code < 0) return failed(out, code, "cannot write the output", error);
    }
}

// Returns a context that is not opened yet, so that the caller can set its fields before
// finish_encoder. The caller owns the context; the stream belongs to out.format and is freed with
// it, also on failure.
AVCodecContext *open_encoder(AvOutput &out, const char *name, AVStream *&stream, std::string &error) {
    const AVCodec *codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        error = std::string("FFmpeg's libraries have no ") + name + " encoder";
        return nullptr;
    }
    stream = avformat_new_stream(out.format, nullptr);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!stream || !context) {
        error = "out of memory";
        avcodec_free_context(&context);
        return nullptr;
    }
    // Containers such as MP4 keep the codec's setup data in their header instead of in the stream.
    // The flag has to be set before the encoder is opened.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return context;
}

// The parameters are copied only after opening, since that is when the encoder fills in its setup
// data. The stream's time base is only a wish here, which avformat_write_header may change.
bool finish_encoder(AvOutput &out, AVCodecContext *context, AVStream *stream, const char *name, std::string &error) {
    int code = avcodec_open2(context, context->codec, nullptr);
    if (code < 0) return failed(out, code, name, error);
    code = avcodec_parameters_from_context(stream->codecpar, context);
    if (code < 0) return failed(out, code, name, error);
    stream->time_base = context->time_base;
    return true;
}

bool add_video(AvOutput &out, std::string &error) {
    const AvSettings &s = out.settings;
    out.video = open_encoder(out, "libx264", out.videoStream, error);
    if (!out.video) return false;
    out.video->width = s.width;
    out.video->height = s.height;
    // One tick is one picture, so a picture's number serves as its timestamp.
    out.video->time_base = AVRational{1, s.rate};
    out.video->framerate = AVRational{s.rate, 1};
    out.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // 0 lets the encoder choose the number of threads.
    out.video->thread_count = 0;
    av_opt_set(out.video->priv_data, "preset", s.preset.c_str(), 0);
    av_opt_set_double(out.video->priv_data, "crf", s.crf, 0);
    out.videoStream->avg_frame_rate = out.video->framerate;
    return finish_encoder(out, out.video, out.videoStream, "H.264 encoder", error);
}

bool add_audio(AvOutput &out, std::string &error) {
    out.audio = open_encoder(out, "aac", out.audioStream, error);
    if (!out.audio) return false;
    out.audio->sample_rate = deco::kAudioSampleRate;
    // FFmpeg's AAC encoder takes planar float, which is why av_write_samples converts the 16-bit
    // input.
    out.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    out.audio->bit_rate = kAudioBitRate;
    out.audio->time_base = AVRational{1, deco::kAudioSampleRate};
    av_channel_layout_default(&out.audio->ch_layout, 1);
    return finish_encoder(out, out.audio, out.audioStream, "AAC encoder", error);
}

bool add_subtitles(AvOutput &out, std::string &error) {
    out.subtitle = open_encoder(out, out.settings.matroska ? "srt" : "mov_text", out.subtitleStream, error);
    if (!out.subtitle) return false;
    out.subtitle->time_base = kCueTimeBase;
    std::string header = std::string(kCueStyleHeaderBefore) + (out.settings.matroska ? "" : "Serif") + kCueStyleHeaderAfter;
    // The codec context owns this block and frees it, so it must come from libav's allocator. The
    // additional zero byte ends the text and is not counted in subtitle_header_size.
    out.subtitle->subtitle_header = static_cast<std::uint8_t *>(av_mallocz(header.size() + 1));
    if (!out.subtitle->subtitle_header) {
        error = "out of memory";
        return false;
    }
    std::memcpy(out.subtitle->subtitle_header, header.data(), header.size());
    out.subtitle->subtitle_header_size = static_cast<int>(header.size());
    return finish_encoder(out, out.subtitle, out.subtitleStream, "subtitle encoder", error);
}

// Must run after add_audio, because the AAC encoder sets frame_size when it is opened and the
// sound buffer is sized by it.
bool allocate_frames(AvOutput &out, std::string &error) {
    out.picture = av_frame_alloc();
    out.sound = av_frame_alloc();
    out.packet = av_packet_alloc();
    if (!out.picture || !out.sound || !out.packet) {
        error = "out of memory";
        return false;
    }
    out.picture->format = AV_PIX_FMT_YUV420P;
    out.picture->width = out.settings.width;
    out.picture->height = out.settings.height;
    out.sound->format = AV_SAMPLE_FMT_FLTP;
    out.sound->sample_rate = deco::kAudioSampleRate;
    out.sound->nb_samples = out.audio->frame_size;
    av_channel_layout_default(&out.sound->ch_layout, 1);
    if (av_frame_get_buffer(out.picture, 0) < 0 || av_frame_get_buffer(out.sound, 0) < 0) {
        error = "out of memory";
        return false;
    }
    return true;
}

// count may be at most the encoder's frame_size, the size of the sound buffer. The timestamp is
// the number of samples sent before: 0, 1024, 2048 for frames of 1024.
bool encode_samples(AvOutput &out, const float *samples, int count, std::string &error) {
    // The encoder may still hold the previous frame's buffer; this gives the frame a fresh one in
    // that case, so that the copy below does not change sound still in use.
    if (av_frame_make_writable(out.sound) < 0) {
        error = "out of memory";
        return false;
    }
    std::memcpy(out.sound->data[0], samples, static_cast<std::size_t>(count) * sizeof(float));
    out.sound->nb_samples = count;
    out.sound->pts = out.samples;
    out.samples += count;
    return send_packets(out, out.audio, out.audioStream, out.sound, error);
}

}  // namespace

bool av_open(AvOutput &out, const std::string &path, std::string &error) {
    return output_open(out.file, path, error);
}

// The streams and metadata must be complete before the header is written, as it describes them. On
// failure, what was already allocated stays in out for av_discard to free.
bool av_start(AvOutput &out, const AvSettings &settings, std::string &error) {
    out.settings = settings;
    // The tool reports failures itself; the encoders' statistics are not wanted.
    av_log_set_level(AV_LOG_ERROR);
    int code = avformat_alloc_output_context2(&out.format, nullptr, settings.matroska ? "matroska" : "mp4", nullptr);
    if (code < 0) return failed(out, code, "container", error);
    auto *buffer = static_cast<std::uint8_t *>(av_malloc(kIoBufferBytes));
    // Once the context exists, the buffer belongs to it. A null seek callback tells the muxer that
    // it cannot go back in the output.
    out.io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 1, &out, nullptr, write_bytes,
                                         out.file.seekable ? seek_bytes : nullptr)
                    : nullptr;
    if (!out.io) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    out.format->pb = out.io;
    // Marks pb as the caller's, so libavformat does not close it.
    out.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (!add_video(out, error) || !add_audio(out, error)) return false;
    if (settings.subtitles && !add_subtitles(out, error)) return false;
    if (!allocate_frames(out, error)) return false;
    if (!settings.creationTime.empty()) av_dict_set(&out.format->metadata, "creation_time", settings.creationTime.c_str(), 0);
    if (!settings.title.empty()) av_dict_set(&out.format->metadata, "title", settings.title.c_str(), 0);
    AVDictionary *options = nullptr;
    // An MP4 that cannot be rewound is written in fragments.
    if (!settings.matroska && !out.file.seekable) av_dict_set(&options, "movflags", "frag_keyframe+empty_moov", 0);
    code = avformat_write_header(out.format, &options);
    av_dict_free(&options);
    if (code < 0) return failed(out, code, "cannot write the header", error);
    return true;
}

// yuv420 holds three planes without gaps, the two chroma planes at half width and height: 176x144
// takes 25344 + 2 * 6336 = 38016 bytes.
bool av_write_picture(AvOutput &out, const std::uint8_t *yuv420, std::string &error) {
    if (av_frame_make_writable(out.picture) < 0) {
        error = "out of memory";
        return false;
    }
    const int w = out.settings.width, h = out.settings.height;
    const std::uint8_t *plane = yuv420;
    for (int p = 0; p < 3; ++p) {
        int pw = p == 0 ? w : w / 2, ph = p == 0 ? h : h / 2;
        for (int y = 0; y < ph; ++y) {
            // Rows are copied one at a time because linesize may be larger than the plane's width.
            std::memcpy(out.picture->data[p] + static_cast<std::ptrdiff_t>(y) * out.picture->linesize[p],
                        plane + static_cast<std::size_t>(y) * pw, static_cast<std::size_t>(pw));
        }
        plane += static_cast<std::size_t>(pw) * ph;
    }
    out.picture->pts = out.pictures++;
    return send_packets(out, out.video, out.videoStream, out.picture, error);
}

// Takes any number of samples and encodes only whole frames; the rest waits for the next call or
// av_finish. With frames of 1024, two calls of 1000 samples encode nothing, then one frame, and
// leave 976. Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5.
bool av_write_samples(AvOutput &out, const std::int16_t *samples, std::size_t count, std::string &error) {
    for (std::size_t i = 0; i < count; ++i) out.pendingSamples.push_back(static_cast<float>(samples[i]) / 32768.0f);
    const std::size_t frame = static_cast<std::size_t>(out.audio->frame_size);
    std::size_t used = 0;
    while (out.pendingSamples.size() - used >= frame) {
        if (!encode_samples(out, out.pendingSamples.data() + used, static_cast<int>(frame), error)) return false;
        used += frame;
    }
    // Erased once after the loop, so the remaining samples are moved once and not per frame.
    out.pendingSamples.erase(out.pendingSamples.begin(), out.pendingSamples.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
}

// An empty cue, or any cue when there is no subtitle track, counts as success and writes nothing.
// Starts must not go backwards from one cue to the next, as the muxer refuses falling timestamps.
bool av_write_cue(AvOutput &out, std::int64_t first, std::int64_t end, const std::string &text, std::string &error) {
    if (!out.subtitle || end <= first || text.empty()) return true;
    // The fields of an ASS event as libav passes it, without times, which travel in the packet.
    // "Default" must match the style named in the header; the text comes last, so commas in it do
    // no harm.
    std::string line = "0,0,Default,,0,0,0,," + text;
    AVSubtitleRect rect{};
    rect.type = SUBTITLE_ASS;
    rect.ass = line.data();
    AVSubtitleRect *rects[] = {&rect};
    AVSubtitle cue{};
    cue.num_rects = 1;
    cue.rects = rects;
    const AVRational pictureTime{1, out.settings.rate};
    // At 25 pictures a second, pictures 50 to 75 give 2000 to 3000 ms. Both ends are rescaled, not
    // the length, so a cue that starts where another ends gets the same rounded time.
    std::int64_t start = av_rescale_q(first, pictureTime, kCueTimeBase);
    std::int64_t stop = av_rescale_q(end, pictureTime, kCueTimeBase);
    cue.end_display_time = static_cast<std::uint32_t>(stop - start);
    std::uint8_t buffer[4096];
    int size = avcodec_encode_subtitle(out.subtitle, buffer, sizeof buffer, &cue);
    if (size < 0) return failed(out, size, "subtitle encoder", error);
    out.packet->data = buffer;
    out.packet->size = size;
    out.packet->pts = out.packet->dts = start;
    out.packet->duration = stop - start;
    out.packet->stream_index = out.subtitleStream->index;
    av_packet_rescale_ts(out.packet, kCueTimeBase, out.subtitleStream->time_base);
    // The muxer copies the bytes of a packet that is not reference counted.
    int code = av_interleaved_write_frame(out.format, out.packet);
    // The shared packet must not keep the address of a local buffer that is gone after this call.
    out.packet->data = nullptr;
    out.packet->size = 0;
    if (code < 0) return failed(out, code, "cannot write the output", error);
    return true;
}

// Order matters: the leftover samples go in before the encoders are drained, and both drains come
// before the trailer. The subtitle encoder holds nothing back and needs no drain. A failure
// returns without freeing, which leaves that to av_discard.
bool av_finish(AvOutput &out, std::string &error) {
    if (!out.pendingSamples.empty()) {
        // FFmpeg's AAC encoder takes a short last frame.
        if (!encode_samples(out, out.pendingSamples.data(), static_cast<int>(out.pendingSamples.size()), error)) {
            return false;
        }
        out.pendingSamples.clear();
    }
    if (!send_packets(out, out.video, out.videoStream, nullptr, error)) return false;
    if (!send_packets(out, out.audio, out.audioStream, nullptr, error)) return false;
    int code = av_write_trailer(out.format);
    if (code < 0) return failed(out, code, "cannot write the output", error);
    // Pushes the last buffered bytes through write_bytes, so that a write failing only now still
    // stops the commit.
    avio_flush(out.io);
    if (out.io->error < 0) return failed(out, out.io->error, "cannot write the output", error);
    if (!output_commit(out.file, error)) return false;
    av_discard(out);
    return true;
}

// Works on a partly built output too, because libav's free functions accept null pointers and
// reset the ones passed by address.
void av_discard(AvOutput &out) {
    avcodec_free_context(&out.video);
    avcodec_free_context(&out.audio);
    avcodec_free_context(&out.subtitle);
    av_frame_free(&out.picture);
    av_frame_free(&out.sound);
    av_packet_free(&out.packet);
    if (out.format) avformat_free_context(out.format);
    out.format = nullptr;
    // The buffer is freed through the context, since libavformat may have replaced the one
    // allocated in av_start, and avio_context_free does not free it.
    if (out.io) av_freep(&out.io->buffer);
    avio_context_free(&out.io);
    output_discard(out.file);
}

}  // namespace dtool
