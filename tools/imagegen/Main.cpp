// kvt_imagegen: paints the production's pictures.
//
//   kvt_imagegen --out DIR [--font FONT.jhf] [FILE ...]
//   kvt_imagegen --to-png IMAGE OUT.png
//   kvt_imagegen --compose OUT.png BASE LAYER ...
//   kvt_imagegen --show-tag TAG.bin BASE OUT.png
//   kvt_imagegen --icon IMAGE SIZE OUT.png
//
// Without FILE names every picture is written into DIR; the launcher picture needs the tag
// font. The other forms are for looking at the results: --to-png converts any picture stb_image
// reads (TGA included) into a PNG; --compose lays the layers, stretched to the base's size, over
// the base by their alpha, the way the overlays are drawn; --show-tag paints a path file in
// black over a picture, about as wide as the screen shows it; --icon cuts the largest square
// from the middle of a picture and scales it to SIZE x SIZE (the desktop icon is made this way
// from the launcher picture).
#include "tools/ToolCommandLine.h"
#include "tools/imagegen/Generators.h"
#include "tools/taggen/PathData.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Paints pictures from one table that pairs each file name with a format and a painter, and offers
// a few helpers for viewing results. The format decides which writer main calls for a finished
// picture. main returns straight from a viewing form as soon as it meets one; otherwise it gathers
// names, checks them all against the table, and then paints and writes in table order. The viewing
// helpers work on 8-bit RGBA pixels from stb_image, and failures end in exit code 1 or in the bad
// arguments answer.
enum class Format { Tga, Png, Bmp8 };

// One row of the table. file is both the name accepted on the command line and the name written
// inside DIR.
struct Picture {
    const char* file;
    Format format;
    // Reports failure by returning an image of width 0 with the reason in error; main tests the
    // width, not the string.
    std::function<Image(const std::string& font, std::string& error)> make;
};

// Fits a painter that takes no arguments to the signature of Picture::make by ignoring font and
// error. MakeLauncherPicture has that signature already and goes into the table bare.
template <typename F>
auto Plain(F f) {
    return [f](const std::string&, std::string&) { return f(); };
}

const std::vector<Picture>& Pictures() {
    // Built on the first call and kept, so main can walk the table repeatedly without making the
    // std::function objects again.
    static const std::vector<Picture> pictures = {
        {"fibers.tga", Format::Tga, Plain(MakeLooseFibres)},
        {"fibers2.tga", Format::Tga, Plain(MakeFibreWall)},
        {"fibers3.tga", Format::Tga, Plain(MakeFibreVeil)},
        {"grunge_overlay0.png", Format::Png, Plain([] { return MakeGrunge(0); })},
        {"grunge_overlay1.png", Format::Png, Plain([] { return MakeGrunge(1); })},
        {"grunge_overlay2.png", Format::Png, Plain([] { return MakeGrunge(2); })},
        {"city.png", Format::Png, Plain([] { return MakeCity(1024, 512); })},
        {"alien_wall.png", Format::Png, Plain(MakeAlienWall)},
        {"metro_remix.png", Format::Png, Plain(MakeNeonTunnel)},
        {"blue_cells.png", Format::Png, Plain(MakeBlueCells)},
        {"Poof_alpha.tga", Format::Tga, Plain(MakePuff)},
        {"dot.tga", Format::Tga, Plain(MakeDot)},
        {"circle.tga", Format::Tga, Plain(MakeRing)},
        {"launcher.bmp", Format::Bmp8, MakeLauncherPicture},
    };
    return pictures;
}

const char* const kTool = "kvt_imagegen";
const char* const kUsage =
    "usage: kvt_imagegen --out DIR [--font FONT.jhf] [FILE ...]\n"
    "       kvt_imagegen --to-png IMAGE OUT.png\n"
    "       kvt_imagegen --compose OUT.png BASE LAYER ...\n"
    "       kvt_imagegen --show-tag TAG.bin BASE OUT.png\n"
    "       kvt_imagegen --icon IMAGE SIZE OUT.png\n"
    "  --out DIR      paint every picture of the production (or the FILEs named) into DIR;\n"
    "                 the launcher picture needs the tag font (--font)\n"
    "  --to-png       convert a picture (a TGA, say) into a PNG for viewing\n"
    "  --compose      lay the overlays, stretched to the base's size, over the base\n"
    "  --show-tag     paint a tag's path file over a picture\n"
    "  --icon         the middle square of a picture, scaled to SIZE x SIZE\n"
    "  --help         this text\n"
    "  --version      the tool's version\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
    return 1;
}

int ToPng(const std::string& in, const std::string& out) {
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever the file holds, which is why the row length below is w *
    // 4; n only receives the file's own channel count.
    unsigned char* data = stbi_load(in.c_str(), &w, &h, &n, 4);
    if (data == nullptr) {
        return Fail("cannot read " + in + ": " + stbi_failure_reason());
    }
    const int ok = stbi_write_png(out.c_str(), w, h, 4, data, w * 4);
    // The buffer belongs to stb and is freed before the result is looked at, so both outcomes
    // release it.
    stbi_image_free(data);
    return ok ? 0 : Fail("cannot write " + out);
}

