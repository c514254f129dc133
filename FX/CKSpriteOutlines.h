#pragma once
// Where a particle sprite's texture can change the picture. Beyond it every texel the filter
// reads adds nothing: black for sprites added onto the scene, fully transparent for sprites
// blended over it. A round puff in its square leaves the corners and a border blank, so a sprite
// drawn as the convex outline around what its texture holds shades about a third fewer pixels
// for the very same picture. Coarser levels of the texture spread what it holds towards the
// edges, so the outline depends on the levels the filter reads at the sprite's size on screen.
#include <cstdint>
#include <vector>

namespace Platform {
class Texture;
}

// A convex outline in texture coordinates, counter-clockwise as the sprite quad's triangles run;
// no corners when nothing of the texture shows.
struct sSpriteOutline {
    static constexpr std::uint32_t kMostCorners = 8;
    std::uint32_t corners = 0;
    float u[kMostCorners] = {};
    float v[kMostCorners] = {};
};

class CKSpriteOutlines {
public:
    // What counts as blank: black colour (added sprites) or no alpha (blended ones).
    enum class eBlank { BLACK, TRANSPARENT };

    // Reads every level of the texture (32-bit texels); false, and no outlines kept, when it
    // cannot be read or when even its first level leaves no blank border to spare.
    bool Measure(Platform::Texture& texture, eBlank blank);
    void Clear() { m_byLevels.clear(); }
    bool Empty() const { return m_byLevels.empty(); }
    // The outline for a sprite whose smaller side covers `pixels` on the screen: around what
    // every level the filter may read at that size holds, one level more to spare.
    const sSpriteOutline& ForSize(float pixels) const;

    // The first level's texels on its larger side.
    float Texels() const { return m_texels; }

private:
    // [k]: around what levels 0 to k hold.
    std::vector<sSpriteOutline> m_byLevels;
    float m_texels = 0.0f;
};
