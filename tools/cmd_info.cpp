// Unit listing. The header and trailer are read by the tool itself (the
// macroblock layer is walked to find where the trailer begins); whether the
// library delivers the picture comes from decoding the unit with it.
#include <cstdio>
#include <deco/deco.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands.h"
#include "picture_limits.h"
#include "stream_check.h"
#include "stream_file.h"
#include "unit_reader.h"

namespace dtool {

namespace {

// Returns the exit status 1, so that a caller can report and leave in one statement.
int fail(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco info: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

void warn(const std::string &file, const std::string &message) {
    std::fprintf(stderr, "deco info: %s: warning: %s\n", file.c_str(), message.c_str());
}

// Tells the damage the reader knows of; false when --strict refuses it.
bool tell_damage(const InfoOptions &o, const StreamReader &stream) {
    // True lets the listing go on: either there is no damage or it has been told as a warning.
    if (!stream.damaged) return true;
    if (o.strict) {
        fail(o.input, damage_message(stream));
        return false;
    }
    warn(o.input, damage_message(stream) + " listed");
    return true;
}

// Feeds each unit both to the tool's own parser and to a library player, and sets the two results
// side by side. Table rows are printed as units arrive; JSON is collected and printed at the end,
// so a failure leaves no partial JSON.
int list_units(const InfoOptions &o, StreamReader &stream) {
    // A file that can seek tells its damage at open; a pipe at its end.
    const bool damageTold = stream.damaged;
    if (!tell_damage(o, stream)) return 1;
    // Tested before the casts to int and before the library is started, so these early returns
    // have nothing to clean up.
    std::string sizeProblem = picture_size_problem(stream.width, stream.height);
    if (!sizeProblem.empty()) return fail(o.input, "picture size " + sizeProblem);
    int width = static_cast<int>(stream.width), height = static_cast<int>(stream.height);
    std::string sizeWarning = stream_size_warning(stream);
    if (!sizeWarning.empty()) {
        if (o.strict) return fail(o.input, sizeWarning);
        warn(o.input, sizeWarning);
    }
    // From here on each way out has to go through Deco_Clear, as the refusal below and the end of
    // the loop do.
    if (Deco_Init() != 0) return fail(o.input, "the library cannot start");
    int channel = Deco_CreatePlayer(width, height, static_cast<int>(stream.frameRate), 2, 0);
    if (channel < 0) {
        Deco_Clear();
        return fail(o.input, "picture size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " is refused by the library");
    }
    // Kept to watch ringWrite around each call; it belongs to the channel and must not be used
    // after Deco_DeletePlayer.
    DecoPlayer *player = Deco_GetParam(channel);

    nlohmann::json units = nlohmann::json::array();
    std::size_t pictures = 0, bytes = 0;
    bool previousAdpcm = false;  // a new channel starts with PCM
    if (!o.json) {
        std::printf("%6s %7s %5s %3s %8s %6s %6s %6s %7s %5s %9s\n", "unit", "bytes", "type", "qp", "value22",
                    "value16", "audio", "frames", "overlay", "text", "delivered");
    }
    // Declared outside the loop because the summary needs the number of units read.
    std::size_t count = 0;
    for (; stream_next_unit(stream); ++count) {
        const std::size_t i = stream.unitIndex;
        const std::vector<std::uint8_t> &unit = stream.unit;
        UnitInfo u = inspect_unit(unit.data(), unit.size(), width, height, previousAdpcm);
        // The audio kind carries over to the next unit's inspection. A unit whose trailer was not
        // found says nothing about it, so the earlier value stays.
        if (u.trailerFound) previousAdpcm = u.audioKind == "adpcm";
        // The ring's write position before and after the call tells whether this unit produced a
        // picture.
        int before = player->ringWrite;
        Deco_PutStreamData(channel, unit.data(), static_cast<int32_t>(unit.size()));
        bool delivered = player->ringWrite != before;
        pictures += delivered;
        bytes += unit.size();
        // Without a picture start the type is not consulted and a dash is shown.
        const char *type = !u.hasStart ? "-" : u.pictureType ? "P" : "I";
        if (o.json) {
            nlohmann::json j;
            j["unit"] = i;
            j["bytes"] = unit.size();
            j["pictureStart"] = u.hasStart;
            j["pictureType"] = !u.hasStart ? "none" : u.pictureType ? "inter" : "intra";
            j["quantiser"] = u.quantiser;
            j["headerValue22"] = u.value22;
            j["headerValue16"] = u.value16;
            j["weightMode"] = u.weightMode;
            j["options"] = u.options;
            // An entry holds either the audio and overlay keys or trailerError, so a consumer has
            // to test which is present.
            if (u.trailerFound) {
                j["audioKind"] = u.audioKind;
                j["audioFrames"] = u.audioFrames;
                j["overlayBlock"] = u.overlayBlock;
                j["secondTextBlock"] = u.secondTextBlock;
            } else {
                j["trailerError"] = u.trailerError;
            }
            j["delivered"] = delivered;
            units.push_back(std::move(j));
        } else {
            // The strings made by std::to_string live until the end of this statement, so their
            // c_str() pointers hold during the call. "?" marks values that depend on a trailer
            // that was not found.
            std::printf("%6zu %7zu %5s %3d %8u %6u %6s %6s %7s %5s %9s\n", i, unit.size(), type, u.quantiser, u.value22,
                        u.value16, u.trailerFound ? u.audioKind.c_str() : "?",
                        u.trailerFound ? std::to_string(u.audioFrames).c_str() : "?",
                        u.trailerFound ? (u.overlayBlock ? "yes" : "no") : "?",
                        u.trailerFound ? (u.secondTextBlock ? "yes" : "no") : "?", delivered ? "yes" : "no");
        }
    }
    Deco_DeletePlayer(channel);
    Deco_Clear();
    // A read failure ends the loop just as the end of the stream does, and only this test tells
    // them apart. It follows the clean-up, so it can return directly.
    if (!stream.readError.empty()) return fail(o.input, "read failed: " + stream.readError);
    // Damage found while reading is told here; damageTold prevents a second warning for damage
    // known at open.
    if (!damageTold && !tell_damage(o, stream)) return 1;
    // Also catches a stream without any units, where count is 0.
    if (pictures == 0) {
        std::string message = "no unit gave a picture (" + count_of(count, "unit", "units") + " read)";
        if (o.strict) return fail(o.input, message);
        warn(o.input, message);
    }
    double seconds = static_cast<double>(count) / stream.frameRate;
    // The test avoids dividing by zero for an empty listing. For example, 50 units at 25/s last 2
    // s, and 100000 bytes then make 400000 bit/s.
    double bitRate = seconds > 0 ? static_cast<double>(bytes) * 8 / seconds : 0.0;
    if (o.json) {
        nlohmann::json out;
        out["file"] = o.input;
        out["width"] = width;
        out["height"] = height;
        out["frameRate"] = stream.frameRate;
        out["units"] = std::move(units);
        if (stream.damaged) out["damageOffset"] = stream.damageOffset;
        out["summary"] = {{"units", count}, {"pictures", pictures}, {"bytes", bytes},
                          {"durationSeconds", seconds}, {"bitRate", bitRate}};
        // File names may hold bytes that are not valid UTF-8. The replace handler substitutes them
        // where dump would otherwise throw.
        std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
        std::printf("\n%s, %s delivered, %dx%d at %u/s, %.2f s, %.1f kbit/s\n",
                    count_of(count, "unit", "units").c_str(),
                    count_of(pictures, "picture", "pictures").c_str(), width, height, stream.frameRate, seconds,
                    bitRate / 1000);
    }
    return 0;
}

}  // namespace

// Owns the reader, so that it is closed in one place whichever way list_units returns.
int run_info(const InfoOptions &o) {
    StreamReader stream;
    std::string error;
    if (!stream_open(stream, o.input, error)) return fail(o.input, error);
    int status = list_units(o, stream);
    stream_close(stream);
    return status;
}

}  // namespace dtool
