/*
 * Turns UTF-16 text into textured quads, using FreeType to rasterise glyphs on first use and
 * keeping them in square texture pages. Create opens a face and fixes its pixel size before the
 * constructor reads the metrics. DrawText lays out the lines, which fills the glyph cache and the
 * CPU copies of the pages through GetGlyph and PlaceGlyph, then has UploadPages copy the changed
 * pages to their textures, and only then emits quads. That order matters, because the quads refer
 * to page textures that must already hold every glyph of the text.
 */
#include "Platform/Text/Font.h"

#include "Generic/Utf8.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/Texture.h"
#include "Platform/Text/FontFace.h"
#include "Platform/Text/Sprite.h"

#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace Platform {
namespace {

constexpr std::int32_t kDefaultHeight = 16;
constexpr std::int32_t kMaxHeight = 2048;
constexpr std::int32_t kPadding = 1;

// Takes the line height, not the height asked for, and picks a page that holds many glyphs of that
// size: a 16 pixel line gets 256, a 17 pixel line already 512.
std::int32_t PageSizeFor(std::int32_t height) {
    if (height <= 16) {
        return 256;
    }
    if (height <= 40) {
        return 512;
    }
    if (height <= 80) {
        return 1024;
    }
    return 2048;
}

// FreeType measures in 1/64 pixel. Adding 63 before the shift rounds up, so 64 gives 1 and 65
// gives 2, and no part of an ascent or descent is cut off.
std::int32_t CeilPixels(FT_Pos value) {
    return static_cast<std::int32_t>((value + 63) >> 6);
}

// The first `count` units of text (up to its terminating zero) as code points.
std::vector<char32_t> Decode(const char16_t* text, std::int32_t count) {
    // A negative count would become a huge size_t, so it is clamped to an empty text first.
    std::u16string_view units(text, static_cast<std::size_t>(std::max<std::int32_t>(count, 0)));
    units = units.substr(0, units.find(u'\0'));
    std::vector<char32_t> out;
    // The loop has no step of its own; DecodeUtf16 moves index past the one or two units it reads.
    for (std::size_t index = 0; index < units.size();) {
        out.push_back(DecodeUtf16(units, index));
    }
    return out;
}

} // namespace

KResult Font::Create(Device& device, const FontDesc& desc, std::unique_ptr<Font>& font) {
    font.reset();
    std::unique_ptr<FontFace> face;
    KResult result = FontFace::Open(desc, face);
    if (Failed(result)) {
        return result;
    }
    FT_Face ft = face->Get();
    // The sign of the height chooses its meaning below: positive is the whole cell, negative the
    // character size without that cell's extra room. Zero becomes a 16 pixel cell.
    std::int32_t height = desc.height == 0 ? kDefaultHeight : desc.height;
    if (height > kMaxHeight || height < -kMaxHeight) {
        return E_INVALIDARG;
    }
    FT_Error error = 0;
    if (height > 0) {
        // A positive height is the cell: ascent plus descent.
        FT_Size_RequestRec request{};
        // This request type scales the face so that ascender minus descender matches the height.
        // Sizes go in as 1/64 pixel, hence the factor 64; a width of 0 follows the height.
        request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
        request.width = static_cast<FT_Long>(desc.width) * 64;
        request.height = static_cast<FT_Long>(height) * 64;
        error = FT_Request_Size(ft, &request);
    } else {
        error = FT_Set_Pixel_Sizes(ft, desc.width, static_cast<FT_UInt>(-height));
    }
    if (error != 0) {
        return E_FAIL;
    }
    font.reset(new (std::nothrow) Font(device, desc, std::move(face)));
    return font ? S_OK : E_OUTOFMEMORY;
}

// The face must already have its size set, since the metrics are read here once. The descender is
// negative below the baseline, so it is negated before rounding: an ascender of 832 and a
// descender of -192 give 13 + 3 = 16 pixels and a 256 page. The device is held by plain pointer
// and must outlive the font.
Font::Font(Device& device, const FontDesc& desc, std::unique_ptr<FontFace> face)
    : m_device(&device), m_desc(desc), m_face(std::move(face)) {
    const FT_Size_Metrics& metrics = m_face->Get()->size->metrics;
    m_ascent = CeilPixels(metrics.ascender);
    m_lineHeight = m_ascent + CeilPixels(-metrics.descender);
    m_pageSize = PageSizeFor(m_lineHeight);
}

Font::~Font() = default;

const char* Font::GetFileName() const {
    return m_face->GetFileName().c_str();
}

