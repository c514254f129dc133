/*
 * Checks the pictures that the image tool has already painted into the output folder, by measuring
 * them rather than by comparing them with stored references. Load decodes a file to RGBA, and the
 * means and rings of Picture turn its pixels into a few numbers that the tests hold against
 * bounds; Bytes reads the raw file where the format itself matters. The table kPictures drives
 * both the size and alpha checks and the last test, which runs the tool again and expects the same
 * bytes. The launcher bitmap is not in that table and is checked by itself. The pictures must have
 * been built before these tests run.
 */
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kImagesDir = std::string(KVT_OUTPUT_DIR) + "/images";

// The pixels are held as four bytes each whatever the file has, while `channels` keeps the file's
// own count.
struct Picture {
    int w = 0, h = 0, channels = 0;
    std::vector<uint8_t> rgba;
    // Rows follow each other without padding, and no bounds are checked. In a picture 512 wide,
    // At(3, 2) points at byte (2 * 512 + 3) * 4 = 4108. The cast makes the product a size_t before
    // it can overflow an int.
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    float Alpha(int x, int y) const { return At(x, y)[3] / 255.0f; }
    // The weights add up to 1, so white gives 1 and black 0. Alpha plays no part.
    float Luma(int x, int y) const {
        const uint8_t* p = At(x, y);
        return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
    }
    // Mean of a value over the pixels of a rectangle given in fractions of the size.
    float Mean(float x0, float y0, float x1, float y1,
               const std::function<float(int, int)>& f) const {
        // The bounds are cut to whole pixels and the far edge is left out: 0.4 to 0.6 of 1024
        // covers columns 409 to 613. An empty rectangle gives 0 instead of a division by zero.
        double sum = 0;
        size_t n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y) {
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                sum += f(x, y);
                ++n;
            }
        }
        return static_cast<float>(sum / std::max<size_t>(n, 1));
    }
    // Mean alpha over the pixels whose distance from the centre, 1 at the middle of an edge, lies
    // in [r0, r1).
    float RingAlpha(float r0, float r1) const {
        double sum = 0;
        size_t n = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The half pixel measures from pixel centres, which keeps the rings symmetric.
                // Corners lie at nearly 1.41, so a ring that ends at 2 takes in everything outside
                // its inner radius.
                const float r = std::hypot((x + 0.5f) / w * 2 - 1, (y + 0.5f) / h * 2 - 1);
                if (r >= r0 && r < r1) {
                    sum += Alpha(x, y);
                    ++n;
                }
            }
        }
        return static_cast<float>(sum / std::max<size_t>(n, 1));
    }
};

Picture Load(const std::string& file) {
    Picture p;
    unsigned char* data = stbi_load(file.c_str(), &p.w, &p.h, &p.channels, 4);
    // An ASSERT cannot be used in a function that returns a value, so a failed load is recorded
    // here and the caller goes on with an empty pixel vector.
    EXPECT_NE(data, nullptr) << file << ": " << stbi_failure_reason();
    if (data != nullptr) {
        // The pixels are copied so that the decoder's buffer can be released at once and the
        // picture owns its own.
        p.rgba.assign(data, data + static_cast<size_t>(p.w) * p.h * 4);
        stbi_image_free(data);
    }
    return p;
}

// A file that cannot be read gives an empty vector, so the tests that index into the result assert
// its size first.
std::vector<uint8_t> Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// How alpha is spread: full everywhere, faint on average, falling off from the centre, or gathered
// in a band around radius 0.8.
enum class Profile { Opaque, Overlay, Sprite, Ring };

struct Expected {
    const char* file;
    int w, h;
    Profile profile;
};

