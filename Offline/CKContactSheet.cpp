/*
 * Renders the demo at evenly spaced music times and pastes the frames, each with its time below
 * it, into one grid picture saved as a PNG. RunContactSheet drives the work: ContactSheetTimes
 * picks the moments once the demo is set up and the music's length can be asked for,
 * ContactSheetLayout sizes the grid from their number, and Sheet holds the pixels while the loop
 * fills one cell per frame. The PNG is encoded only after the last frame is in, so a frame that
 * cannot be read ends the run with no sheet.
 */
#include "Offline/CKContactSheet.h"

#include "Application/CKMusic.h"
#include "Application/sDisplaySettings.h"
#include "Offline/CKCaptureChecks.h"
#include "Offline/CKCaptureProgress.h"
#include "Offline/CKOfflineRun.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::uint8_t kBackground = 0x20;
constexpr std::int32_t kGlyphScale = 2;
constexpr std::int32_t kGlyphWidth = 3;
constexpr std::int32_t kGlyphHeight = 5;

// Digits, ':' and '.' as 3 x 5 pixel masks, one row of three bits per entry, top row first.
const std::uint8_t* GlyphRows(char c) {
    static const std::uint8_t digits[10][kGlyphHeight] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
        {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
    static const std::uint8_t colon[kGlyphHeight] = {0, 2, 0, 2, 0};
    static const std::uint8_t point[kGlyphHeight] = {0, 0, 0, 0, 2};
    if (c >= '0' && c <= '9') {
        return digits[c - '0'];
    }
    if (c == ':') {
        return colon;
    }
    // A character without a mask gives nullptr; Write then draws nothing but still advances, so it
    // shows as a gap.
    return c == '.' ? point : nullptr;
}

class Sheet {
public:
    explicit Sheet(const sContactSheetLayout& layout)
        : m_image(static_cast<std::uint32_t>(layout.width),
                  static_cast<std::uint32_t>(layout.height)) {
        std::vector<std::uint8_t>& pixels = m_image.GetPixels();
        // Four bytes per pixel, alpha last. Margins, label strips and the unused cells of the last
        // row keep this grey.
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = kBackground;
            pixels[i + 3] = 0xFF;
        }
    }

    // Copies the frame with its top left corner at (x, y), opaque.
    void Paste(const Platform::Image& frame, std::int32_t x, std::int32_t y) {
        for (std::uint32_t row = 0; row < frame.GetHeight(); ++row) {
            for (std::uint32_t column = 0; column < frame.GetWidth(); ++column) {
                const std::uint8_t* from =
                    &frame.GetPixels()[(row * frame.GetWidth() + column) * 4];
                // The frame's alpha, from[3], is left behind: the render target holds whatever
                // blending left there, and Set stores 0xFF instead.
                Set(x + static_cast<std::int32_t>(column), y + static_cast<std::int32_t>(row),
                    from[0], from[1], from[2]);
            }
        }
    }

    // White text, centred on centreX, its top at y.
    void Write(const std::string& text, std::int32_t centreX, std::int32_t y) {
        // Three glyph columns and one blank, doubled, make 8 pixels a character. "0:02.5" is 6
        // characters, 48 pixels, so it starts 24 left of centreX.
        const std::int32_t advance = (kGlyphWidth + 1) * kGlyphScale;
        std::int32_t x = centreX - (static_cast<std::int32_t>(text.size()) * advance) / 2;
        for (char c : text) {
            const std::uint8_t* rows = GlyphRows(c);
            for (std::int32_t gy = 0; rows && gy < kGlyphHeight * kGlyphScale; ++gy) {
                for (std::int32_t gx = 0; gx < kGlyphWidth * kGlyphScale; ++gx) {
                    // The highest of the three bits is the left pixel: gx 0 and 1 test bit 2, gx 4
                    // and 5 test bit 0.
                    const std::int32_t bit = kGlyphWidth - 1 - gx / kGlyphScale;
                    if ((rows[gy / kGlyphScale] >> bit) & 1) {
                        Set(x + gx, y + gy, 0xFF, 0xFF, 0xFF);
                    }
                }
            }
            x += advance;
        }
    }

    const Platform::Image& Image() const { return m_image; }

private:
    void Set(std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Clips to the sheet, since a label wider than a narrow frame can reach past the edge. The
        // test comes before the casts to size_t, which would turn a negative coordinate into a
        // huge offset.
        if (x < 0 || y < 0 || x >= static_cast<std::int32_t>(m_image.GetWidth()) ||
            y >= static_cast<std::int32_t>(m_image.GetHeight())) {
            return;
        }
        std::uint8_t* to = &m_image.GetPixels()[(static_cast<std::size_t>(y) * m_image.GetWidth() +
                                                 static_cast<std::size_t>(x)) *
                                                4];
        to[0] = r;
        to[1] = g;
        to[2] = b;
        to[3] = 0xFF;
    }

    Platform::Image m_image;
};

} // namespace