// Packs glyphs in rows, called shelves, from left to right and top to bottom. Only the last page
// is tried; earlier ones are never revisited. Returns false, with the outputs untouched, when the
// glyph exceeds a page or no texture can be made.
bool Font::PlaceGlyph(std::int32_t width, std::int32_t height, std::uint32_t& page, std::int32_t& x,
                      std::int32_t& y) {
    const std::int32_t w = width + kPadding;
    const std::int32_t h = height + kPadding;
    if (w > m_pageSize || h > m_pageSize) {
        return false;
    }
    if (!m_pages.empty()) {
        Page& last = m_pages.back();
        // A full row is closed by moving down by its tallest glyph. On a 256 page with shelfX at
        // 250, a glyph 10 wide with padding would end at 260, so it starts the next row at 0.
        if (last.shelfX + w > m_pageSize) {
            last.shelfY += last.shelfHeight;
            last.shelfX = 0;
            last.shelfHeight = 0;
        }
        if (last.shelfY + h <= m_pageSize) {
            page = static_cast<std::uint32_t>(m_pages.size() - 1);
            x = last.shelfX;
            y = last.shelfY;
            last.shelfX += w;
            last.shelfHeight = std::max(last.shelfHeight, h);
            return true;
        }
    }
    Page fresh;
    if (Failed(m_device->CreateTexture(static_cast<std::uint32_t>(m_pageSize),
                                       static_cast<std::uint32_t>(m_pageSize), 1, 0,
                                       Format::A8R8G8B8, Pool::Managed, fresh.texture)) ||
        !fresh.texture) {
        return false;
    }
    // Texels start as white with zero alpha. Colour stays white over the whole page and only alpha
    // carries the shape, so filtering at a glyph's edge cannot blend in a dark colour.
    fresh.pixels.assign(static_cast<std::size_t>(m_pageSize) * m_pageSize, 0x00FFFFFFu);
    fresh.dirty = true;
    fresh.shelfX = w;
    fresh.shelfHeight = h;
    // Growing m_pages may move its elements, so a Page reference taken before a call to PlaceGlyph
    // must not be used after it.
    m_pages.push_back(std::move(fresh));
    page = static_cast<std::uint32_t>(m_pages.size() - 1);
    x = 0;
    y = 0;
    return true;
}

// Never returns null. A glyph that fails to load or render is cached too, with zero advance and
// present false, so it is not tried again and callers can read its advance unchecked.
const Font::Glyph* Font::GetGlyph(char32_t code) {
    auto found = m_glyphs.find(code);
    if (found != m_glyphs.end()) {
        return &found->second;
    }
    Glyph glyph{};
    FT_Face face = m_face->Get();
    const FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
    if (FT_Load_Char(face, code, flags) == 0) {
        // Ask for bold where the face found is not bold itself.
        if (m_desc.weight >= 600 && !(face->style_flags & FT_STYLE_FLAG_BOLD)) {
            // This must come before rendering, as it thickens the outline, and before the advance
            // is read, as it widens that too.
            FT_GlyphSlot_Embolden(face->glyph);
        }
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            // Adding 32 rounds to the nearest pixel: 480, which is 7.5 pixels, becomes 8.
            glyph.advance = static_cast<std::int32_t>((face->glyph->advance.x + 32) >> 6);
            glyph.width = static_cast<std::int32_t>(bitmap.width);
            glyph.height = static_cast<std::int32_t>(bitmap.rows);
            glyph.left = face->glyph->bitmap_left;
            glyph.top = face->glyph->bitmap_top;
            // A space has no bitmap and stops here with present false, but keeps its advance, so
            // it still moves the pen. A glyph that found no room in a page behaves the same way.
            if (glyph.width > 0 && glyph.height > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY &&
                PlaceGlyph(glyph.width, glyph.height, glyph.page, glyph.x, glyph.y)) {
                Page& page = m_pages[glyph.page];
                for (std::int32_t row = 0; row < glyph.height; ++row) {
                    const unsigned char* source = bitmap.buffer + row * bitmap.pitch;
                    std::uint32_t* target =
                        &page.pixels[static_cast<std::size_t>(glyph.y + row) * m_pageSize +
                                     glyph.x];
                    for (std::int32_t col = 0; col < glyph.width; ++col) {
                        // The grey coverage becomes alpha over white: 0x80 is stored as
                        // 0x80FFFFFF, and the vertex colour supplies the tint.
                        target[col] = (static_cast<std::uint32_t>(source[col]) << 24) | 0xFFFFFFu;
                    }
                }
                page.dirty = true;
                glyph.present = true;
            }
        }
    }
    return &m_glyphs.emplace(code, glyph).first->second;
}

