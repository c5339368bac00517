// Export: a time range of one or more recordings as one H.264/AAC file with
// the overlay as a subtitle track, or the picture shown at one time as a
// PNG. Decoding starts at the last intra picture before --from (or --at),
// so that the pictures after it have their references; nothing before
// --from is encoded.
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <deco/deco.h>
#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "av_output.h"
#include "commands.h"
#include "format/unit_format.h"
#include "media_writers.h"
#include "overlay_render.h"
#include "picture_limits.h"
#include "progress_line.h"
#include "stream_check.h"
#include "stream_file.h"
#include "unit_reader.h"

namespace dtool {

namespace {

constexpr long long kOpenEnd = std::numeric_limits<long long>::max();
constexpr long long kOpenStart = std::numeric_limits<long long>::min();

int fail(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco export: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

int usage(const std::string &message) {
    std::fprintf(stderr, "deco export: %s (see deco help export)\n", message.c_str());
    return 2;
}

void warn(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco export: %s: warning: %s\n", file.c_str(), message.c_str());
}

// Overlay times compare as the number yyyymmddhhmmss: the order of the
// calendar, without needing one.
long long time_key(int year, int month, int day, int hour, int minute, int second) {
    return ((((year * 100LL + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

long long record_time(const DecoPlayer &p) {
    return time_key(p.osdYear, p.osdMonth, p.osdDay, p.osdHour, p.osdMinute, p.osdSecond);
}

// 'YYYY-MM-DD hh:mm:ss', each field in its range.
bool parse_time(const std::string &text, long long &key) {
    int y, mo, d, h, mi, s;
    char end;
    if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &end) != 6) {
        return false;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 0 || h < 0 || mi < 0 || s < 0) {
        return false;
    }
    key = time_key(y, mo, d, h, mi, s);
    return true;
}

// ASS text of the overlay for a cue: its lines joined by ASS's line break,
// the characters that ASS reads as commands replaced.
std::string cue_line(std::string_view bytes) {
    std::string out;
    for (char c : overlay_utf8(bytes)) {
        if (c == '{') out += '(';
        else if (c == '}') out += ')';
        else if (c == '\\') out += '/';
        else out += c;
    }
    return out;
}

std::string cue_text(const DecoPlayer &p) {
    std::string text;
    auto add = [&](const std::string &line) {
        if (line.empty()) return;
        if (!text.empty()) text += "\\N";
        text += line;
    };
    if (p.dateShown) add(overlay_date_text(p));
    if (p.titleShown) add(cue_line(overlay_field(p.title, sizeof p.title)));
    add(cue_line(overlay_field(p.text, sizeof p.text)));
    return text;
}

// The one place that reads the inputs, unit by unit: each input's header,
// then its units in order with the fraction of all input bytes read so far
// (negative when an input is a pipe). Either callback returns false to stop.
struct UnitFeed {
    std::function<bool(const std::string &file, int width, int height, int rate)> header;
    std::function<bool(const std::uint8_t *unit, std::size_t bytes, double fraction)> unit;
};

bool read_inputs(const std::vector<std::string> &inputs, const UnitFeed &feed, std::string &file, std::string &error) {
    double total = 0, done = 0;
    for (const std::string &input : inputs) {
        struct stat st;
        bool known = total >= 0 && stat(input.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        total = known ? total + static_cast<double>(st.st_size) : -1.0;
    }
    for (const std::string &input : inputs) {
        file = input;
        StreamReader stream;
        if (!stream_open(stream, input, error)) return false;
        // A file that can seek tells its damage at open, a pipe at its end.
        const bool damageTold = stream.damaged;
        if (damageTold) warn(input, damage_message(stream) + " exported");
        if (const std::string size = stream_size_warning(stream); !size.empty()) warn(input, size);
        bool more = feed.header(input, static_cast<int>(stream.width), static_cast<int>(stream.height),
                                static_cast<int>(stream.frameRate));
        while (more && stream_next_unit(stream)) {
            done += static_cast<double>(stream.unit.size() + 4);
            more = feed.unit(stream.unit.data(), stream.unit.size(), total > 0 ? done / total : -1.0);
        }
        if (more && !stream.readError.empty()) error = "read failed: " + stream.readError;
        if (more && stream.damaged && !damageTold) warn(input, damage_message(stream) + " exported");
        stream_close(stream);
        if (!error.empty()) return false;
        if (!more) return true;
    }
    return true;
}

struct Export {
    const ExportOptions &o;
    long long from = kOpenStart, to = kOpenEnd, at = 0;
    bool snapshot = false;

    std::string input;  // the one being read
    int channel = -1;
    DecoPlayer *player = nullptr;
    int width = 0, height = 0, rate = 0;

    // Before the range begins only intra pictures are decoded, on a channel
    // of their own, for their times; the units since the last one wait here
    // and are decoded once an intra picture at or after the start shows
    // that the range begins among them.
    bool seeking = false;
    long long start = kOpenStart;  // --from, or --at
    int probeChannel = -1;
    std::vector<std::vector<std::uint8_t>> waiting;
    std::size_t waitingBytes = 0;
    std::vector<std::uint8_t> picture, drawn;  // the last delivered picture; it drawn with the overlay
    std::vector<std::uint8_t> shot;            // the snapshot
    bool matroska = false;
    OverlayFont font;

    AvOutput av;
    bool started = false;  // the header is written
    long long written = 0;  // pictures
    long long samples = 0;  // audio samples
    std::string cue;
    long long cueStart = 0;

    bool anyUnit = false, reachedEnd = false, captured = false;
    std::string firstTime, lastTime;
    std::size_t units = 0;
    ProgressLine progress;

    std::string failFile, failMessage;

    explicit Export(const ExportOptions &options) : o(options) {}
    bool stop(const std::string &file, const std::string &message) {
        failFile = file;
        failMessage = message;
        return false;
    }
};

// Each input is a recording of its own, decoded on a fresh channel: its
// first pictures refer to none of the input before, and its overlay starts
// afresh. Only inputs of one size and rate are joined.
bool open_channel(Export &e, const std::string &file, int width, int height, int rate) {
    e.input = file;
    const bool first = e.channel < 0 && e.picture.empty();
    if (!first && (width != e.width || height != e.height || rate != e.rate)) {
        return e.stop(file, "picture size " + std::to_string(width) + "x" + std::to_string(height) + " at " +
                                std::to_string(rate) + " pictures/s differs from the first input's " +
                                std::to_string(e.width) + "x" + std::to_string(e.height) + " at " +
                                std::to_string(e.rate) + "; only inputs of one size and rate are joined");
    }
    std::string problem = picture_size_problem(width, height);
    if (!problem.empty()) return e.stop(file, "picture size " + problem);
    if (e.channel >= 0) Deco_DeletePlayer(e.channel);
    if (e.probeChannel >= 0) Deco_DeletePlayer(e.probeChannel);
    e.channel = Deco_CreatePlayer(width, height, rate, 2, 0);
    e.probeChannel = e.channel >= 0 ? Deco_CreatePlayer(width, height, rate, 2, 0) : -1;
    if (e.channel < 0 || e.probeChannel < 0) {
        return e.stop(file, "picture size " + std::to_string(width) + "x" + std::to_string(height) + " or rate " +
                                std::to_string(rate) + " is refused by the library");
    }
    e.player = Deco_GetParam(e.channel);
    e.seeking = e.start != kOpenStart && e.written == 0 && !e.captured;
    if (first) {
        e.width = width;
        e.height = height;
        e.rate = rate;
        // Black until the first picture is delivered.
        std::size_t luma = static_cast<std::size_t>(width) * height;
        e.picture.assign(luma, 16);
        e.picture.resize(luma * 3 / 2, 128);
    }
    return true;
}

const std::uint8_t *shown_picture(Export &e) {
    if (!e.o.burnOsd) return e.picture.data();
    e.drawn = e.picture;
    draw_overlay(e.font, e.drawn.data(), *e.player);
    return e.drawn.data();
}

bool start_output(Export &e) {
    AvSettings s;
    s.width = e.width;
    s.height = e.height;
    s.rate = e.rate;
    s.matroska = e.matroska;
    s.subtitles = e.o.subtitles;
    s.crf = e.o.crf;
    s.preset = e.o.preset;
    const DecoPlayer &p = *e.player;
    char created[64];
    std::snprintf(created, sizeof created, "%04d-%02d-%02dT%02d:%02d:%02d.000000Z", p.osdYear, p.osdMonth, p.osdDay,
                  p.osdHour, p.osdMinute, p.osdSecond);
    s.creationTime = created;
    s.title = overlay_utf8(overlay_field(p.title, sizeof p.title));
    std::string error;
    if (!av_start(e.av, s, error)) return e.stop(e.o.output, error);
    e.started = true;
    return true;
}

bool write_cue(Export &e) {
    std::string error;
    if (!av_write_cue(e.av, e.cueStart, e.written, e.cue, error)) return e.stop(e.o.output, error);
    return true;
}

// One unit's picture (the last one again when none was delivered), its
// audio (silence when it has none) and the overlay's cue.
bool write_unit(Export &e, bool delivered) {
    if (!e.started && !start_output(e)) return false;
    std::string error;
    std::string text = cue_text(*e.player);
    if (text != e.cue) {
        if (!write_cue(e)) return false;
        e.cue = text;
        e.cueStart = e.written;
    }
    if (!av_write_picture(e.av, shown_picture(e), error)) return e.stop(e.o.output, error);
    int frames = delivered ? e.player->audioFrameCount : 0;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * deco::kSamplesPerAudioFrame);
    const std::uint8_t *pcm = e.player->currentStore.pcm;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    }
    ++e.written;
    // At a rate that does not divide 25 audio frames a second the units
    // carry whole frames and the audio trails the pictures by less than one
    // frame; a whole frame behind means units without audio: silence, so
    // that sound and pictures stay together.
    const long long due = e.written * deco::kAudioSampleRate / e.rate;
    const long long behind = due - e.samples - static_cast<long long>(samples.size());
    if (behind >= deco::kSamplesPerAudioFrame) samples.resize(samples.size() + static_cast<std::size_t>(behind), 0);
    e.samples += static_cast<long long>(samples.size());
    if (!av_write_samples(e.av, samples.data(), samples.size(), error)) return e.stop(e.o.output, error);
    return true;
}

// The snapshot is the first picture of its second, or the last one before
// it when no unit carries that second.
bool take_snapshot_unit(Export &e, bool delivered, long long time) {
    if (time > e.at) {
        e.reachedEnd = true;
        return false;
    }
    if (!delivered) return true;
    const std::uint8_t *shown = shown_picture(e);
    e.shot.assign(shown, shown + e.picture.size());
    e.captured = true;
    return time < e.at;
}

// Decodes a unit on the export's channel and writes it when it lies in the range.
bool decode_unit(Export &e, const std::uint8_t *unit, std::size_t bytes) {
    int before = e.player->ringWrite;
    if (Deco_PutStreamData(e.channel, unit, static_cast<int32_t>(bytes)) != 0) {
        return e.stop(e.input, "a unit is refused by the library");
    }
    const bool delivered = e.player->ringWrite != before;
    if (delivered) {
        const std::size_t n = e.picture.size();
        std::memcpy(e.picture.data(), e.player->ringMemory + static_cast<std::size_t>(before) * n, n);
    }
    const long long time = record_time(*e.player);
    if (!e.anyUnit) e.firstTime = overlay_date_text(*e.player);
    e.anyUnit = true;
    e.lastTime = overlay_date_text(*e.player);
    if (e.snapshot) return take_snapshot_unit(e, delivered, time);
    if (time >= e.to) {
        e.reachedEnd = true;
        // With nothing written yet, reading on finds the inputs' last time for the message.
        return e.written == 0;
    }
    if (time >= e.from && !e.reachedEnd) return write_unit(e, delivered);
    return true;
}

bool decode_waiting(Export &e) {
    bool more = true;
    for (std::size_t i = 0; i < e.waiting.size() && more; ++i) more = decode_unit(e, e.waiting[i].data(), e.waiting[i].size());
    e.waiting.clear();
    e.waitingBytes = 0;
    return more;
}

// An intra picture: its coding type bit, 0, follows the picture start (22
// bits), the host's 18, 8 and 8 bits, 2 + 4 + 4 further header bits and the
// 3-bit weighting mode.
bool is_intra_unit(const std::uint8_t *unit, std::size_t bytes) {
    constexpr std::size_t kCodingTypeBit = 22 + 18 + 8 + 8 + 2 + 4 + 4 + 3;
    std::size_t at = find_picture_start(unit, bytes);
    if (at == kNoPictureStart || (at + kCodingTypeBit) / 8 >= bytes) return false;
    at += kCodingTypeBit;
    return ((unit[at / 8] >> (7 - at % 8)) & 1) == 0;
}

// While seeking, an intra picture before the start drops the units waiting
// (all before it in time); one at or after the start has the waiting units
// decoded, then itself and every unit after it.
bool seek_unit(Export &e, const std::uint8_t *unit, std::size_t bytes) {
    constexpr std::size_t kMaxWaitingBytes = 64u << 20;
    if (is_intra_unit(unit, bytes)) {
        if (Deco_PutStreamData(e.probeChannel, unit, static_cast<int32_t>(bytes)) != 0) {
            return e.stop(e.input, "a unit is refused by the library");
        }
        const DecoPlayer &probe = *Deco_GetParam(e.probeChannel);
        if (!e.anyUnit && e.waiting.empty()) e.firstTime = overlay_date_text(probe);
        e.anyUnit = true;
        e.lastTime = overlay_date_text(probe);
        if (record_time(probe) < e.start) {
            e.waiting.clear();
            e.waitingBytes = 0;
        } else {
            e.seeking = false;
            return decode_waiting(e) && decode_unit(e, unit, bytes);
        }
    } else if (e.waiting.empty() && e.waitingBytes == 0 && !e.anyUnit) {
        // Units before the first intra picture refer to nothing: decoded as they come.
        return decode_unit(e, unit, bytes);
    }
    e.waiting.emplace_back(unit, unit + bytes);
    e.waitingBytes += bytes;
    // Intra pictures too far apart: decode all.
    if (e.waitingBytes > kMaxWaitingBytes) {
        e.seeking = false;
        return decode_waiting(e);
    }
    return true;
}

bool take_unit(Export &e, const std::uint8_t *unit, std::size_t bytes, double fraction) {
    ++e.units;
    bool more = e.seeking ? seek_unit(e, unit, bytes) : decode_unit(e, unit, bytes);
    progress_update(e.progress, fraction, e.units, 0, static_cast<std::size_t>(e.written));
    return more;
}

bool ends_with(const std::string &name, const char *suffix) {
    std::size_t n = std::strlen(suffix);
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, suffix) == 0;
}

bool output_kind_valid(const ExportOptions &o, std::string &message) {
    auto ends = [&](const char *suffix) { return ends_with(o.output, suffix); };
    if (!o.at.empty()) {
        if (!ends(".png")) message = "--at writes a PNG: name the output NAME.png";
        else if (!o.from.empty() || !o.to.empty()) message = "--at takes no --from or --to";
        return message.empty();
    }
    if (ends(".png")) message = "a PNG output needs --at 'YYYY-MM-DD hh:mm:ss'";
    else if (!ends(".mp4") && !ends(".mkv")) message = "the output must be NAME.mp4 or NAME.mkv (or NAME.png with --at)";
    return message.empty();
}

int finish_snapshot(Export &e) {
    if (!e.captured) {
        return fail(e.o.inputs.front(), "no picture at " + e.o.at + "; the inputs hold " + e.firstTime + " to " + e.lastTime);
    }
    if (!e.reachedEnd && e.o.at > e.lastTime) {
        return fail(e.o.inputs.front(), e.o.at + " is after the inputs' last time " + e.lastTime);
    }
    std::vector<std::uint8_t> rgb;
    yuv420_to_rgb(e.shot.data(), e.width, e.height, rgb);
    std::string error;
    if (!write_png_rgb(e.o.output, rgb, e.width, e.height, error)) return fail(e.o.output, error);
    return 0;
}

int finish_export(Export &e) {
    if (e.written == 0) {
        av_discard(e.av);
        std::string range = (e.o.from.empty() ? "the start" : e.o.from) + " to " + (e.o.to.empty() ? "the end" : e.o.to);
        if (!e.anyUnit) return fail(e.o.inputs.front(), "the inputs hold no unit");
        return fail(e.o.inputs.front(), "no unit lies in " + range + "; the inputs hold " + e.firstTime + " to " + e.lastTime);
    }
    std::string error;
    if (!write_cue(e) || !av_finish(e.av, error)) {
        av_discard(e.av);
        return fail(e.o.output, e.failMessage.empty() ? error : e.failMessage);
    }
    return 0;
}

}  // namespace

int run_export(const ExportOptions &o) {
    std::string message;
    if (!output_kind_valid(o, message)) return usage(message);
    Export e(o);
    e.snapshot = !o.at.empty();
    e.matroska = ends_with(o.output, ".mkv");
    if (e.snapshot && !parse_time(o.at, e.at)) return usage("--at '" + o.at + "' is not 'YYYY-MM-DD hh:mm:ss'");
    if (!o.from.empty() && !parse_time(o.from, e.from)) return usage("--from '" + o.from + "' is not 'YYYY-MM-DD hh:mm:ss'");
    if (!o.to.empty() && !parse_time(o.to, e.to)) return usage("--to '" + o.to + "' is not 'YYYY-MM-DD hh:mm:ss'");
    if (e.from >= e.to) return usage("--from " + o.from + " is not before --to " + o.to + ": the range is empty");
    e.start = e.snapshot ? e.at : e.from;

    std::string error;
    if (o.burnOsd && !overlay_font_open(e.font, error)) return fail("--burn-osd", error);
    if (!e.snapshot && !av_open(e.av, o.output, error)) {
        overlay_font_close(e.font);
        return fail(o.output, error);
    }
    if (Deco_Init() != 0) {
        av_discard(e.av);
        overlay_font_close(e.font);
        return fail(o.inputs.front(), "the library cannot start");
    }
    e.progress = progress_start();
    UnitFeed feed;
    // The units still waiting at the end of an input are decoded on its channel.
    feed.header = [&](const std::string &file, int width, int height, int rate) {
        return decode_waiting(e) && open_channel(e, file, width, height, rate);
    };
    feed.unit = [&](const std::uint8_t *unit, std::size_t bytes, double fraction) {
        return take_unit(e, unit, bytes, fraction);
    };
    std::string file;
    bool read = read_inputs(o.inputs, feed, file, error);
    if (read && e.failMessage.empty()) decode_waiting(e);
    progress_update(e.progress, 1.0, e.units, 0, static_cast<std::size_t>(e.written), true);
    if (e.channel >= 0) Deco_DeletePlayer(e.channel);
    if (e.probeChannel >= 0) Deco_DeletePlayer(e.probeChannel);
    Deco_Clear();
    int status;
    if (!read) {
        av_discard(e.av);
        status = fail(file, error);
    } else if (!e.failMessage.empty()) {
        av_discard(e.av);
        status = fail(e.failFile, e.failMessage);
    } else {
        status = e.snapshot ? finish_snapshot(e) : finish_export(e);
    }
    overlay_font_close(e.font);
    return status;
}

}  // namespace dtool