// A decoded picture: w * h * 4 bytes of RGBA, rows from the top with no padding between them.
struct Loaded {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

// Prints its own message on failure, so callers return 1 directly instead of going through Fail.
bool Load(const std::string& file, Loaded& out) {
    int n = 0;
    unsigned char* data = stbi_load(file.c_str(), &out.w, &out.h, &n, 4);
    if (data == nullptr) {
        std::fprintf(stderr, "kvt_imagegen: cannot read %s\n", file.c_str());
        return false;
    }
    // Copying into the vector lets stb's buffer go here, and callers can then leave early with
    // nothing to free. The cast comes first so that the product is computed in size_t rather than
    // int.
    out.rgba.assign(data, data + static_cast<size_t>(out.w) * out.h * 4);
    stbi_image_free(data);
    return true;
}

// The first entry is the base and must exist; main calls this only with at least one. Later layers
// land on top of earlier ones, and the result keeps the base's size.
int Compose(const std::string& out, const std::vector<std::string>& layers) {
    Loaded base;
    if (!Load(layers.front(), base)) {
        return 1;
    }
    for (size_t i = 1; i < layers.size(); ++i) {
        Loaded layer;
        if (!Load(layers[i], layer)) {
            return 1;
        }
        for (int y = 0; y < base.h; ++y) {
            for (int x = 0; x < base.w; ++x) {
                // Nearest pixel by integer scaling: with a base 1024 wide and a layer 512 wide, x
                // = 1023 gives 1023 * 512 / 1024 = 511, the last column. Since x stays below
                // base.w, the result stays below layer.w.
                const size_t s =
                    (static_cast<size_t>(y * layer.h / base.h) * layer.w + x * layer.w / base.w) *
                    4;
                const size_t d = (static_cast<size_t>(y) * base.w + x) * 4;
                const float a = layer.rgba[s + 3] / 255.0f;
                for (int c = 0; c < 3; ++c) {
                    // Source over with straight alpha, the base taken as opaque: base 200 under
                    // layer 100 at alpha 128 gives 200 * 0.498 + 100 * 0.502 = 149.8, stored as
                    // 150.
                    base.rgba[d + c] = static_cast<uint8_t>(
                        std::lround(base.rgba[d + c] * (1 - a) + layer.rgba[s + c] * a));
                }
                // Matches the blend, which ignores the base's own alpha. With no layers the loop
                // never runs and the base keeps its alpha.
                base.rgba[d + 3] = 255;
            }
        }
    }
    return stbi_write_png(out.c_str(), base.w, base.h, 4, base.rgba.data(), base.w * 4)
               ? 0
               : Fail("cannot write " + out);
}

int ShowTag(const std::string& tag, const std::string& baseFile, const std::string& out) {
    std::vector<PathData::Point> points;
    std::string error;
    if (!PathData::ReadFile(tag, points, error)) {
        return Fail(error);
    }
    Loaded base;
    if (!Load(baseFile, base)) {
        return 1;
    }
    // The 8-bit picture is turned into a float Image because the stroke painting and WritePng work
    // on that type.
    Image image(base.w, base.h, {}, 1.0f);
    for (int y = 0; y < base.h; ++y) {
        for (int x = 0; x < base.w; ++x) {
            const uint8_t* p = &base.rgba[(static_cast<size_t>(y) * base.w + x) * 4];
            image.Set(x, y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f}, 1.0f);
        }
    }
    // 1000 path units cover 0.8 of the picture's width, and the point (500, 100) falls on its
    // centre. For a base 1000 pixels wide the scale is 0.8, so path x = 0 lands at 100 and x =
    // 1000 at 900.
    const float scale = 0.8f * base.w / 1000.0f;
    // Strokes are painted one by one, so no line joins the end of one to the start of the next.
    for (const auto& stroke : PathData::SplitStrokes(points)) {
        std::vector<Vec2> line;
        for (const PathData::Point& p : stroke) {
            line.push_back(
                {base.w * 0.5f + (p.x - 500) * scale, base.h * 0.5f + (p.y - 100) * scale});
        }
        // The radius follows the scale, 8 pixels on a base 1000 wide, while the soft edge stays
        // one pixel at any size.
        image.StrokePolyline(line, 10.0f * scale, 1.0f, {0.02f, 0.02f, 0.02f}, 1.0f);
    }
    return WritePng(out, image, error) ? 0 : Fail(error);
}