KResult Font::UploadPages() {
    for (Page& page : m_pages) {
        if (!page.dirty) {
            continue;
        }
        LockedRect locked{};
        KResult result = page.texture->LockRect(0, locked, nullptr, 0);
        if (Failed(result)) {
            return result;
        }
        // Copied row by row because the texture's pitch may be larger than the m_pageSize * 4
        // bytes of a packed row.
        for (std::int32_t row = 0; row < m_pageSize; ++row) {
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + row * locked.pitch,
                        &page.pixels[static_cast<std::size_t>(row) * m_pageSize],
                        static_cast<std::size_t>(m_pageSize) * 4);
        }
        result = page.texture->UnlockRect(0);
        if (Failed(result)) {
            return result;
        }
        // Cleared only after a successful unlock, so a page that failed is uploaded again by the
        // next draw.
        page.dirty = false;
    }
    return S_OK;
}

// Returns the height of all lines, or 0 on failure. A negative count means the text runs to its
// terminating zero.
std::int32_t Font::DrawText(Sprite* sprite, const char16_t* text, std::int32_t count, Rect* rect,
                            std::uint32_t format, std::uint32_t color) {
    if (!text || !rect) {
        return 0;
    }
    if (count < 0) {
        count = 0;
        while (text[count]) {
            ++count;
        }
    }
    const std::vector<char32_t> chars = Decode(text, count);
    const bool singleLine = (format & TextFormat::SingleLine) != 0;
    const bool wordBreak = !singleLine && (format & TextFormat::WordBreak) != 0;
    const std::int32_t spaceAdvance = GetGlyph(U' ')->advance;
    const std::int32_t boxWidth = rect->right - rect->left;

    // Lines of (character, pen x) with their widths.
    struct Placed {
        char32_t code;
        std::int32_t x;
    };
    struct LineLayout {
        std::vector<Placed> glyphs;
        std::int32_t width = 0;
    };
    // Starting with one line keeps lines.back() valid and makes an empty text one line high.
    std::vector<LineLayout> lines(1);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U'\r') {
            continue;
        }
        if (c == U'\n') {
            if (!singleLine) {
                lines.emplace_back();
            }
            continue;
        }
        LineLayout& line = lines.back();
        if (c == U'\t' && (format & TextFormat::ExpandTabs)) {
            // Tab stops lie every eight spaces, and a tab always advances: with a space of 5
            // pixels, widths 40 and 52 both move to 80. The minimum of 1 avoids a division by zero
            // when the space has no advance.
            const std::int32_t tab = std::max(1, spaceAdvance * 8);
            line.width = (line.width / tab + 1) * tab;
            continue;
        }
        const std::int32_t advance = GetGlyph(c)->advance;
        // A space never starts a wrap, so trailing spaces may run past the box. A line without a
        // space is not broken and simply overflows.
        if (wordBreak && line.width + advance > boxWidth && c != U' ' && !line.glyphs.empty()) {
            // Move the word being written to a new line when the line has a space to break at.
            std::size_t cut = line.glyphs.size();
            while (cut > 0 && line.glyphs[cut - 1].code != U' ') {
                --cut;
            }
            if (cut > 0) {
                LineLayout next;
                // The moved word is shifted to start at 0. With advances of 10 and a box of 45,
                // the d of "ab cd" does not fit at 40: cut is 3 and shift is 30, so c moves to 0
                // on a new line of width 10, the old line shrinks to 20, and d lands at 10.
                const std::int32_t shift =
                    cut < line.glyphs.size() ? line.glyphs[cut].x : line.width;
                for (std::size_t k = cut; k < line.glyphs.size(); ++k) {
                    next.glyphs.push_back({line.glyphs[k].code, line.glyphs[k].x - shift});
                }
                next.width = line.width - shift;
                line.glyphs.resize(cut);
                // The breaking space does not count towards the width.
                line.width = line.glyphs.back().x;
                line.glyphs.pop_back();
                lines.push_back(std::move(next));
            }
        }
        // Fetched again because adding a line may have moved the vector's elements, leaving the
        // earlier reference dangling.
        LineLayout& target = lines.back();
        target.glyphs.push_back({c, target.width});
        target.width += advance;
    }

    const std::int32_t total = static_cast<std::int32_t>(lines.size()) * m_lineHeight;
    std::int32_t top = rect->top;
    // VCenter wins over Bottom, as Right wins over Center below. Text taller than the box starts
    // above its top edge.
    if (format & TextFormat::VCenter) {
        top = rect->top + (rect->bottom - rect->top - total) / 2;
    } else if (format & TextFormat::Bottom) {
        top = rect->bottom - total;
    }
    auto lineLeft = [&](const LineLayout& line) {
        if (format & TextFormat::Right) {
            return rect->right - line.width;
        }
        if (format & TextFormat::Center) {
            return rect->left + (boxWidth - line.width) / 2;
        }
        return rect->left;
    };

    // Measuring only: the rectangle shrinks or grows around its aligned edge or centre and nothing
    // is drawn. Centred text 40 wide in a box from 0 to 100 gives 30 to 70.
    if (format & TextFormat::CalcRect) {
        std::int32_t widest = 0;
        for (const LineLayout& line : lines) {
            widest = std::max(widest, line.width);
        }
        if (format & TextFormat::Right) {
            rect->left = rect->right - widest;
        } else if (format & TextFormat::Center) {
            rect->left = rect->left + (boxWidth - widest) / 2;
            rect->right = rect->left + widest;
        } else {
            rect->right = rect->left + widest;
        }
        rect->top = top;
        rect->bottom = top + total;
        return total;
    }

    if (Failed(UploadPages())) {
        return 0;
    }
    const bool clip = (format & TextFormat::NoClip) == 0;
    const float texel = 1.0f / static_cast<float>(m_pageSize);
    // Layout has already fetched every placed glyph, so the GetGlyph calls below are cache hits
    // and add no pages; one list per page is therefore enough.
    std::vector<std::vector<SpriteVertex>> perPage(m_pages.size());
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::int32_t baseline = top + static_cast<std::int32_t>(l) * m_lineHeight + m_ascent;
        const std::int32_t left = lineLeft(lines[l]);
        for (const Placed& placed : lines[l].glyphs) {
            const Glyph* glyph = GetGlyph(placed.code);
            if (!glyph->present) {
                continue;
            }
            // The glyph covers whole pixels [x0, x1) x [y0, y1); so does the rectangle.
            std::int32_t x0 = left + placed.x + glyph->left;
            std::int32_t y0 = baseline - glyph->top;
            std::int32_t x1 = x0 + glyph->width;
            std::int32_t y1 = y0 + glyph->height;
            std::int32_t tx0 = glyph->x;
            std::int32_t ty0 = glyph->y;
            if (clip) {
                const std::int32_t cx0 = std::max(x0, rect->left);
                const std::int32_t cy0 = std::max(y0, rect->top);
                const std::int32_t cx1 = std::min(x1, rect->right);
                const std::int32_t cy1 = std::min(y1, rect->bottom);
                if (cx0 >= cx1 || cy0 >= cy1) {
                    continue;
                }
                // The texture origin moves by as many texels as the clip cut off: a glyph at x 8
                // in a box starting at 10 skips its first 2 columns.
                tx0 += cx0 - x0;
                ty0 += cy0 - y0;
                x0 = cx0;
                y0 = cy0;
                x1 = cx1;
                y1 = cy1;
            }
            const float u0 = static_cast<float>(tx0) * texel;
            const float v0 = static_cast<float>(ty0) * texel;
            const float u1 = static_cast<float>(tx0 + (x1 - x0)) * texel;
            const float v1 = static_cast<float>(ty0 + (y1 - y0)) * texel;
            // Pixel centres are at integer coordinates: a pixel's area starts half a pixel before.
            const float px0 = static_cast<float>(x0) - 0.5f;
            const float py0 = static_cast<float>(y0) - 0.5f;
            const float px1 = static_cast<float>(x1) - 0.5f;
            const float py1 = static_cast<float>(y1) - 0.5f;
            const SpriteVertex quad[6] = {
                {px0, py0, 0, 1, color, u0, v0}, {px1, py0, 0, 1, color, u1, v0},
                {px0, py1, 0, 1, color, u0, v1}, {px1, py0, 0, 1, color, u1, v0},
                {px1, py1, 0, 1, color, u1, v1}, {px0, py1, 0, 1, color, u0, v1},
            };
            // A begun sprite receives the quads in text order. Otherwise they are gathered so that
            // each page takes one draw call, which orders them by page instead.
            if (sprite && sprite->IsBegun()) {
                sprite->AddQuad(m_pages[glyph->page].texture, quad);
            } else {
                perPage[glyph->page].insert(perPage[glyph->page].end(), quad, quad + 6);
            }
        }
    }
    for (std::size_t p = 0; p < perPage.size(); ++p) {
        if (!perPage[p].empty() &&
            Failed(DrawSpriteQuads(*m_device, m_pages[p].texture, perPage[p].data(),
                                   static_cast<std::uint32_t>(perPage[p].size()), true))) {
            return 0;
        }
    }
    return total;
}

// Nothing needs releasing: the pages are created in the managed pool, and the font keeps its own
// copy of their pixels.
KResult Font::OnLostDevice() {
    return S_OK;
}

KResult Font::OnResetDevice() {
    return S_OK;
}

} // namespace Platform