const Expected kPictures[] = {
    {"fibers.tga", 1024, 1024, Profile::Overlay},
    {"fibers2.tga", 1024, 1024, Profile::Opaque},
    {"fibers3.tga", 1024, 1024, Profile::Overlay},
    {"grunge_overlay0.png", 1024, 1024, Profile::Overlay},
    {"grunge_overlay1.png", 1024, 1024, Profile::Overlay},
    {"grunge_overlay2.png", 1024, 1024, Profile::Overlay},
    {"city.png", 1024, 512, Profile::Opaque},
    {"alien_wall.png", 1024, 512, Profile::Opaque},
    {"metro_remix.png", 512, 512, Profile::Opaque},
    {"blue_cells.png", 512, 512, Profile::Opaque},
    {"Poof_alpha.tga", 128, 128, Profile::Sprite},
    {"dot.tga", 64, 64, Profile::Sprite},
    {"circle.tga", 128, 128, Profile::Ring},
};

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size test comes first because the subtraction would wrap around for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(ImagegenTest, EveryPictureHasItsSizeFormatAndAlphaProfile) {
    for (const Expected& e : kPictures) {
        SCOPED_TRACE(e.file);
        const std::string path = kImagesDir + "/" + e.file;
        const Picture p = Load(path);
        // A wrong size ends the whole test here, so the pictures further down the table are not
        // looked at.
        ASSERT_EQ(p.w, e.w);
        ASSERT_EQ(p.h, e.h);
        // This is the count stored in the file, so a picture saved without alpha fails even though
        // Load would fill in an opaque one.
        EXPECT_EQ(p.channels, 4);
        if (EndsWith(e.file, ".tga")) {
            // Uncompressed true colour, 32 bits with 8 of alpha.
            const std::vector<uint8_t> bytes = Bytes(path);
            // The header takes 18 bytes and each pixel four: dot.tga needs at least 18 + 4 * 64 *
            // 64 = 16402. An image id or a footer may make the file longer.
            ASSERT_GE(bytes.size(), 18u + 4u * e.w * e.h);
            EXPECT_EQ(bytes[2], 2);
            EXPECT_EQ(bytes[16], 32);
            // The mask keeps the alpha bit count and drops the bits above it, which give the
            // origin, so either row order passes.
            EXPECT_EQ(bytes[17] & 0x0F, 8);
        }
        switch (e.profile) {
            case Profile::Opaque: {
                size_t translucent = 0;
                for (int y = 0; y < p.h; ++y) {
                    for (int x = 0; x < p.w; ++x) {
                        translucent += p.At(x, y)[3] != 255;
                    }
                }
                EXPECT_EQ(translucent, 0u);
                break;
            }
            case Profile::Overlay: {
                const float mean = p.Mean(0, 0, 1, 1, [&](int x, int y) { return p.Alpha(x, y); });
                EXPECT_LT(mean, 0.15f);
                EXPECT_GT(mean, 0.005f); // there is something on it
                break;
            }
            case Profile::Sprite:
                // Three rings from the middle outwards must each be fainter than the last, and the
                // rim and corners all but clear.
                EXPECT_GT(p.RingAlpha(0.0f, 0.2f), 0.6f);
                EXPECT_GT(p.RingAlpha(0.0f, 0.2f), p.RingAlpha(0.3f, 0.5f));
                EXPECT_GT(p.RingAlpha(0.3f, 0.5f), p.RingAlpha(0.6f, 0.8f));
                EXPECT_LT(p.RingAlpha(0.95f, 2.0f), 0.005f);
                break;
            case Profile::Ring:
                // The hole, the band and the outside are measured apart; the gaps between the
                // rings leave room for soft edges.
                EXPECT_LT(p.RingAlpha(0.0f, 0.6f), 0.01f);
                EXPECT_GT(p.RingAlpha(0.77f, 0.83f), 0.75f);
                EXPECT_LT(p.RingAlpha(0.95f, 2.0f), 0.005f);
                break;
        }
    }
}