sContactSheetLayout ContactSheetLayout(std::int32_t frames, std::int32_t frameWidth,
                                       std::int32_t frameHeight) {
    sContactSheetLayout layout;
    // Leaves all fields 0, columns included, so a caller must not divide by columns before ruling
    // this case out.
    if (frames <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        return layout;
    }
    // Ten frames give ceil(3.16) = 4 columns and (10 + 3) / 4 = 3 rows. At 192 x 108 a cell is 192
    // x 122, and the sheet 4 + 4 * 196 = 788 by 4 + 3 * 126 = 382.
    layout.columns = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(frames))));
    layout.rows = (frames + layout.columns - 1) / layout.columns;
    layout.cellWidth = frameWidth;
    layout.cellHeight = frameHeight + kContactSheetLabelHeight;
    layout.width = kContactSheetMargin + layout.columns * (layout.cellWidth + kContactSheetMargin);
    layout.height = kContactSheetMargin + layout.rows * (layout.cellHeight + kContactSheetMargin);
    return layout;
}

std::vector<double> ContactSheetTimes(double length, double every) {
    std::vector<double> times;
    // Written as a negation so that NaN is refused along with zero and negative steps; with a step
    // of zero the loop below would never reach the length.
    if (!(every > 0.0)) {
        return times;
    }
    // Each time from its index, so that long runs do not drift by summing.
    for (std::int64_t i = 0;; ++i) {
        const double t = static_cast<double>(i) * every;
        // The end itself is left out: a length of 10 with a step of 5 gives 0 and 5. A NaN length
        // ends the loop at once.
        if (!(t < length)) {
            break;
        }
        times.push_back(t);
    }
    return times;
}

std::string ContactSheetLabel(double seconds) {
    // Rounding once, before the split, lets the carry reach the minutes: 59.96 becomes 600 tenths
    // and reads "1:00", not "0:60". 62.5 becomes 625 tenths: 1 minute, 62 % 60 = 2 seconds, 5
    // tenths.
    const std::int64_t tenths = std::llround(seconds * 10.0);
    const std::int64_t minutes = tenths / 600;
    const std::int64_t wholeSeconds = (tenths / 10) % 60;
    char text[32];
    if (tenths % 10 == 0) {
        std::snprintf(text, sizeof(text), "%lld:%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(wholeSeconds));
    } else {
        std::snprintf(text, sizeof(text), "%lld:%02lld.%lld", static_cast<long long>(minutes),
                      static_cast<long long>(wholeSeconds), static_cast<long long>(tenths % 10));
    }
    return text;
}

int RunContactSheet(const sCommandLine& commandLine) {
    // Checked before the demo is set up, so that an unusable path is reported without rendering
    // anything.
    const std::string problem = CheckPngDestination(commandLine.contactSheetPath);
    if (!problem.empty()) {
        std::fprintf(stderr, "kvt: %s\n", problem.c_str());
        return 1;
    }
    const std::int32_t width =
        commandLine.sizeGiven ? commandLine.settings.width : kContactSheetFrameWidth;
    const std::int32_t height =
        commandLine.sizeGiven ? commandLine.settings.height : kContactSheetFrameHeight;
    g_displaySettings = commandLine.settings;
    sOfflineDemo offline;
    if (Failed(offline.Create(width, height, false))) {
        return 1;
    }
    const std::vector<double> times =
        ContactSheetTimes(offline.demo->m_music->GetLength(), commandLine.every);
    const sContactSheetLayout layout =
        ContactSheetLayout(static_cast<std::int32_t>(times.size()), width, height);
    // Must come before the loop, and before Sheet is built: with no times the layout is empty,
    // with a width and height of 0.
    if (times.empty()) {
        std::fprintf(stderr, "kvt: the music has no length to make a contact sheet of\n");
        return 1;
    }
    Sheet sheet(layout);
    Platform::Image frame;
    CKCaptureProgress progress(stderr, CKCaptureProgress::StandardErrorIsTerminal(),
                               static_cast<std::int64_t>(times.size()));
    // The frame interval is in milliseconds while the times are in seconds, so a step of 5 s is
    // passed as 5000. The first frame has no predecessor and passes 0.
    for (std::size_t i = 0; i < times.size(); ++i) {
        // In time order, each frame a whole step after the last, as a capture would run them.
        offline.RenderFrameAt(times[i], i == 0 ? 0.0 : commandLine.every * 1000.0);
        if (Failed(offline.window.device->ReadRenderTarget(nullptr, frame))) {
            std::fprintf(stderr, "kvt: cannot read the frame at %.2f s\n", times[i]);
            return 1;
        }
        // Cells fill row by row. With 4 columns at the default size, i = 5 is column 1, row 1, and
        // its frame starts at x = 4 + 196 = 200, y = 4 + 126 = 130.
        const std::int32_t column = static_cast<std::int32_t>(i) % layout.columns;
        const std::int32_t row = static_cast<std::int32_t>(i) / layout.columns;
        const std::int32_t x =
            kContactSheetMargin + column * (layout.cellWidth + kContactSheetMargin);
        const std::int32_t y =
            kContactSheetMargin + row * (layout.cellHeight + kContactSheetMargin);
        sheet.Paste(frame, x, y);
        // The glyphs are 10 pixels high in a strip of 14, so the offset of 2 leaves 2 pixels above
        // and below.
        sheet.Write(ContactSheetLabel(times[i]), x + width / 2, y + height + 2);
        char text[64];
        std::snprintf(text, sizeof(text), "frame %zu/%zu  music %.2f s", i + 1, times.size(),
                      times[i]);
        progress.Update(static_cast<std::int64_t>(i + 1), text);
    }
    progress.Finish();
    std::string error;
    // The picture goes to a temporary name first and replaces the destination only when whole.
    if (!WritePngInPlace(sheet.Image(), commandLine.contactSheetPath, error)) {
        std::fprintf(stderr, "kvt: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
