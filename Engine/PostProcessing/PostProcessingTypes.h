#pragma once
// The records of the post-processing chain: the quad vertex, the ping-pong targets of one chain
// slot, one use of an effect in a list, and one set of the render-target table.
#include <cstdint>
#include <memory>

namespace Platform {
class Surface;
class Texture;
} // namespace Platform

namespace KPostProcessing {

// Pre-transformed position (pixels, rhw) and two coordinate sets; 32 bytes.
struct sPostProcessVertex {
    float x, y, z, rhw;
    float u0, v0;
    float u1, v1;
};
static_assert(sizeof(sPostProcessVertex) == 32);

// Slots of the chain: what the scene writes into its three targets.
constexpr int kSlotCount = 3;
constexpr int kSlotColor = 0;
constexpr int kSlotNormal = 1;
constexpr int kSlotPosition = 2;

// The part of a target, from its top left corner, that may hold anything but transparent black:
// what passes drew since it was last cleared.
struct sTargetArea {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct sRenderTargetChain {
    // Which of the two surfaces the next pass writes.
    std::int32_t current = 0;
    // No pass has written this slot yet in the current run.
    bool firstRender = true;
    std::shared_ptr<Platform::Surface> surfaces[2];
    // What the surfaces are copied into after each pass.
    std::shared_ptr<Platform::Texture> textures[2];
    // Of each surface; a pass clears only what of it lies outside its own quad.
    sTargetArea drawn[2];
};

struct sPostProcessInstance {
    // For parameters 0 and 1 of a size of 1 or less.
    float parameterValues[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    // For parameters of a size above 1 (that many floats).
    std::unique_ptr<float[]> parameterArrays[2];
    // Index into the effect file table; -1 for none.
    std::int32_t effectIndex = -1;
};

// The targets one scene pass binds (not owned) and the level-0 surfaces of the scene textures
// they are copied into (owned).
struct sRenderTargetSet {
    std::shared_ptr<Platform::Surface> renderSurfaces[kSlotCount];
    std::shared_ptr<Platform::Surface> textureSurfaces[kSlotCount];
};

} // namespace KPostProcessing