TEST(ImagegenTest, BackgroundsSuitTheirScenes) {
    // The fibre wall is a mid tone with a paler middle, where the scenes stand: the white
    // lines show everywhere on it, and the grey towers and the black tags in the middle.
    const Picture wall = Load(kImagesDir + "/fibers2.tga");
    std::vector<float> luma;
    for (int y = 0; y < wall.h; ++y) {
        for (int x = 0; x < wall.w; ++x) {
            luma.push_back(wall.Luma(x, y));
        }
    }
    std::sort(luma.begin(), luma.end());
    // Percentiles instead of extremes: up to about one pixel in a hundred may be darker than 0.2
    // or lighter than 0.85 without failing the test.
    EXPECT_GT(luma[luma.size() / 100], 0.2f);
    EXPECT_LT(luma[luma.size() * 99 / 100], 0.85f);
    EXPECT_NEAR(luma[luma.size() / 2], 0.5f, 0.12f);
    auto wallLuma = [&](int x, int y) { return wall.Luma(x, y); };
    const float sides = 0.5f * (wall.Mean(0.0f, 0.0f, 0.1f, 1.0f, wallLuma) +
                                wall.Mean(0.9f, 0.0f, 1.0f, 1.0f, wallLuma));
    const float middle = wall.Mean(0.4f, 0.2f, 0.6f, 0.8f, wallLuma);
    EXPECT_NEAR(sides, 0.45f, 0.1f);
    EXPECT_GT(middle, sides + 0.2f);
    EXPECT_LT(middle, 0.8f);

    // A night city: dark, with lit windows.
    const Picture city = Load(kImagesDir + "/city.png");
    EXPECT_LT(city.Mean(0, 0, 1, 1, [&](int x, int y) { return city.Luma(x, y); }), 0.2f);
    // The mean of a function that gives 1 or 0 is the share of pixels that meet the condition,
    // here more than 1% of them.
    EXPECT_GT(
        city.Mean(0, 0, 1, 1, [&](int x, int y) { return city.Luma(x, y) > 0.5f ? 1.0f : 0.0f; }),
        0.01f);

    // The alien wall's middle is lighter than the rest and calm, for the black tags.
    const Picture alien = Load(kImagesDir + "/alien_wall.png");
    const float band =
        alien.Mean(0.4f, 0.42f, 0.98f, 0.58f, [&](int x, int y) { return alien.Luma(x, y); });
    const float above =
        alien.Mean(0.4f, 0.0f, 0.98f, 0.3f, [&](int x, int y) { return alien.Luma(x, y); });
    // The standard deviation of the brightness. It must cover the same rectangle as `band`, since
    // that is the mean it subtracts.
    const float spread = std::sqrt(alien.Mean(0.4f, 0.42f, 0.98f, 0.58f, [&](int x, int y) {
        const float d = alien.Luma(x, y) - band;
        return d * d;
    }));
    EXPECT_GT(band, 0.6f);
    EXPECT_GT(band, above + 0.2f);
    EXPECT_LT(spread, 0.05f);

    // The grunge layers darken towards the corners.
    for (int i = 0; i < 3; ++i) {
        const Picture g = Load(kImagesDir + "/grunge_overlay" + std::to_string(i) + ".png");
        // Only the top left corner is measured.
        const float corner = g.Mean(0, 0, 0.1f, 0.1f, [&](int x, int y) { return g.Alpha(x, y); });
        const float centre =
            g.Mean(0.4f, 0.4f, 0.6f, 0.6f, [&](int x, int y) { return g.Alpha(x, y); });
        EXPECT_GT(corner, centre + 0.2f) << i;
    }
}

TEST(ImagegenTest, MapsAreBrightNeonAndBlueCells) {
    const Picture neon = Load(kImagesDir + "/metro_remix.png");
    auto saturation = [&](int x, int y) {
        const uint8_t* p = neon.At(x, y);
        const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        // The spread of the channels relative to the strongest: 255, 51, 102 gives 204 / 255 =
        // 0.8. Black would divide by zero and counts as grey.
        return hi == 0 ? 0.0f : (hi - lo) / static_cast<float>(hi);
    };
    EXPECT_GT(neon.Mean(0, 0, 1, 1, [&](int x, int y) { return neon.Luma(x, y); }), 0.3f);
    EXPECT_GT(neon.Mean(0, 0, 1, 1, saturation), 0.4f);

    const Picture cells = Load(kImagesDir + "/blue_cells.png");
    auto channel = [&](int c) {
        return cells.Mean(0, 0, 1, 1, [&](int x, int y) { return cells.At(x, y)[c] / 255.0f; });
    };
    EXPECT_GT(channel(2), channel(1) + 0.2f);
    EXPECT_GT(channel(1), channel(0));
    // Cell borders: dark grooves make up a part of the picture, but no more than a fifth.
    const float grooves = cells.Mean(
        0, 0, 1, 1, [&](int x, int y) { return cells.Luma(x, y) < 0.08f ? 1.0f : 0.0f; });
    EXPECT_GT(grooves, 0.02f);
    EXPECT_LT(grooves, 0.2f);
}

