// Checks a screenshot of deco play against the pictures of the stream:
//   deco_wall_check SHOT.png DECODED.y4m OSD.jsonl TILES CxR
// Every tile must show one of the decoded pictures, scaled into the tile
// (not black, not garbage: its luma correlates with that picture's), no two
// tiles the same picture, and the overlay title must be drawn where the
// channel record places it. Prints one line per tile.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "wall.h"
#include "wall_layout.h"
#include "y4m_reader.h"

namespace {

using deco_tool_test::read_y4m;
using deco_tool_test::Y4m;

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool read_png(const char *path, Image &out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// A Y4M file with at least one picture.
bool read_pictures(const char *path, Y4m &out) { return read_y4m(path, out) && !out.frames.empty(); }

double luma(const Image &im, int x, int y) {
    const unsigned char *p = &im.rgb[(static_cast<std::size_t>(y) * im.width + x) * 3];
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

struct Box {
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The boxes of the overlay texts in tile pixels, with a margin, drawn at
// the picture's 8-pixel cell scaled, or at the legible minimum size; and
// the label's band at the bottom.
std::vector<Box> overlay_boxes(const nlohmann::json &osd, double scale, int q, const dtool::Rect &r) {
    const int size = std::max(dtool::kMinTextSize, dtool::text_size_for_advance(8.0 * q * scale));
    const double advance = dtool::text_advance(size);
    auto box = [&](int x, int y, std::size_t chars) {
        return Box{static_cast<int>(x * scale) - 3, static_cast<int>(y * scale) - 3,
                   static_cast<int>(x * scale + advance * static_cast<double>(chars)) + 6,
                   static_cast<int>(y * scale) + size * 3 / 2 + 6};
    };
    std::vector<Box> boxes;
    boxes.push_back(Box{0, r.h - dtool::band_text_size(r.h) * 3 / 2 - 2, r.w, r.h});
    boxes.push_back(box(osd["dateX"], osd["dateY"], 19));
    boxes.push_back(box(osd["titleX"], osd["titleY"], osd["title"].get<std::string>().size()));
    boxes.push_back(box(osd["textX"], osd["textY"], osd["text"].get<std::string>().size()));
    return boxes;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: deco_wall_check SHOT.png DECODED.y4m OSD.jsonl TILES CxR\n");
        return 2;
    }
    Image shot;
    Y4m video;
    dtool::Grid grid;
    int tiles = std::atoi(argv[4]);
    if (!read_png(argv[1], shot) || !read_pictures(argv[2], video) || !dtool::parse_grid(argv[5], grid)) {
        std::fprintf(stderr, "cannot read the inputs\n");
        return 2;
    }
    std::vector<nlohmann::json> osd;
    std::ifstream lines(argv[3]);
    for (std::string line; std::getline(lines, line);) osd.push_back(nlohmann::json::parse(line));
    if (osd.size() != video.frames.size()) {
        std::fprintf(stderr, "%zu overlay records for %zu pictures\n", osd.size(), video.frames.size());
        return 2;
    }

    const int W = video.width, H = video.height, q = W / 352 > 0 ? W / 352 : 1;
    bool ok = true;
    std::set<std::size_t> shown;
    for (int t = 0; t < tiles; ++t) {
        dtool::Rect r = dtool::fit_rect(dtool::cell_rect(grid, t, shot.width, shot.height), W, H);
        const double scale = static_cast<double>(r.w) / W;
        std::vector<Box> boxes = overlay_boxes(osd[0], scale, q, r);
        // The picture's pixels, away from the overlay and the selection frame.
        std::vector<double> tileLuma;
        std::vector<std::size_t> source;
        for (int y = 3; y < r.h - 3; ++y) {
            for (int x = 3; x < r.w - 3; ++x) {
                bool covered = false;
                for (const Box &b : boxes) covered = covered || b.contains(x, y);
                if (covered) continue;
                tileLuma.push_back(luma(shot, r.x + x, r.y + y));
                int sx = std::min(W - 1, static_cast<int>((x + 0.5) / scale));
                int sy = std::min(H - 1, static_cast<int>((y + 0.5) / scale));
                source.push_back(static_cast<std::size_t>(sy) * W + sx);
            }
        }
        const double n = static_cast<double>(tileLuma.size());
        double mean = 0, var = 0;
        for (double v : tileLuma) mean += v;
        mean /= n;
        for (double v : tileLuma) var += (v - mean) * (v - mean);
        double best = -1;
        std::size_t bestFrame = 0;
        for (std::size_t f = 0; f < video.frames.size(); ++f) {
            const std::vector<unsigned char> &frame = video.frames[f];
            double m = 0;
            for (std::size_t s : source) m += frame[s];
            m /= n;
            double cov = 0, fv = 0;
            for (std::size_t i = 0; i < source.size(); ++i) {
                double d = frame[source[i]] - m;
                cov += (tileLuma[i] - mean) * d;
                fv += d * d;
            }
            double corr = var > 0 && fv > 0 ? cov / std::sqrt(var * fv) : 0;
            if (corr > best) {
                best = corr;
                bestFrame = f;
            }
        }
        // The title: light glyphs over a dark outline where the record says.
        const nlohmann::json &rec = osd[bestFrame];
        int tx = r.x + static_cast<int>(rec["titleX"].get<int>() * scale);
        int ty = r.y + static_cast<int>(rec["titleY"].get<int>() * scale);
        int tw = static_cast<int>(8.0 * q * rec["title"].get<std::string>().size() * scale);
        int th = static_cast<int>(10.0 * q * scale);
        int light = 0, dark = 0, total = 0;
        for (int y = ty; y < ty + th && y < shot.height; ++y) {
            for (int x = tx; x < tx + tw && x < shot.width; ++x) {
                double l = luma(shot, x, y);
                light += l > 220;
                dark += l < 40;
                ++total;
            }
        }
        double lightShare = total ? static_cast<double>(light) / total : 0;
        double darkShare = total ? static_cast<double>(dark) / total : 0;
        double deviation = std::sqrt(var / n);
        bool tileOk = deviation > 10 && best > 0.9 && lightShare > 0.04 && darkShare > 0.04 &&
                      shown.insert(bestFrame).second;
        std::printf("tile %d at %d,%d %dx%d: picture %zu, correlation %.3f, luma deviation %.1f, "
                    "title box light %.2f dark %.2f: %s\n",
                    t, r.x, r.y, r.w, r.h, bestFrame, best, deviation, lightShare, darkShare, tileOk ? "ok" : "FAIL");
        ok = ok && tileOk;
    }
    return ok ? 0 : 1;
}
