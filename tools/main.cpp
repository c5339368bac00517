// deco: decodes, inspects and imports .dstream files through the library's
// public interface, as a host would.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <deco/deco.h>
#include <string>

#include "cleanup_on_signal.h"
#include "cmd_play.h"
#include "commands.h"
#include "number_parsing.h"
#include "picture_limits.h"

namespace {

// main tests the first argument against this list before CLI11 parses anything, so a subcommand
// that is registered but not named here is refused as unknown and gets no help text.
constexpr const char *kSubcommands[] = {"decode", "info", "import", "play", "export"};

bool is_subcommand(const std::string &name) {
    for (const char *s : kSubcommands) {
        if (name == s) return true;
    }
    return false;
}

// The library loaded at run time may be another than the header's.
std::string version_text() {
    // The version is packed with the major number above bit 16 and 8 bits each for minor and
    // patch: 0x010203 prints as 1.2.3.
    std::int32_t v = Deco_GetVersion();
    char text[160];
    std::snprintf(text, sizeof text, "deco %s\nlibdeco %d.%d.%d (built with the header of %d.%d.%d)", DECO_TOOL_VERSION,
                  v >> 16, (v >> 8) & 0xFF, v & 0xFF, DECO_VERSION_MAJOR, DECO_VERSION_MINOR, DECO_VERSION_PATCH);
    return text;
}

// Writes to stderr, because standard output may be carrying a stream or pictures. Returns 2, the
// usage error status, so that main can return the call directly. An empty command stands for the
// tool as a whole.
int usage_error(const std::string &command, const std::string &message) {
    std::string prefix = command.empty() ? "deco" : "deco " + command;
    std::string help = command.empty() ? "deco help" : "deco help " + command;
    std::fprintf(stderr, "%s: %s (see %s)\n", prefix.c_str(), message.c_str(), help.c_str());
    return 2;
}

}  // namespace

