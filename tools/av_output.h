// The exported file, through FFmpeg's libraries: H.264 (libx264), AAC at
// 8000 Hz mono and a subtitle track (mov_text in MP4, SubRip in Matroska),
// muxed by libavformat into an output of the tool's own rules (a temporary
// name renamed when complete).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "output_file.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct AVIOContext;

namespace dtool {

struct AvSettings {
    int width = 0, height = 0, rate = 0;
    bool matroska = false;
    bool subtitles = true;
    int crf = 0;
    std::string preset;
    std::string creationTime;  // ISO 8601, written as the file's creation_time
    std::string title;
};

struct AvOutput {
    AvSettings settings;
    OutputFile file;
    AVIOContext *io = nullptr;
    AVFormatContext *format = nullptr;
    AVCodecContext *video = nullptr, *audio = nullptr, *subtitle = nullptr;
    AVStream *videoStream = nullptr, *audioStream = nullptr, *subtitleStream = nullptr;
    AVFrame *picture = nullptr, *sound = nullptr;
    AVPacket *packet = nullptr;
    std::vector<float> pendingSamples;  // audio not yet a whole AAC frame
    std::int64_t pictures = 0, samples = 0;
    int writeErrno = 0;  // the first failed write's reason
};

// Opens the output file only; av_start writes the header once the metadata
// is known, so that a path that cannot be written fails before decoding.
bool av_open(AvOutput &out, const std::string &path, std::string &error);
bool av_start(AvOutput &out, const AvSettings &settings, std::string &error);
// One 4:2:0 picture of the settings' size, the next in time.
bool av_write_picture(AvOutput &out, const std::uint8_t *yuv420, std::string &error);
bool av_write_samples(AvOutput &out, const std::int16_t *samples, std::size_t count, std::string &error);
// A cue shown from picture first up to, not including, picture end.
bool av_write_cue(AvOutput &out, std::int64_t first, std::int64_t end, const std::string &text, std::string &error);
// Drains the encoders, writes the trailer and renames the file into place.
bool av_finish(AvOutput &out, std::string &error);
// Frees everything and removes the temporary file.
void av_discard(AvOutput &out);

}  // namespace dtool
