#include "wav_input.h"
#include "format/unit_format.h"

#include <samplerate.h>
#include <sndfile.h>

namespace dtool {

namespace {

constexpr int kRate = deco::kAudioSampleRate;

std::string channels_text(int channels) {
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + " channels";
}

}  // namespace

bool read_wav_8k_mono(const std::string &path, WavInput &out, std::string &error) {
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(f);
        error = "no audio channel";
        return false;
    }
    out = WavInput{};
    if (info.samplerate == kRate && info.channels == 1) {
        // Already the unit's form: the samples go in unchanged.
        out.samples.resize(static_cast<std::size_t>(info.frames));
        sf_count_t got = sf_read_short(f, out.samples.data(), info.frames);
        sf_close(f);
        if (got != info.frames) {
            out.damage = "audio data ends after " + std::to_string(got) + " of " + std::to_string(info.frames) +
                         " samples";
            out.samples.resize(static_cast<std::size_t>(got));
        }
        return true;
    }
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    sf_count_t got = sf_readf_float(f, interleaved.data(), info.frames);
    sf_close(f);
    if (got != info.frames) {
        out.damage = "audio data ends after " + std::to_string(got) + " of " + std::to_string(info.frames) +
                     " frames";
    }
    // Channels are mixed down by their mean.
    std::vector<float> mono(static_cast<std::size_t>(got));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += interleaved[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)];
        mono[i] = sum / static_cast<float>(info.channels);
    }
    std::vector<float> resampled;
    if (info.samplerate == kRate) {
        resampled = std::move(mono);
    } else if (!mono.empty()) {
        double ratio = static_cast<double>(kRate) / info.samplerate;
        resampled.resize(static_cast<std::size_t>(static_cast<double>(mono.size()) * ratio) + 1);
        SRC_DATA data{};
        data.data_in = mono.data();
        data.input_frames = static_cast<long>(mono.size());
        data.data_out = resampled.data();
        data.output_frames = static_cast<long>(resampled.size());
        data.src_ratio = ratio;
        int status = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1);
        if (status != 0) {
            error = std::string("resampling failed: ") + src_strerror(status);
            return false;
        }
        resampled.resize(static_cast<std::size_t>(data.output_frames_gen));
    }
    out.samples.resize(resampled.size());
    src_float_to_short_array(resampled.data(), out.samples.data(), static_cast<int>(resampled.size()));
    out.conversion = std::to_string(info.samplerate) + " Hz " + channels_text(info.channels) + " converted to " +
                     std::to_string(kRate) + " Hz mono";
    return true;
}

}  // namespace dtool