TEST(ImagegenTest, LauncherPictureIsAPalettisedBitmapThatGdkPixbufReads) {
    const std::string path = kImagesDir + "/launcher.bmp";
    const std::vector<uint8_t> b = Bytes(path);
    // The file and info headers take 14 + 40 bytes, and every field read below lies inside them.
    ASSERT_GE(b.size(), 54u);
    // Bitmap fields are little-endian: the bytes 0x7D, 0x01 give 125 + 256 = 381.
    auto u16 = [&b](size_t at) { return b[at] | (b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(2), b.size());
    EXPECT_EQ(u32(18), 381u);
    // Read as unsigned, a negative height, which marks rows stored from the top down, would come
    // out huge and fail.
    EXPECT_EQ(u32(22), 270u);
    EXPECT_EQ(u16(28), 8);
    EXPECT_EQ(u32(30), 0u); // uncompressed
    // The pixels start at 1078, right after a full palette of 256 entries of four bytes.
    EXPECT_EQ(u32(10), 14u + 40u + 256u * 4u);
    // A row of 381 one-byte pixels is padded to 384, so the file is 1078 + 103680 = 104758 bytes
    // long.
    EXPECT_EQ(b.size(), u32(10) + 384u * 270u); // rows padded to 4 bytes

    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    ASSERT_NE(pixbuf, nullptr) << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 381);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 270);
    // A dark city with a black tag outlined in neon across its middle.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), n = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* px = gdk_pixbuf_read_pixels(pixbuf);
    double luma = 0;
    int neonInMiddle = 0, blackInMiddle = 0;
    for (int y = 0; y < 270; ++y) {
        for (int x = 0; x < 381; ++x) {
            // Rows may be padded in memory, so they are stepped by the stride and not by width
            // times channels.
            const guchar* p = px + y * stride + x * n;
            luma += (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
            const bool middle = y > 60 && y < 200 && x > 40 && x < 340;
            // Neon here means strong blue and green with little red.
            neonInMiddle += middle && p[2] > 180 && p[1] > 150 && p[0] < 120;
            blackInMiddle += middle && p[0] < 20 && p[1] < 20 && p[2] < 25;
        }
    }
    EXPECT_LT(luma / (381 * 270), 0.3);
    EXPECT_GT(neonInMiddle, 1500);
    EXPECT_GT(blackInMiddle, 1500);
    // The caller owns the pixbuf. The checks since it was loaded are all EXPECTs, so none of them
    // returns before this line.
    g_object_unref(pixbuf);
}

TEST(ImagegenTest, ToolIsDeterministicAndMakesOnlyItsOwnPictures) {
    const auto dir = std::filesystem::path(KVT_BINARY_DIR) / "tests" / "tmp_imagegen";
    // Emptied first, so that whatever is compared below comes from this run and not an earlier
    // one.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string tool = std::string("\"") + KVT_IMAGEGEN + "\" --font \"" + KVT_TAG_FONT +
                             "\" --out \"" + dir.string() + "\"";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    for (const Expected& e : kPictures) {
        EXPECT_EQ(Bytes((dir / e.file).string()), Bytes(kImagesDir + "/" + e.file)) << e.file;
    }
    EXPECT_EQ(Bytes((dir / "launcher.bmp").string()), Bytes(kImagesDir + "/launcher.bmp"));
    // The name climbs out of the --out folder: the tool has to fail, and no file may appear next
    // to that folder. The expected complaint is kept out of the test log.
    EXPECT_NE(std::system((tool + " ../outside.png 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "outside.png"));
}
