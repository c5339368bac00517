// deco: decodes, inspects and imports .dstream files through the library's
// public interface, as a host would.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "cmd_play.h"
#include "commands.h"

int main(int argc, char **argv) {
    CLI::App app{"deco: decode, inspect and create .dstream files"};
    app.require_subcommand(1);

    dtool::DecodeOptions decode;
    CLI::App *decodeCmd = app.add_subcommand("decode", "Decode a stream to Y4M, WAV, JSON lines and a PNG contact sheet");
    decodeCmd->add_option("input", decode.input, "stream file (.dstream)")->required();
    decodeCmd->add_option("-o,--output", decode.outputDir, "output folder (created if missing)")->required();
    decodeCmd->add_flag("--burn-osd", decode.burnOsd, "draw the overlay into the Y4M pictures too");
    decodeCmd->add_flag("--play", decode.play, "play the audio through the library's wave-out path in real time");

    dtool::InfoOptions info;
    CLI::App *infoCmd = app.add_subcommand("info", "List the units of a stream and a summary");
    infoCmd->add_option("input", info.input, "stream file (.dstream)")->required();
    infoCmd->add_flag("--json", info.json, "print JSON instead of a table");

    dtool::ImportOptions import;
    std::string size;
    std::vector<std::string> text;
    CLI::App *importCmd = app.add_subcommand("import", "Turn an H.263 elementary stream and a WAV file into a stream file");
    importCmd->add_option("--h263", import.h263, "H.263 baseline elementary stream")->required();
    importCmd->add_option("--wav", import.wav, "audio: 8000 Hz mono WAV");
    importCmd->add_flag("--pcm", import.pcm, "carry the audio as 16-bit PCM instead of G.721 ADPCM");
    importCmd->add_option("--date", import.date, "overlay date of the first picture, 'YYYY-MM-DD hh:mm:ss'");
    importCmd->add_option("--title", import.title, "overlay title (at most 44 characters)");
    importCmd->add_option("--text", text, "second overlay text and its position: TEXT X Y")->expected(3);
    importCmd->add_option("--size", size, "picture size WxH")->required();
    importCmd->add_option("--rate", import.rate, "pictures per second")->required()->check(CLI::Range(1, 1000));
    importCmd->add_option("-o,--output", import.output, "stream file to write")->required();

    dtool::PlayOptions play;
    CLI::App *playCmd = dtool::add_play_command(app, play);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        std::fprintf(stderr, "deco: %s (see deco --help)\n", e.what());
        return 2;
    }
    if (*decodeCmd) return dtool::run_decode(decode);
    if (*infoCmd) return dtool::run_info(info);
    if (*playCmd) return dtool::run_play(play);
    if (!dtool::parse_size(size, import.width, import.height)) {
        std::fprintf(stderr, "deco import: --size '%s' is not WxH\n", size.c_str());
        return 2;
    }
    if (!text.empty()) {
        import.hasText = true;
        import.text = text[0];
        if (!dtool::parse_int(text[1], import.textX) || !dtool::parse_int(text[2], import.textY)) {
            std::fprintf(stderr, "deco import: --text position '%s %s' is not two numbers\n", text[1].c_str(),
                         text[2].c_str());
            return 2;
        }
    }
    return dtool::run_import(import);
}