// Binds each subcommand's options to local variables, screens the first argument by hand, parses,
// then calls one run function. CLI11 keeps references to these variables, so they must outlive the
// parse. Import comes last because some of its options still need converting from text.
int main(int argc, char **argv) {
    dtool::install_signal_cleanup();
    CLI::App app{"deco: decode, inspect and create .dstream files"};
    app.name("deco");
    // Exactly one subcommand must be given; the dispatch after the parse depends on it.
    app.require_subcommand(1);
    // Passes the function, not its result, so the library is asked for its version only when the
    // flag is used.
    app.set_version_flag("-V,--version", version_text,
                         "Print the tool's version and that of the library it runs with, and exit");
    app.footer("Examples:\n"
               "  deco import camera.h263 --wav camera.wav -o camera.dstream\n"
               "  deco decode camera.dstream -o out\n"
               "  deco info camera.dstream\n"
               "A file name of - is standard input or output. 'deco help COMMAND' shows a command's options.");

    dtool::DecodeOptions decode;
    CLI::App *decodeCmd = app.add_subcommand("decode", "Decode a stream to Y4M, WAV, JSON lines and a PNG contact sheet");
    decodeCmd->add_option("input", decode.input, "stream file (.dstream), - for standard input")->required();
    decodeCmd->add_option("-o,--output", decode.output,
                          "output folder (created with its parents if missing); with --y4m-only the Y4M file; "
                          "- for the Y4M alone on standard output")->required();
    decodeCmd->add_flag("--y4m-only", decode.y4mOnly, "write only the pictures, as Y4M, to the -o file");
    decodeCmd->add_flag("--burn-osd", decode.burnOsd, "draw the overlay into the Y4M pictures too");
    decodeCmd->add_flag("--play", decode.play, "play the audio through the library's wave-out path in real time");
    decodeCmd->add_flag("--strict", decode.strict, "treat a damaged or undecodable file as an error");
    decodeCmd->footer("Examples:\n"
                      "  deco decode rec.dstream -o out       writes out/rec.y4m, .wav, .osd.jsonl and .png\n"
                      "  deco decode rec.dstream -o - | ffplay -");

    dtool::InfoOptions info;
    CLI::App *infoCmd = app.add_subcommand("info", "List the units of a stream and a summary");
    infoCmd->add_option("input", info.input, "stream file (.dstream), - for standard input")->required();
    infoCmd->add_flag("--json", info.json, "print JSON instead of a table");
    infoCmd->add_flag("--strict", info.strict, "treat a damaged or undecodable file as an error");
    infoCmd->footer("Example:\n  deco info --json rec.dstream");

    dtool::ImportOptions import;
    // Kept as text through the parse and converted afterwards, so that bad values get this tool's
    // own messages.
    std::string input, h263Option, size, rate;
    std::vector<std::string> text;
    CLI::App *importCmd = app.add_subcommand("import", "Turn an H.263 elementary stream and a WAV file into a stream file");
    // Not marked as required, since --h263 can name the stream instead; the check that one of them
    // was given follows the parse.
    importCmd->add_option("input", input, "H.263 baseline elementary stream, - for standard input");
    importCmd->add_option("--h263", h263Option, "the same as the input argument");
    importCmd->add_option("--wav", import.wav, "audio: any rate and channel count, converted to 8000 Hz mono");
    importCmd->add_flag("--pcm", import.pcm, "carry the audio as 16-bit PCM instead of G.721 ADPCM");
    importCmd->add_option("--date", import.date, "overlay date of the first picture, 'YYYY-MM-DD hh:mm:ss'");
    importCmd->add_option("--title", import.title, "overlay title (at most 44 bytes of UTF-8)");
    // Takes three values at a time, so once the vector is not empty, text[0], text[1] and text[2]
    // exist.
    importCmd->add_option("--text", text, "second overlay text and its position: TEXT X Y")->expected(3);
    importCmd->add_option("--size", size, "picture size WxH (default: the H.263 source format)");
    importCmd->add_option("--rate", rate, "pictures per second, 1..1000 (default: from the temporal references)");
    importCmd->add_option("-o,--output", import.output, "stream file to write, - for standard output")->required();
    importCmd->add_flag("--strict", import.strict, "treat a cut last picture or cut audio as an error");
    importCmd->footer("Example:\n"
                      "  ffmpeg -i in.mp4 -s 352x288 -c:v h263 -f h263 - | deco import - --title 'CAM 1' -o cam.dstream");

    dtool::ExportOptions exportOptions;
    CLI::App *exportCmd = app.add_subcommand("export", "Export a time range as an MP4 or Matroska file, or one picture as a PNG");
    exportCmd->add_option("inputs", exportOptions.inputs, "stream files (.dstream), joined in the order given")->required();
    exportCmd->add_option("-o,--output", exportOptions.output, "NAME.mp4 or NAME.mkv; with --at NAME.png")->required();
    exportCmd->add_option("--from", exportOptions.from, "first overlay time to export, 'YYYY-MM-DD hh:mm:ss'");
    exportCmd->add_option("--to", exportOptions.to, "overlay time the export ends before, 'YYYY-MM-DD hh:mm:ss'");
    exportCmd->add_option("--at", exportOptions.at, "write the picture shown at this overlay time as a PNG");
    exportCmd->add_flag("--burn-osd", exportOptions.burnOsd, "draw the overlay into the pictures");
    // Collected apart because the option struct holds the opposite sense, with subtitles on by
    // default; it is inverted before run_export.
    bool noSubtitles = false;
    exportCmd->add_flag("--no-subtitles", noSubtitles, "leave out the overlay's subtitle track");
    // The default of 21 replaces the struct's 0, which would otherwise mean lossless when the
    // option is left out.
    exportCmd->add_option("--crf", exportOptions.crf, "H.264 quality, 0 (lossless) to 51 (worst)")
        ->check(CLI::Range(0, 51))->default_val(21);
    exportCmd->add_option("--preset", exportOptions.preset, "x264 speed preset, ultrafast to veryslow")
        ->check(CLI::IsMember({"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower",
                               "veryslow"}))->default_val("veryfast");
    exportCmd->footer("Examples:\n"
                      "  deco export cam.dstream --from '2026-12-22 16:00:00' --to '2026-12-22 16:05:00' -o clip.mp4\n"
                      "  deco export cam.dstream --at '2026-12-22 16:02:30' --burn-osd -o still.png");

    dtool::PlayOptions play;
    CLI::App *playCmd = dtool::add_play_command(app, play);

    std::string first = argc > 1 ? argv[1] : "";
    // This and the next checks run before the parse, so the commonest mistakes get messages that
    // name the subcommands.
    if (argc == 1) return usage_error("", "a subcommand is required: decode, info, import, play or export");
    // help is a plain word handled here, not a registered subcommand, so it must be caught before
    // the unknown subcommand test below.
    if (first == "help") {
        if (argc == 2) {
            std::fputs(app.help().c_str(), stdout);
            return 0;
        }
        std::string command = argv[2];
        // The name must be checked first, because get_subcommand throws when it does not know one.
        if (argc > 3 || !is_subcommand(command)) {
            return usage_error("", "help: unknown subcommand '" + command + "'");
        }
        // The argument is the parent's name, so the usage line shows the subcommand after deco.
        std::fputs(app.get_subcommand(command)->help("deco").c_str(), stdout);
        return 0;
    }
    // Only the help and version options may come before a subcommand. An empty argument is no
    // problem for first[0]: it reads the terminating null and ends in the unknown subcommand
    // message.
    if (first[0] == '-' && first != "-h" && first != "--help" && first != "-V" && first != "--version") {
        return usage_error("", "unknown option '" + first + "'");
    }
    if (first[0] != '-' && !is_subcommand(first)) {
        return usage_error("", "unknown subcommand '" + first + "'; the subcommands are decode, info, import, play and export");
    }
    // Lets a parse error point to the help of the subcommand in use; it stays empty for the
    // top-level options.
    std::string command = is_subcommand(first) ? first : "";
    try {
        // CallForHelp derives from ParseError, so its handler has to stand first.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        // CLI11 also reports the version request as an exception, with exit code 0; app.exit
        // prints the text for it. Real errors have other codes, which usage_error turns into 2.
        if (e.get_exit_code() == 0) return app.exit(e);
        return usage_error(command, e.what());
    }
    // A subcommand tests true when it was given on the command line.
    if (*decodeCmd) return dtool::run_decode(decode);
    if (*infoCmd) return dtool::run_info(info);
    if (*playCmd) return dtool::run_play(play);
    if (*exportCmd) {
        exportOptions.subtitles = !noSubtitles;
        return dtool::run_export(exportOptions);
    }

    // Only import is left here, as the other four have returned. The stream may come from the
    // argument or from --h263, but not from both.
    if (!input.empty() && !h263Option.empty()) return usage_error("import", "give the H.263 stream once");
    import.h263 = input.empty() ? h263Option : input;
    if (import.h263.empty()) return usage_error("import", "an H.263 stream is required");
    // Without --size, width and height stay 0, which takes the size from the stream.
    if (!size.empty()) {
        long long width, height;
        if (!dtool::parse_size(size, width, height)) return usage_error("import", "--size '" + size + "' is not WxH");
        // Checked while the numbers are still long long, so a huge value is refused before the
        // casts to int could change it.
        std::string problem = dtool::picture_size_problem(width, height);
        if (!problem.empty()) return usage_error("import", "--size " + problem + ", which the library does not decode");
        import.width = static_cast<int>(width);
        import.height = static_cast<int>(height);
    }
    if (!rate.empty()) {
        long long value;
        // 0 is refused as input because a rate of 0 in the options means that the stream decides.
        if (!dtool::parse_int_in(rate, 1, 1000, value)) return usage_error("import", "--rate '" + rate + "' is not 1..1000");
        import.rate = static_cast<int>(value);
    }
    // hasText records that the option was given, so an empty TEXT still differs from no option at
    // all.
    if (!text.empty()) {
        import.hasText = true;
        import.text = text[0];
        long long x, y;
        // x and y start without a value; they are used only when both parses succeed, since a
        // failure of either returns.
        if (!dtool::parse_int_in(text[1], 0, 65535, x) || !dtool::parse_int_in(text[2], 0, 65535, y)) {
            return usage_error("import", "--text position '" + text[1] + " " + text[2] + "' is not two numbers 0..65535");
        }
        import.textX = static_cast<int>(x);
        import.textY = static_cast<int>(y);
    }
    return dtool::run_import(import);
}
