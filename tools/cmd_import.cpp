// Import: an H.263 baseline stream and optional audio become a stream file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands.h"
#include "format/unit_format.h"
#include "frame_rate_guess.h"
#include "g721.h"
#include "h263_stream.h"
#include "number_parsing.h"
#include "output_file.h"
#include "picture_limits.h"
#include "stream_check.h"
#include "stream_file.h"
#include "unit_builder.h"
#include "wav_input.h"

namespace dtool {

namespace {

// Reports a bad option or combination of options and hands back exit status 2, so that a caller
// can leave with one return statement.
int usage_error(const std::string &message) {
    std::fprintf(stderr, "deco import: %s (see deco help import)\n", message.c_str());
    return 2;
}

// Counterpart of usage_error for trouble with a file or its contents: status 1 instead of 2, with
// the file named in the message.
int runtime_error(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco import: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

// Leaves the exit status alone: an import that only warns still ends with 0.
void warn(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco import: %s: warning: %s\n", file.c_str(), message.c_str());
}

void note(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco import: %s: %s\n", file.c_str(), message.c_str());
}

}  // namespace

// Works in stages: check the options, parse the pictures, settle size and rate, read the audio,
// then build the units in memory. The output is opened only after the last unit is built, so an
// earlier failure leaves it untouched. Returns 0, 1 for file trouble or 2 for bad usage.
int run_import(const ImportOptions &o) {
    UnitOverlay overlay;
    OverlayDate start;
    // An empty string means that no date was asked for. The parsed start is kept apart from
    // overlay.date, which is worked out anew for each unit.
    if (!o.date.empty()) {
        if (!parse_date(o.date, start)) {
            return usage_error("--date '" + o.date + "' is not a date 'YYYY-MM-DD hh:mm:ss' of the years " +
                               std::to_string(kFirstOverlayYear) + ".." + std::to_string(kLastOverlayYear));
        }
        overlay.hasDate = true;
    }
    // A unit carries the texts as bytes: a character beyond ASCII takes two
    // or more of them in UTF-8.
    if (o.title.size() > std::size_t(deco::kMaxTitleLength)) {
        return usage_error("--title is " + std::to_string(o.title.size()) + " bytes long; a unit carries at most " +
                           std::to_string(deco::kMaxTitleLength) + " bytes");
    }
    overlay.title = o.title;
    // The flag decides, not the length of the text, so an empty --text still counts as an overlay.
    if (o.hasText) {
        if (o.text.size() > std::size_t(deco::kMaxTextLength)) {
            return usage_error("--text is " + std::to_string(o.text.size()) + " bytes long; a unit carries at most " +
                               std::to_string(deco::kMaxTextLength) + " bytes");
        }
        overlay.hasText = true;
        overlay.text = o.text;
        overlay.textX = o.textX;
        overlay.textY = o.textY;
    }
    // Decides whether build_unit receives the overlay or a null pointer further down. It must be
    // taken after the three parts above are filled in.
    bool anyOverlay = overlay.hasDate || !overlay.title.empty() || overlay.hasText;
    // Standard input can be read through only once, so it cannot serve both inputs.
    if (o.h263 == "-" && o.wav == "-") return usage_error("the H.263 stream and the audio cannot both be standard input");

    std::vector<std::uint8_t> h263;
    std::string error;
    if (!read_file_bytes(o.h263, h263, error)) return runtime_error(o.h263, error);
    std::vector<std::size_t> starts = find_picture_starts(h263);
    if (starts.empty()) return runtime_error(o.h263, "no H.263 picture start code");

    // Every picture is checked before anything is written. A cut last
    // picture is damage: the pictures before it are imported.
    std::vector<H263Picture> pictures;
    std::vector<int> temporalRefs;
    // 0 means that no --size was given; the first picture then sets both values.
    int width = o.width, height = o.height;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // A picture runs up to the next start code, the last one to the end of the data. With
        // starts 0 and 900 in 2000 bytes the ranges are 0 to 900 and 900 to 2000.
        std::size_t end = k + 1 < starts.size() ? starts[k + 1] : h263.size();
        H263Picture picture;
        std::string where = "picture " + std::to_string(k) + " (byte " + std::to_string(starts[k]) + ")";
        if (!parse_h263_picture(h263, starts[k], end, picture, error)) {
            // Another start code follows, so this is not a cut end, and the import fails whether
            // or not --strict is given.
            if (k + 1 < starts.size()) return runtime_error(o.h263, where + ": " + error);
            std::string message = "byte " + std::to_string(starts[k]) + ": picture " + std::to_string(k) +
                                  " is cut (" + error + "); " + count_of(k, "picture", "pictures") + " before it";
            // With k == 0 there is no earlier picture to import, so even without --strict this is
            // an error. Otherwise the loop ends with pictures 0 to k - 1 kept.
            if (o.strict || k == 0) return runtime_error(o.h263, message);
            warn(o.h263, message + " imported");
            break;
        }
        // Runs for the first picture when no size was given. With --size the width is already set,
        // and even the first picture has to match it.
        if (width == 0) {
            std::string problem = picture_size_problem(picture.width, picture.height);
            if (!problem.empty()) return runtime_error(o.h263, where + ": source format " + problem +
                                                                   ", which the library does not decode");
            width = picture.width;
            height = picture.height;
        }
        if (picture.width != width || picture.height != height) {
            std::string size = std::to_string(width) + "x" + std::to_string(height);
            return runtime_error(o.h263, where + ": source format " + std::to_string(picture.width) + "x" +
                                             std::to_string(picture.height) +
                                             (o.width ? " does not match --size " + size
                                                      : " differs from the first picture's " + size +
                                                            "; a stream file holds one size"));
        }
        pictures.push_back(picture);
        // Kept in step with pictures, one entry each, because the rate is guessed from the
        // sequence of these values.
        temporalRefs.push_back(picture.temporalRef);
    }
    // 0 means that --rate was not given and the rate has to come from the temporal references.
    int rate = o.rate;
    std::string rateText = std::to_string(rate) + " pictures/s", alsoFitting;
    if (rate == 0) {
        const RateGuess guess = guess_frame_rate(temporalRefs);
        rate = guess.rate;
        // The rate is a divisor in the audio and date calculations below, so a guess of 0 must not
        // get past this point.
        if (rate < 1 || rate > 1000) {
            return runtime_error(o.h263, "the temporal references give no picture rate; give --rate");
        }
        // An empty name marks a guess that is only an average. It is still used, but the user is
        // told.
        if (guess.name.empty()) {
            warn(o.h263, "no steady picture rate explains the temporal references (a variable rate, or pictures "
                         "left out); " + std::to_string(rate) + " pictures/s, their average, is taken: give --rate "
                         "to set it");
        }
        rateText = (guess.name.empty() ? std::to_string(rate) : guess.name) + " pictures/s";
        // The name can hold a fraction while the file stores an integer. A name of 29.97 with rate
        // 30 gives "29.97 pictures/s (written as 30: ...)".
        if (!guess.name.empty() && guess.name != std::to_string(rate)) {
            rateText += " (written as " + std::to_string(rate) + ": a stream file holds whole rates)";
        }
        if (!guess.alsoFitting.empty()) {
            std::string others;
            // Joins the names with commas and a final "and": three of them give "10, 12 and 15",
            // two give "10 and 12".
            for (std::size_t i = 0; i < guess.alsoFitting.size(); ++i) {
                others += (i == 0 ? "" : i + 1 == guess.alsoFitting.size() ? " and " : ", ") + guess.alsoFitting[i];
            }
            alsoFitting = others + " pictures/s fit its " + count_of(temporalRefs.size(), "picture", "pictures") +
                          " as well; give --rate if it is one of those";
        }
    }
    // Checked this late because the size may have come from the stream. Valid positions are 0 to
    // width - 1 and 0 to height - 1.
    if (overlay.hasText && (o.textX < 0 || o.textX >= width || o.textY < 0 || o.textY >= height)) {
        return usage_error("--text position " + std::to_string(o.textX) + " " + std::to_string(o.textY) +
                           " lies outside the picture");
    }
    int maxFrames = o.pcm ? kMaxPcmFrames : kMaxAdpcmFrames;
    // The quotient is 25 / rate rounded up, the largest share that one picture must carry: 34 / 10
    // = 3 at 10 pictures/s, 49 / 25 = 1 at 25.
    if (!o.wav.empty() && (25 + rate - 1) / rate > maxFrames) {
        return usage_error("rate " + std::to_string(rate) + " gives more audio per picture than a unit carries");
    }