// Each icon pixel is the mean of the picture's pixels under it (the nearest one when enlarging).
int Icon(const std::string& in, const std::string& sizeText, const std::string& out) {
    int size = 0;
    // The limits are checked before size is used as a divisor and to allocate the icon.
    if (std::sscanf(sizeText.c_str(), "%d", &size) != 1 || size < 16 || size > 1024) {
        return ToolCommandLine::BadArguments(kTool, "--icon takes a size from 16 to 1024, not " +
                                                        sizeText);
    }
    Loaded picture;
    if (!Load(in, picture)) {
        return 1;
    }
    // The largest centred square: a picture of 381 x 270 gives side 270, left 55 and top 0.
    const int side = std::min(picture.w, picture.h);
    const int left = (picture.w - side) / 2;
    const int top = (picture.h - side) / 2;
    std::vector<uint8_t> icon(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        // Source rows y0 up to but not including y1 feed this icon row. With side 270 and size 64,
        // row 0 takes 0 to 3, row 1 takes 4 to 7 and row 63 takes 265 to 269; when shrinking, the
        // ranges meet without gaps or overlaps.
        const int y0 = top + y * side / size;
        // When enlarging, the scaled end can equal the start: side 16 and size 64 give 0 and 0 for
        // row 0. The max keeps at least one row, and without it count would be 0 in the division
        // below.
        const int y1 = std::max(y0 + 1, top + (y + 1) * side / size);
        for (int x = 0; x < size; ++x) {
            const int x0 = left + x * side / size;
            const int x1 = std::max(x0 + 1, left + (x + 1) * side / size);
            long sum[4] = {};
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const uint8_t* p =
                        &picture.rgba[(static_cast<size_t>(sy) * picture.w + sx) * 4];
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += p[c];
                    }
                }
            }
            const long count = static_cast<long>(x1 - x0) * (y1 - y0);
            for (int c = 0; c < 4; ++c) {
                // Adding half of count rounds to the nearest value instead of down: a sum of 10
                // over 4 pixels gives (10 + 2) / 4 = 3.
                icon[(static_cast<size_t>(y) * size + x) * 4 + c] =
                    static_cast<uint8_t>((sum[c] + count / 2) / count);
            }
        }
    }
    return stbi_write_png(out.c_str(), size, size, 4, icon.data(), size * 4)
               ? 0
               : Fail("cannot write " + out);
}

} // namespace

int main(int argc, char** argv) {
    if (const int answered = ToolCommandLine::AnswerHelpOrVersion(kTool, kUsage, argc, argv);
        answered >= 0) {
        return answered;
    }
    std::string outDir, font;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each viewing form runs at once and ends the program, so nothing after its operands is
        // read, except that --compose takes all the rest as layers. With too few operands the test
        // fails and the argument reaches the error at the end of the chain.
        if (arg == "--to-png" && i + 2 < argc) {
            return ToPng(argv[i + 1], argv[i + 2]);
        }
        if (arg == "--compose" && i + 2 < argc) {
            return Compose(argv[i + 1], std::vector<std::string>(argv + i + 2, argv + argc));
        }
        if (arg == "--show-tag" && i + 3 < argc) {
            return ShowTag(argv[i + 1], argv[i + 2], argv[i + 3]);
        }
        if (arg == "--icon" && i + 3 < argc) {
            return Icon(argv[i + 1], argv[i + 2], argv[i + 3]);
        }
        // The conditional picks which of the two strings receives the next argument.
        if ((arg == "--out" || arg == "--font") && i + 1 < argc) {
            (arg == "--out" ? outDir : font) = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            // Names are only collected here and checked after the loop, so they may stand before
            // or after --out.
            wanted.push_back(arg);
        } else {
            return ToolCommandLine::BadArguments(kTool, "unknown or incomplete argument " + arg);
        }
    }
    if (outDir.empty()) {
        return ToolCommandLine::BadArguments(kTool, "give the folder to paint into with --out");
    }
    // Only the names of the table are made, so a name never leads outside DIR.
    for (const std::string& name : wanted) {
        bool known = false;
        for (const Picture& p : Pictures()) {
            known = known || name == p.file;
        }
        // Every name is checked before the first picture is painted, so a misspelt one stops the
        // run with nothing written.
        if (!known) {
            return ToolCommandLine::BadArguments(kTool, "no picture called " + name);
        }
    }
    // Pictures come out in table order, whatever order they were named in, and one named twice is
    // painted once. An empty list of names means the whole table.
    for (const Picture& p : Pictures()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), p.file) == wanted.end()) {
            continue;
        }
        // The launcher picture is the table's one Bmp8 entry, so the format marks the need for a
        // font here. It stands last, so in a full run without --font the other pictures are
        // already written when this stops.
        if (p.format == Format::Bmp8 && font.empty()) {
            return Fail(std::string(p.file) + " needs --font");
        }
        std::string error;
        const Image image = p.make(font, error);
        if (image.Width() == 0) {
            return Fail(std::string(p.file) + ": " + error);
        }
        const std::string path = outDir + "/" + p.file;
        // Whatever is neither Tga nor Png goes to the bitmap writer, so a new Format value needs
        // its own branch here.
        const bool ok = p.format == Format::Tga   ? WriteTga(path, image, error)
                        : p.format == Format::Png ? WritePng(path, image, error)
                                                  : WriteBmp8(path, image, error);
        if (!ok) {
            // The first failed write ends the run; pictures written before it stay in the folder.
            return Fail(error);
        }
    }
    return 0;
}
