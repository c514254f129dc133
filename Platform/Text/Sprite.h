#pragma once
// A batch of textured, coloured screen quads. Between Begin and End the quads collect (text drawn
// "through" the sprite); End draws them, grouped by texture when asked to, with alpha blending
// when asked to, and leaves the device's states as they were.
#include <cstdint>
#include <memory>
#include <vector>

#include "Generic/ResultCodes.h"
#include "Platform/Text/TextTypes.h"

namespace Platform {

class Device;
class Texture;

// Pre-transformed (pixels, integer pixel centres), diffuse colour, one coordinate set.
struct SpriteVertex {
    static constexpr std::uint32_t kFormat = 0x144;
    float x, y, z, rhw;
    std::uint32_t color;
    float u, v;
};

class Sprite {
public:
    static KResult Create(Device& device, std::unique_ptr<Sprite>& sprite);
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    KResult Begin(std::uint32_t flags);
    // Draws what has collected so far and keeps the batch open.
    KResult Flush();
    KResult End();
    bool IsBegun() const { return m_begun; }

    // Two triangles, six vertices; texture may be null (vertex colour only).
    KResult AddQuad(const std::shared_ptr<Texture>& texture, const SpriteVertex (&quad)[6]);

    // Nothing of the sprite lives in the default pool; kept for the objects' device cycle.
    KResult OnLostDevice();
    KResult OnResetDevice();

    Device& GetDevice() { return *m_device; }

private:
    explicit Sprite(Device& device) : m_device(&device) {}

    struct Batch {
        std::shared_ptr<Texture> texture;
        std::vector<SpriteVertex> vertices;
        std::uint64_t order;
    };
    Device* m_device;
    bool m_begun = false;
    std::uint32_t m_flags = 0;
    std::uint64_t m_nextOrder = 0;
    std::vector<Batch> m_batches;
};

// Draws quads (six vertices each, grouped by texture) with the states text needs and restores
// every state it changes. Used by sprites and by text drawn without one.
KResult DrawSpriteQuads(Device& device, const std::shared_ptr<Texture>& texture,
                        const SpriteVertex* vertices, std::uint32_t count, bool alphaBlend);
// The same for any primitive type; keepDepth leaves the depth test and writes as the caller set
// them (lines in a scene), else both are off.
KResult DrawScreenPrimitives(Device& device, const std::shared_ptr<Texture>& texture,
                             std::uint32_t primitiveType, const SpriteVertex* vertices,
                             std::uint32_t count, bool alphaBlend, bool keepDepth);

} // namespace Platform