    // The audio is read before anything is reported, so that its failure
    // follows no line that sounds like success. The pictures' share of it is
    // all that is kept.
    WavInput wav;
    long long frames = 0;
    // Uses the same frames_for_picture calls as the unit loop below, so needed is exactly the
    // number of samples that loop steps through.
    for (std::size_t k = 0; k < pictures.size(); ++k) frames += frames_for_picture(static_cast<long long>(k), rate);
    const std::size_t needed = static_cast<std::size_t>(frames) * deco::kSamplesPerAudioFrame;
    if (!o.wav.empty()) {
        // Asked beforehand so that the message carries the system's reason. "-" names standard
        // input, not a path, and skips the test.
        if (o.wav != "-" && access(o.wav.c_str(), R_OK) != 0) return runtime_error(o.wav, std::strerror(errno));
        if (!read_wav_8k_mono(o.wav, needed, wav, error)) return runtime_error(o.wav, "cannot read the audio: " + error);
    }
    if (overlay.hasDate) {
        // The date advances with the picture time and must stay in the years
        // the overlay can show.
        const long long left = seconds_to_last_date(start);
        // Unit k is dated k / rate whole seconds after the start, so the first one past the limit
        // opens second left + 1. With left = 2 and rate 25, units 0 to 74 fit and unit 75 does
        // not.
        const long long firstOut = (left + 1) * rate;
        if (firstOut < static_cast<long long>(pictures.size())) {
            return usage_error("--date '" + o.date + "': unit " + std::to_string(firstOut) + " would be dated after " +
                               std::to_string(kLastOverlayYear) + "-12-31 23:59:59, the overlay's last date");
        }
    }
    // Comes before the notes below, so that a strict refusal is not preceded by lines about size
    // and rate.
    if (!wav.damage.empty() && o.strict) return runtime_error(o.wav, wav.damage);

