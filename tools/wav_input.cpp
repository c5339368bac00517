/*
 * Reads audio through libsndfile into 16-bit mono samples at kRate, keeping at most maxSamples and
 * noting any conversion or missing data in the result. The file and memory entry points differ in
 * how bytes are fetched; both end in read_open, which copies samples already in the wanted form
 * and sends others through read_converted. Where the bytes can be read at any offset, riff_cut
 * first compares the header's data length with the real size. A pipe allows no such look ahead, so
 * it is read to its end and the frames are counted instead.
 */
#include "wav_input.h"
#include "format/unit_format.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dtool {

namespace {

constexpr int kRate = deco::kAudioSampleRate;
constexpr sf_count_t kBlockFrames = 4096;
// Writers that cannot seek back to fill in the length write 0xFFFFFFFF (or
// sox's 0x7FFFF000, or 0): no length at all, read until the data ends.
constexpr std::uint64_t kPlaceholderLength = 0x7FFFF000;

std::string channels_text(int channels) {
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + " channels";
}

std::uint32_t load_le32(const std::uint8_t *p) {
    // The top byte is widened to unsigned first, since shifting a promoted int by 24 could run
    // into its sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

using ReadAt = std::function<std::size_t(std::uint64_t offset, std::uint8_t *to, std::size_t n)>;

// For a RIFF WAVE file whose data chunk claims more bytes than the file
// holds: where the data ends. libsndfile reads such a file without a word.
std::string riff_cut(const ReadAt &read_at, std::uint64_t fileBytes) {
    std::uint8_t head[12];
    // Input that is too short or not RIFF WAVE yields no message here; whether it can be read at
    // all is left to libsndfile.
    if (read_at(0, head, sizeof head) < sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        return "";
    }
    std::uint64_t at = sizeof head;
    std::uint8_t chunk[8];
    while (at + sizeof chunk <= fileBytes && read_at(at, chunk, sizeof chunk) == sizeof chunk) {
        std::uint64_t size = load_le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // With the data chunk at byte 36 declaring 1000 bytes, end is 36 + 8 + 1000 = 1044; a
            // file of 544 bytes is reported as 500 short.
            std::uint64_t end = at + sizeof chunk + size;
            if (size == 0 || size >= kPlaceholderLength || end <= fileBytes) return "";
            return "byte " + std::to_string(fileBytes) + ": the audio data ends there, " +
                   std::to_string(end - fileBytes) + " bytes short of the " + std::to_string(size) +
                   " its data chunk at byte " + std::to_string(at) + " declares";
        }
        // RIFF pads chunks to an even length that the size field leaves out: a size of 5 moves on
        // by 8 + 5 + 1 = 14. The sum is 64 bits wide, so a large 32-bit size cannot wrap it back.
        at += sizeof chunk + size + (size & 1);
    }
    return "";
}

// Bytes per frame of the PCM encodings, 0 for the others.
sf_count_t pcm_frame_bytes(const SF_INFO &info) {
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return info.channels;
    case SF_FORMAT_PCM_16: return 2 * info.channels;
    case SF_FORMAT_PCM_24: return 3 * info.channels;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4 * info.channels;
    case SF_FORMAT_DOUBLE: return 8 * info.channels;
    // Without a fixed number of bytes per frame here, read_open skips its length check, as frames
    // cannot be turned into byte positions.
    default: return 0;
    }
}

void keep(WavInput &out, const std::int16_t *samples, std::size_t n, std::size_t maxSamples) {
    // Cannot wrap below zero: out starts empty, and this function is the one place that appends to
    // samples, never past maxSamples. Once full, further samples are dropped.
    std::size_t room = maxSamples - out.samples.size();
    out.samples.insert(out.samples.end(), samples, samples + (n < room ? n : room));
}

