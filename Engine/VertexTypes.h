#pragma once
// The vertex records the engine draws with, each with the flexible vertex format code the
// device knows it by. Layouts are fixed: buffers are filled and uploaded as raw bytes.
#include <cstdint>

struct sColoredVertex {
    static constexpr std::uint32_t kFormat = 0x042; // position, diffuse
    float x, y, z;
    std::uint32_t color;
};

struct sColoredVertexNormal {
    static constexpr std::uint32_t kFormat = 0x052; // position, normal, diffuse
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t color;
};

struct sColoredTexturedVertexNormal {
    static constexpr std::uint32_t kFormat = 0x152; // position, normal, diffuse, one uv set
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t color;
    float u, v;
};

struct sPreTransformedColoredVertex {
    static constexpr std::uint32_t kFormat = 0x044; // screen position with 1/w, diffuse
    float x, y, z, rhw;
    std::uint32_t color;
};

struct sPreTransformedTexturedVertex {
    static constexpr std::uint32_t kFormat = 0x104; // screen position with 1/w, one uv set
    float x, y, z, rhw;
    float u, v;
};

static_assert(sizeof(sColoredVertex) == 16);
static_assert(sizeof(sColoredVertexNormal) == 28);
static_assert(sizeof(sColoredTexturedVertexNormal) == 36);
static_assert(sizeof(sPreTransformedColoredVertex) == 20);
static_assert(sizeof(sPreTransformedTexturedVertex) == 24);