    const std::string sizeText = std::to_string(width) + "x" + std::to_string(height);
    // These three conditions exclude one another and name just what was derived; with both --size
    // and --rate given, none of them prints.
    if (o.width == 0 && o.rate == 0) note(o.h263, sizeText + " at " + rateText + ", from the H.263 stream");
    if (o.width != 0 && o.rate == 0) note(o.h263, rateText + ", from the H.263 stream's temporal references");
    if (o.width == 0 && o.rate != 0) note(o.h263, sizeText + ", from the H.263 stream's source format");
    if (!alsoFitting.empty()) note(o.h263, alsoFitting);
    if (!wav.damage.empty()) {
        // Fewer samples than needed means that the damage cut into the pictures' share; otherwise
        // it lies behind the part that is used.
        warn(o.wav, wav.damage + (wav.samples.size() < needed ? "; the pictures after it get silence"
                                                               : "; the pictures' audio comes before it"));
    }
    if (!wav.conversion.empty()) note(o.wav, wav.conversion);

    const std::vector<std::int16_t> &samples = wav.samples;

    StreamFile file;
    file.width = static_cast<std::uint32_t>(width);
    file.height = static_cast<std::uint32_t>(height);
    file.frameRate = static_cast<std::uint32_t>(rate);
    // One coder state runs through all pictures. ADPCM codes depend on the samples before them, so
    // a reset per unit would break the continuity of the sound.
    G721State coder = g721_reset_state();
    // Counts audio frames over the whole stream, not per picture, so each unit takes up the audio
    // where the one before it stopped.
    long long frame = 0;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const H263Picture &picture = pictures[k];
        std::string where = "picture " + std::to_string(k) + " (byte " + std::to_string(picture.startByte) + ")";
        UnitHeader header;
        // Keeps the low 22 bits: unit 4194303 is the last before the number returns to 0.
        header.value22 = static_cast<std::uint32_t>(k) & 0x3FFFFF;
        header.value16 = static_cast<std::uint32_t>(picture.temporalRef);
        header.inter = picture.inter;
        header.quantiser = picture.quantiser;

        UnitAudio audio;
        audio.adpcm = !o.pcm;
        if (!o.wav.empty()) {
            audio.frames = frames_for_picture(static_cast<long long>(k), rate);
            for (int f = 0; f < audio.frames; ++f, ++frame) {
                // Zeroed for each frame, so that positions past the end of the samples stay
                // silent, also when the audio ends in the middle of a frame.
                std::int16_t pcm[deco::kSamplesPerAudioFrame] = {};
                for (int i = 0; i < deco::kSamplesPerAudioFrame; ++i) {
                    std::size_t at = static_cast<std::size_t>(frame) * deco::kSamplesPerAudioFrame + static_cast<std::size_t>(i);
                    if (at < samples.size()) pcm[i] = samples[at];
                }
                if (o.pcm) {
                    for (std::int16_t s : pcm) {
                        // Low byte first, whatever the host's byte order: 0x1234 becomes 0x34,
                        // 0x12.
                        audio.bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
                        audio.bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
                    }
                } else {
                    std::uint8_t coded[deco::kAdpcmFrameBytes];
                    g721_encode_frame(coder, pcm, coded, nullptr);
                    audio.bytes.insert(audio.bytes.end(), coded, coded + deco::kAdpcmFrameBytes);
                }
            }
        }
        // Integer division holds the date for a whole second: at 25 pictures/s units 0 to 24 show
        // the start and unit 25 one second more. Working from k avoids adding up errors.
        if (overlay.hasDate) overlay.date = advance_date(start, static_cast<long long>(k) / rate);
        std::vector<std::uint8_t> unit =
            build_unit(header, h263.data(), picture.mbBitBegin, picture.mbBitEnd, audio, anyOverlay ? &overlay : nullptr);
        if (unit.size() > kMaxUnitBytes) {
            return runtime_error(o.h263, where + ": unit of " + std::to_string(unit.size()) +
                                             " bytes exceeds the limit of " + std::to_string(kMaxUnitBytes));
        }
        file.units.push_back(std::move(unit));
    }
    std::vector<std::uint8_t> bytes = serialise_stream_file(file);
    OutputFile out;
    if (!output_open(out, o.output, error)) return runtime_error(o.output, error);
    // A failed write discards the output instead of committing it.
    if (!output_write(out, bytes.data(), bytes.size())) {
        output_discard(out);
        return runtime_error(o.output, "cannot write: " + output_write_error(out));
    }
    // Committing can fail too, so success is reported only after it.
    if (!output_commit(out, error)) return runtime_error(o.output, error);
    return 0;
}

}  // namespace dtool