// Mixes each block down by the channels' mean and resamples it as it comes.
bool read_converted(SNDFILE *f, const SF_INFO &info, std::size_t maxSamples, bool toEnd, WavInput &out,
                    sf_count_t &framesRead, std::string &error) {
    const std::size_t channels = static_cast<std::size_t>(info.channels);
    const double ratio = static_cast<double>(kRate) / info.samplerate;
    SRC_STATE *resampler = nullptr;
    if (info.samplerate != kRate) {
        // libsamplerate handles ratios from 1/256 to 256, so an extreme rate in the header is
        // refused with a message of its own.
        if (!src_is_valid_ratio(ratio)) {
            error = "a sample rate of " + std::to_string(info.samplerate) + " Hz cannot be converted to " +
                    std::to_string(kRate) + " Hz";
            return false;
        }
        int status = 0;
        // One channel, because the mixing down comes before the resampling.
        resampler = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &status);
        if (!resampler) {
            error = std::string("resampling failed: ") + src_strerror(status);
            return false;
        }
    }
    std::vector<float> interleaved(static_cast<std::size_t>(kBlockFrames) * channels);
    std::vector<float> mono(static_cast<std::size_t>(kBlockFrames));
    // The resampler fills this as often as a block needs, whatever the ratio.
    std::vector<float> resampled(static_cast<std::size_t>(kBlockFrames));
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kBlockFrames));
    bool ended = false;
    // With toEnd the loop goes on after maxSamples is reached; keep drops the surplus, while
    // framesRead still counts it for the length check in read_open.
    while (!ended && (toEnd || out.samples.size() < maxSamples)) {
        sf_count_t got = sf_readf_float(f, interleaved.data(), kBlockFrames);
        ended = got <= 0;
        // The last pass still runs with no input, so that the resampler learns of the end and
        // hands over the samples it holds back. Leaving the loop here would cut off the tail.
        if (ended) got = 0;
        framesRead += got;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            float sum = 0;
            for (std::size_t c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
            // The mean keeps full-scale input within full scale, where a plain sum of two loud
            // channels would clip. Values of 0.5 and -0.1 give 0.2.
            mono[i] = sum / static_cast<float>(channels);
        }
        if (!resampler) {
            // A file at kRate with several channels comes this way: mixed down but not resampled.
            src_float_to_short_array(mono.data(), pcm.data(), static_cast<int>(got));
            keep(out, pcm.data(), static_cast<std::size_t>(got), maxSamples);
            continue;
        }
        SRC_DATA data{};
        data.data_in = mono.data();
        data.input_frames = static_cast<long>(got);
        data.src_ratio = ratio;
        data.end_of_input = ended ? 1 : 0;
        // At the end the resampler gives what it holds back over several calls.
        do {
            // The buffer is offered afresh on each turn, as keep has already copied out what the
            // last one produced.
            data.data_out = resampled.data();
            data.output_frames = static_cast<long>(resampled.size());
            int status = src_process(resampler, &data);
            if (status != 0) {
                src_delete(resampler);
                error = std::string("resampling failed: ") + src_strerror(status);
                return false;
            }
            src_float_to_short_array(resampled.data(), pcm.data(), static_cast<int>(data.output_frames_gen));
            keep(out, pcm.data(), static_cast<std::size_t>(data.output_frames_gen), maxSamples);
            // Unused input goes round again. At a ratio of 2, a full block of 4096 frames makes
            // about 8192, more than resampled holds, so one call cannot finish it. After the end,
            // the loop runs until a call produces nothing.
            data.data_in += data.input_frames_used;
            data.input_frames -= data.input_frames_used;
        } while (data.input_frames > 0 || (ended && data.output_frames_gen > 0));
    }
    // src_delete accepts null, which is what resampler is when the rates already match.
    src_delete(resampler);
    return true;
}

// Reads an open file; toEnd for a pipe, which has no cut to walk to: its
// shortfall against the header's length is the damage.
bool read_open(SNDFILE *f, const SF_INFO &info, std::size_t maxSamples, bool toEnd, WavInput &out,
               std::string &error) {
    // Both values are divisors in read_converted, so zero must not get past this point.
    if (info.channels < 1 || info.samplerate < 1) {
        error = "no audio channel";
        return false;
    }
    sf_count_t framesRead = 0;
    if (info.samplerate == kRate && info.channels == 1) {
        // Already the unit's form: the samples go in unchanged.
        std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockFrames));
        while (toEnd || out.samples.size() < maxSamples) {
            // Counts single samples, which equal frames here because there is one channel.
            sf_count_t got = sf_read_short(f, block.data(), kBlockFrames);
            if (got <= 0) break;
            framesRead += got;
            keep(out, block.data(), static_cast<std::size_t>(got), maxSamples);
        }
    } else {
        if (!read_converted(f, info, maxSamples, toEnd, out, framesRead, error)) return false;
        out.conversion = std::to_string(info.samplerate) + " Hz " + channels_text(info.channels) + " converted to " +
                         std::to_string(kRate) + " Hz mono";
    }
    const sf_count_t frameBytes = pcm_frame_bytes(info);
    // Applies to pipes alone, as riff_cut has covered the other sources. For 16-bit stereo with
    // 1000 frames declared and 600 read, the message names byte 2400 of 4000. Placeholder lengths
    // are left out, since a stream that carries one has declared no real length.
    if (toEnd && frameBytes > 0 && framesRead < info.frames &&
        static_cast<std::uint64_t>(info.frames) * static_cast<std::uint64_t>(frameBytes) < kPlaceholderLength) {
        out.damage = "the audio data ends after byte " + std::to_string(framesRead * frameBytes) +
                     " of its data chunk, which declares " + std::to_string(info.frames * frameBytes);
    }
    return true;
}

