// Decoding as a host does. Whether a unit's picture was delivered is told by
// the picture ring: the channel has at least two slots, and the library moves
// ringWrite exactly when a finished picture is copied into the ring, so a
// moved ringWrite means "delivered" and the slot it left holds the picture.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deco/deco.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "commands.h"
#include "format/unit_format.h"
#include "media_writers.h"
#include "overlay_render.h"
#include "picture_limits.h"
#include "progress_line.h"
#include "sound_probe.h"
#include "stream_check.h"
#include "stream_file.h"
#include "unit_builder.h"
#include "unit_reader.h"

namespace dtool {

namespace {

// Serves twice: the unit count is divided by it to space the thumbnails, and the sheet stops
// growing at this many.
constexpr int kSheetPictures = 16;
constexpr int kSheetColumns = 4;

// Ten audio frames of 40 ms each. The remainder of the audio frame count by this number tells how
// far the last buffer is filled.
constexpr int kWaveBufferFrames = 10;  // the library plays audio in buffers of 400 ms

// Returns 1 so that callers can report and leave in one statement. It releases nothing: whatever
// is open must be discarded before the call.
int fail(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco decode: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

void warn(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco decode: %s: warning: %s\n", file.c_str(), message.c_str());
}

// The name that the files in the output folder share: "/rec/cam.1.dstream" gives "cam.1". A
// leading dot starts no extension, so ".cam" stays whole.
std::string base_name(const std::string &path) {
    if (path == "-") return "stream";
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// One line of the JSONL file. It reads the player's state as the unit left it, so it must be
// called after the unit is put and before the changed flags are cleared.
nlohmann::json unit_record(std::size_t index, std::size_t bytes, bool pictureStart, bool delivered,
                           const DecoPlayer &p) {
    nlohmann::json j;
    j["unit"] = index;
    j["bytes"] = bytes;
    j["pictureStart"] = pictureStart;
    j["delivered"] = delivered;
    // Without a picture start the library keeps the header of the unit before.
    if (pictureStart) {
        j["headerValue22"] = p.headerValue22;
        j["headerValue16"] = p.headerValue16;
        j["pictureType"] = p.pictureType == 0 ? "intra" : p.pictureType == 1 ? "inter" : "invalid";
        j["quantiser"] = p.quantiser;
        j["weightMode"] = p.weightMode;
    }
    // Audio is reported only with a delivered picture, the same condition under which samples go
    // to the WAV, so the audioFrames of all lines add up to the frames written there.
    if (delivered) {
        j["audioKind"] = p.audioKind == 1 ? "adpcm" : "pcm";
        j["audioFrames"] = p.audioFrameCount;
    } else {
        j["audioKind"] = nullptr;
        j["audioFrames"] = 0;
    }
    // The overlay fields are recorded even when they are not shown; dateShown and titleShown tell
    // the difference.
    j["date"] = overlay_date_text(p);
    j["dateShown"] = p.dateShown != 0;
    j["dateX"] = p.dateX;
    j["dateY"] = p.dateY;
    j["title"] = overlay_field(p.title, sizeof p.title);
    j["titleShown"] = p.titleShown != 0;
    j["titleX"] = p.titleX;
    j["titleY"] = p.titleY;
    j["text"] = overlay_field(p.text, sizeof p.text);
    j["textX"] = p.textX;
    j["textY"] = p.textY;
    j["dateChanged"] = p.dateChanged != 0;
    j["titleChanged"] = p.titleChanged != 0;
    return j;
}

// The contact sheet while it is collected. The scale and the thumbnail size must be set before the
// first add_thumbnail, because each thumbnail is stored as thumbW * thumbH * 3 bytes without a
// size of its own.
struct Sheet {
    int every = 1;
    int scale = 1;           // thumbnails are the picture divided by this
    int thumbW = 0, thumbH = 0;
    std::vector<std::vector<std::uint8_t>> thumbs;  // RGB
};

// Shrinks by picking, not averaging: the top left pixel of each scale by scale block is kept. With
// scale 2, thumbnail pixel (3, 1) is picture pixel (6, 2).
void add_thumbnail(Sheet &sheet, const std::vector<std::uint8_t> &picture, int width, int height) {
    std::vector<std::uint8_t> rgb;
    yuv420_to_rgb(picture.data(), width, height, rgb);
    std::vector<std::uint8_t> thumb(static_cast<std::size_t>(sheet.thumbW) * sheet.thumbH * 3);
    for (int y = 0; y < sheet.thumbH; ++y) {
        for (int x = 0; x < sheet.thumbW; ++x) {
            // Stays inside the picture because thumbW and thumbH are rounded down: the largest x *
            // scale is below width, and likewise for the rows. Leftover columns and rows at the
            // right and bottom are dropped.
            std::memcpy(&thumb[(static_cast<std::size_t>(y) * sheet.thumbW + x) * 3],
                        &rgb[(static_cast<std::size_t>(y) * sheet.scale * width + x * sheet.scale) * 3], 3);
        }
    }
    sheet.thumbs.push_back(std::move(thumb));
}

// Lays the thumbnails out row by row. With no thumbnail it still writes an image, one empty cell
// in the background grey, so that the width and height never come from zero columns.
bool write_sheet(const Sheet &sheet, const std::string &path, std::string &error) {
    int count = static_cast<int>(sheet.thumbs.size());
    int columns = count < kSheetColumns ? (count > 0 ? count : 1) : kSheetColumns;
    // Rounds up: 6 thumbnails in 4 columns give (6 + 3) / 4 = 2 rows, the second one half filled.
    int rows = count > 0 ? (count + columns - 1) / columns : 1;
    int gap = 4;
    int width = columns * (sheet.thumbW + gap) + gap;
    int height = rows * (sheet.thumbH + gap) + gap;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 32);
    for (int i = 0; i < count; ++i) {
        // Thumbnail 5 lies in column 1 of row 1; at a thumbnail width of 352 its left edge is 4 +
        // 1 * 356 = 360.
        int ox = gap + (i % columns) * (sheet.thumbW + gap);
        int oy = gap + (i / columns) * (sheet.thumbH + gap);
        for (int y = 0; y < sheet.thumbH; ++y) {
            std::memcpy(&rgb[(static_cast<std::size_t>(oy + y) * width + ox) * 3],
                        &sheet.thumbs[static_cast<std::size_t>(i)][static_cast<std::size_t>(y) * sheet.thumbW * 3],
                        static_cast<std::size_t>(sheet.thumbW) * 3);
        }
    }
    return write_png_rgb(path, rgb, width, height, error);
}

// The outputs of one decode: the Y4M alone, or the four files in a folder.
struct Outputs {
    // When set, wav and jsonl are never opened and sheetPath stays empty, so code that touches
    // those must test this first.
    bool y4mOnly = false;
    OutputFile y4m, wav, jsonl;
    std::string sheetPath;
    std::vector<std::string> madeFolders;

    // Also called when open_outputs failed half way, with some of the outputs not opened yet. The
    // files go before the folders that hold them.
    void discard() {
        output_discard(y4m);
        output_discard(wav);
        output_discard(jsonl);
        remove_made_folders(madeFolders);
    }

    // The output whose write failed first, with the system's reason.
    std::pair<std::string, std::string> write_failure() const {
        // No write follows a failed one, so at most one output holds a write error and the order
        // of this search does not matter.
        for (const OutputFile *f : {&y4m, &wav, &jsonl}) {
            if (f->writeError) return {f->path, "cannot write: " + output_write_error(*f)};
        }
        return {y4m.path, "cannot write"};
    }
};

// The extensions of the files the tool writes: a folder named like one is
// almost always a file meant with --y4m-only.
constexpr const char *kFileExtensions[] = {".y4m", ".wav", ".png", ".jsonl", ".dstream", ".h263"};

// Returns the extension that makes the folder name suspicious, or an empty string when the name is
// fine. Trailing slashes are ignored, so "out.y4m/" is caught too; the comparison is case
// sensitive.
std::string file_extension_of_folder(const std::string &path) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    struct stat st;
    if (stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "";  // an existing folder is meant
    for (const char *extension : kFileExtensions) {
        std::size_t n = std::strlen(extension);
        if (name.size() > n && name.compare(name.size() - n, n, extension) == 0) return extension;
    }
    return "";
}

// Sets file before each step, so that after a failure it names the path the error belongs to.
// Outputs opened before the failure stay open; the caller discards them.
bool open_outputs(const DecodeOptions &o, Outputs &out, std::string &file, std::string &error) {
    out.y4mOnly = o.y4mOnly || o.output == "-";
    if (out.y4mOnly) {
        file = o.output;
        return output_open(out.y4m, o.output, error);
    }
    file = o.output;
    if (!make_folders(o.output, out.madeFolders, error)) return false;
    // Input "/rec/cam.dstream" with output "out" gives out/cam.y4m, out/cam.wav, out/cam.osd.jsonl
    // and out/cam.png.
    std::string stem = o.output + "/" + base_name(o.input);
    out.sheetPath = stem + ".png";
    file = stem + ".y4m";
    if (!output_open(out.y4m, file, error)) return false;
    file = stem + ".wav";
    if (!output_open(out.wav, file, error)) return false;
    file = stem + ".osd.jsonl";
    return output_open(out.jsonl, file, error);
}

// Checks the stream first, then opens the outputs, then starts the library, so each early return
// undoes only what exists by then. It returns 0 or 1 and leaves closing the stream to run_decode.
int decode_stream(const DecodeOptions &o, StreamReader &stream) {
    std::string error;
    // A file that can seek tells its damage at open, before any output.
    const bool damageTold = stream.damaged;
    if (damageTold) {
        if (o.strict) return fail(o.input, damage_message(stream));
        warn(o.input, damage_message(stream) + " decoded");
    }
    // Must pass before the size is narrowed to int and used for buffer sizes below.
    std::string sizeProblem = picture_size_problem(stream.width, stream.height);
    if (!sizeProblem.empty()) return fail(o.input, "picture size " + sizeProblem);
    int width = static_cast<int>(stream.width), height = static_cast<int>(stream.height);
    int rate = static_cast<int>(stream.frameRate);
    std::string sizeWarning = stream_size_warning(stream);
    if (!sizeWarning.empty()) {
        if (o.strict) return fail(o.input, sizeWarning);
        warn(o.input, sizeWarning);
    }

    Outputs out;
    std::string file;
    if (!open_outputs(o, out, file, error)) {
        out.discard();
        return fail(file, error);
    }
    OverlayFont font;
    // Closes the font on every return below, including those through abandon.
    struct FontClose {
        OverlayFont &font;
        ~FontClose() { overlay_font_close(font); }
    } fontClose{font};
    // The font serves the burned overlay and the contact sheet. Only --burn-osd makes a missing
    // font fatal; a plain Y4M does not need one.
    if ((o.burnOsd || !out.y4mOnly) && !overlay_font_open(font, error)) {
        if (o.burnOsd) {
            out.discard();
            return fail("--burn-osd", error);
        }
        warn(o.input, error + "; the contact sheet is drawn without the overlay");
    }
    if (Deco_Init() != 0) {
        out.discard();
        return fail(o.input, "the library cannot start");
    }
    // Two is the least that works here: with one slot ringWrite would wrap to its old value and a
    // delivery could not be seen.
    int bufNum = o.play ? 8 : 2;
    int channel = Deco_CreatePlayer(width, height, rate, bufNum, o.play ? 2 : 0);
    if (channel < 0) {
        out.discard();
        Deco_Clear();
        return fail(o.input, "picture size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " or rate " + std::to_string(rate) + " is refused by the library");
    }
    DecoPlayer *player = Deco_GetParam(channel);
    if (o.play) {
        if (!sound_device_available()) warn(o.input, "no sound device; --play keeps the pace without sound");
        Deco_PlayAudio(channel);
    }
    // The way out for failures while the channel exists. Once the channel is deleted below,
    // failures must discard the outputs themselves instead.
    auto abandon = [&](const std::string &where, const std::string &message) {
        out.discard();
        Deco_DeletePlayer(channel);
        Deco_Clear();
        return fail(where, message);
    };

    std::string header = y4m_stream_header(width, height, rate);
    // The first failed write stops the decode; its output keeps the reason.
    bool written = true;
    // After a failed write the short circuit skips all later ones, and the loop ends at its next
    // test.
    auto put = [&](OutputFile &f, const void *data, std::size_t n) { written = written && output_write(f, data, n); };
    put(out.y4m, header.data(), header.size());
    if (!out.y4mOnly) {
        // An output that cannot be rewound gets the length "unknown" now.
        std::vector<std::uint8_t> placeholder = wav_header(out.wav.seekable ? 0 : kWavUnknownLength);
        // Holds the place at the front of the file that the final header overwrites after the
        // loop.
        put(out.wav, placeholder.data(), placeholder.size());
    }

    // Full size luma plus two quarter size chroma planes: 352x288 gives 101376 * 3 / 2 = 152064
    // bytes.
    const std::size_t pictureBytes = static_cast<std::size_t>(width) * height * 3 / 2;
    // The spacing rounds up: 100 units give (100 + 15) / 16 = 7, so pictures 0, 7, 14 up to 98
    // make 15 thumbnails.
    Sheet sheet;
    // From a pipe the count is not known: the sheet shows the first pictures.
    sheet.every = static_cast<int>((stream.unitCount + kSheetPictures - 1) / kSheetPictures);
    // A count of zero gives a spacing of zero, and the loop divides by it.
    if (sheet.every < 1) sheet.every = 1;
    // Rounds up so that no thumbnail is wider than 352: width 704 gives scale 2, width 720 gives
    // scale 3 and thumbnails 240 wide.
    sheet.scale = (width + 351) / 352;
    sheet.thumbW = width / sheet.scale;
    sheet.thumbH = height / sheet.scale;

    ProgressLine progress = progress_start();
    // The data length for the final WAV header. audioFrames is kept apart because playing needs it
    // even when no WAV is written.
    std::uint32_t audioBytes = 0;
    long long audioFrames = 0;
    std::size_t pictures = 0;
    std::vector<std::uint8_t> picture(pictureBytes);
    auto started = std::chrono::steady_clock::now();
    while (written && stream_next_unit(stream)) {
        const std::size_t i = stream.unitIndex;
        const std::vector<std::uint8_t> &unit = stream.unit;
        if (o.play) {
            // Each unit waits for a time counted from the start, not from the unit before, so
            // delays do not add up. At rate 25, unit 50 is due after 2 seconds.
            std::this_thread::sleep_until(started + std::chrono::microseconds(1000000LL * static_cast<long long>(i) / rate));
        }
        // Must be read before the unit is put: it is both the mark to compare with and the index
        // of the slot the picture lands in.
        int before = player->ringWrite;
        if (Deco_PutStreamData(channel, unit.data(), static_cast<int32_t>(unit.size())) != 0) {
            return abandon(o.input, "unit " + std::to_string(i) + " is refused by the library");
        }
        bool delivered = player->ringWrite != before;
        if (delivered) {
            std::memcpy(picture.data(), player->ringMemory + static_cast<std::size_t>(before) * pictureBytes, pictureBytes);
            int frames = player->audioFrameCount;
            audioFrames += frames;
            if (!out.y4mOnly) {
                put(out.wav, player->currentStore.pcm, static_cast<std::size_t>(frames) * deco::kPcmFrameBytes);
                audioBytes += static_cast<std::uint32_t>(frames) * deco::kPcmFrameBytes;
                // The limit matters for pipes, where the spacing is 1 and each picture would
                // otherwise become a thumbnail.
                if (pictures % static_cast<std::size_t>(sheet.every) == 0 && sheet.thumbs.size() < kSheetPictures) {
                    // Drawn on a copy, and before the burning below: the Y4M must stay without the
                    // overlay unless --burn-osd is given, and the sheet must not get it twice.
                    std::vector<std::uint8_t> drawn = picture;
                    draw_overlay(font, drawn.data(), *player);
                    add_thumbnail(sheet, drawn, width, height);
                }
            }
            if (o.burnOsd) draw_overlay(font, picture.data(), *player);
            put(out.y4m, kY4mFrameHeader, std::strlen(kY4mFrameHeader));
            put(out.y4m, picture.data(), pictureBytes);
            ++pictures;
        }
        if (!out.y4mOnly) {
            bool pictureStart = find_picture_start(unit.data(), unit.size()) != kNoPictureStart;
            // Indent -1 keeps the record on one line, as JSONL needs. The replace handler matters
            // because overlay text may hold bytes that are not UTF-8, on which dump would throw by
            // default.
            std::string line = unit_record(i, unit.size(), pictureStart, delivered, *player)
                                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
            put(out.jsonl, line.data(), line.size());
        }
        // A host clears the flags once it has redrawn the overlay.
        player->dateChanged = 0;
        player->titleChanged = 0;
        if (o.play) {
            std::uint8_t *shown = nullptr;
            Deco_GetPicture(channel, &shown);
        }
        // Without the count (a pipe) the fraction is not known.
        progress_update(progress, stream.counted ? static_cast<double>(i + 1) / static_cast<double>(stream.unitCount) : -1.0,
                        i + 1, stream.unitCount, pictures);
    }
    if (!stream.counted && stream.unitsRead > 0) progress_update(progress, -1.0, stream.unitsRead, 0, pictures, true);
    // Tested first because a failed write also ends the loop, before the stream has reached its
    // end.
    if (!written) {
        const auto [where, why] = out.write_failure();
        return abandon(where, why);
    }
    // The loop ends the same way at the end of the stream and on a read error; only readError
    // tells them apart.
    if (!stream.readError.empty()) return abandon(o.input, "read failed: " + stream.readError);
    if (stream.damaged && !damageTold) {
        // Read from a pipe: the damage is known only now.
        if (o.strict) return abandon(o.input, damage_message(stream));
        warn(o.input, damage_message(stream) + " decoded");
    }
    if (o.play) {
        // The library plays whole buffers: fill the last one up with silence
        // carried by a unit that repeats the last picture.
        int partial = static_cast<int>(audioFrames % kWaveBufferFrames);
        // 23 audio frames leave 3 in the last buffer, so 7 of silence follow. Without a picture
        // there is nothing to repeat. The silence is not counted in audioBytes and does not reach
        // the WAV.
        if (pictures > 0 && partial > 0) {
            UnitAudio silence;
            silence.adpcm = false;
            silence.frames = kWaveBufferFrames - partial;
            silence.bytes.assign(static_cast<std::size_t>(silence.frames) * deco::kPcmFrameBytes, 0);
            std::vector<std::uint8_t> pad = build_repeat_unit(width, height, silence);
            Deco_PutStreamData(channel, pad.data(), static_cast<int32_t>(pad.size()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(900));  // let the last buffers sound
    }
    // Nothing below reads the player, so the library is shut down before the files are finished.
    Deco_DeletePlayer(channel);
    Deco_Clear();

    // Without --strict this is only a warning, and the outputs are still committed, with no
    // picture in them.
    if (pictures == 0) {
        std::string message = "no unit gave a picture (" + count_of(stream.unitsRead, "unit", "units") + " read)";
        if (o.strict) {
            out.discard();
            return fail(o.input, message);
        }
        warn(o.input, message);
    }
    // Must come before the commit, while the file is still open. An output that cannot be rewound
    // keeps the unknown length written at the start.
    if (!out.y4mOnly && out.wav.seekable) {
        std::vector<std::uint8_t> finalHeader = wav_header(audioBytes);
        if (std::fseek(out.wav.file, 0, SEEK_SET) != 0 ||
            !output_write(out.wav, finalHeader.data(), finalHeader.size())) {
            out.discard();
            return fail(out.wav.path, "cannot write the WAV header");
        }
    }
    for (OutputFile *f : {&out.y4m, &out.wav, &out.jsonl}) {
        // With the Y4M alone, the other two were never opened.
        if (!f->file) continue;
        if (!output_commit(*f, error)) {
            out.discard();
            return fail(f->path, error);
        }
    }
    keep_made_folders(out.madeFolders);
    // The sheet comes last, after the other files are committed: a failure here gives status 1 but
    // leaves them in place.
    if (!out.y4mOnly && !write_sheet(sheet, out.sheetPath, error)) return fail(out.sheetPath, error);
    if (!out.y4mOnly && pictures > 0 && audioFrames == 0) {
        std::fprintf(stderr, "deco decode: %s: no unit carries audio; %s holds no samples (a WAV header only)\n",
                     o.input.c_str(), out.wav.path.c_str());
    }
    return 0;
}

}  // namespace

// Returns 2 for a doubtful command line, 1 for a failed decode and 0 otherwise. The folder name is
// checked before the input is opened, so a mistyped -o creates nothing.
int run_decode(const DecodeOptions &o) {
    if (!o.y4mOnly && o.output != "-") {
        if (std::string extension = file_extension_of_folder(o.output); !extension.empty()) {
            std::fprintf(stderr,
                         "deco decode: -o %s would make a folder named like a %s file; for the pictures alone in "
                         "that file give --y4m-only -o %s (see deco help decode)\n",
                         o.output.c_str(), extension.c_str(), o.output.c_str());
            return 2;
        }
    }
    StreamReader stream;
    std::string error;
    if (!stream_open(stream, o.input, error)) return fail(o.input, error);
    int status = decode_stream(o, stream);
    stream_close(stream);
    return status;
}

}  // namespace dtool