struct MemorySource {
    const std::uint8_t *data;
    sf_count_t size;
    sf_count_t pos = 0;
};

sf_count_t memory_length(void *user) { return static_cast<MemorySource *>(user)->size; }

sf_count_t memory_seek(sf_count_t offset, int whence, void *user) {
    MemorySource &m = *static_cast<MemorySource *>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m.pos : m.size;
    // Compared by subtracting base, so a huge offset cannot overflow the sum. With size 100 and
    // pos 40, moving on by 61 is refused because 61 > 60, and pos stays where it was.
    if (offset < -base || offset > m.size - base) return -1;
    m.pos = base + offset;
    return m.pos;
}

sf_count_t memory_read(void *to, sf_count_t count, void *user) {
    MemorySource &m = *static_cast<MemorySource *>(user);
    // Cut to what is left; at the end this returns 0, which libsndfile takes as end of file.
    sf_count_t n = count < m.size - m.pos ? count : m.size - m.pos;
    if (n <= 0) return 0;
    std::memcpy(to, m.data + m.pos, static_cast<std::size_t>(n));
    m.pos += n;
    return n;
}

// Fills the write slot of the callback table; the source is opened with SFM_READ.
sf_count_t memory_write(const void *, sf_count_t, void *) { return 0; }

sf_count_t memory_tell(void *user) { return static_cast<MemorySource *>(user)->pos; }

}  // namespace

bool read_wav_8k_mono(const std::string &path, std::size_t maxSamples, WavInput &out, std::string &error) {
    // Reset first, so a failed read leaves no samples or notes from an earlier one.
    out = WavInput{};
    const bool standardInput = path == "-";
    int fd = standardInput ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Also true for standard input redirected from a file, which is then checked like a named one.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        // Standard input may already have been read in part, so offsets count from its current
        // position and the size is reduced to match.
        const off_t base = standardInput ? lseek(fd, 0, SEEK_CUR) : 0;
        ReadAt read_at = [fd, base](std::uint64_t offset, std::uint8_t *to, std::size_t n) {
            // pread leaves the descriptor's position alone, so libsndfile still starts at the
            // header after riff_cut has walked the chunks.
            ssize_t got = pread(fd, to, n, base + static_cast<off_t>(offset));
            return got > 0 ? static_cast<std::size_t>(got) : std::size_t(0);
        };
        out.damage = riff_cut(read_at, static_cast<std::uint64_t>(st.st_size - base));
    }
    SF_INFO info{};
    // SF_FALSE keeps the descriptor ours: sf_close leaves it open, and it is closed below once,
    // even when opening the audio failed. Standard input is left open for its owner.
    SNDFILE *f = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    bool read = f != nullptr;
    if (!f) error = sf_strerror(nullptr);
    if (f) {
        read = read_open(f, info, maxSamples, !regular, out, error);
        sf_close(f);
    }
    if (!standardInput) close(fd);
    return read;
}

bool read_wav_8k_mono_memory(const std::uint8_t *data, std::size_t size, std::size_t maxSamples, WavInput &out,
                             std::string &error) {
    out = WavInput{};
    ReadAt read_at = [data, size](std::uint64_t offset, std::uint8_t *to, std::size_t n) {
        // Tested first, because size - offset would wrap round for an offset past the end.
        if (offset >= size) return std::size_t(0);
        std::size_t got = n < size - offset ? n : static_cast<std::size_t>(size - offset);
        std::memcpy(to, data + offset, got);
        return got;
    };
    out.damage = riff_cut(read_at, size);
    // libsndfile keeps a pointer to source and calls back through it, so source must live until
    // sf_close, which comes before the return.
    MemorySource source{data, static_cast<sf_count_t>(size)};
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    SF_INFO info{};
    SNDFILE *f = sf_open_virtual(&io, SFM_READ, &info, &source);
    if (!f) {
        error = sf_strerror(nullptr);
        return false;
    }
    bool read = read_open(f, info, maxSamples, false, out, error);
    sf_close(f);
    return read;
}

}  // namespace dtool
