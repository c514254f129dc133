#pragma once
// The vertex records the engine draws with, each with the flexible vertex format code the
// device knows it by. Layouts are fixed: buffers are filled and uploaded as raw bytes.
#include "Platform/GL/DeviceConstants.h"

#include <cstdint>

struct sColoredVertex {
    static constexpr std::uint32_t kFormat = Platform::Fvf::Xyz | Platform::Fvf::Diffuse;
    float x, y, z;
    std::uint32_t color;
};

struct sColoredVertexNormal {
    static constexpr std::uint32_t kFormat =
        Platform::Fvf::Xyz | Platform::Fvf::Normal | Platform::Fvf::Diffuse;
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t color;
};

struct sColoredTexturedVertexNormal {
    static constexpr std::uint32_t kFormat =
        Platform::Fvf::Xyz | Platform::Fvf::Normal | Platform::Fvf::Diffuse | Platform::Fvf::Tex1;
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t color;
    float u, v;
};

struct sPreTransformedColoredVertex {
    // Screen position in pixels with the reciprocal w.
    static constexpr std::uint32_t kFormat = Platform::Fvf::XyzRhw | Platform::Fvf::Diffuse;
    float x, y, z, rhw;
    std::uint32_t color;
};

struct sPreTransformedTexturedVertex {
    static constexpr std::uint32_t kFormat = Platform::Fvf::XyzRhw | Platform::Fvf::Tex1;
    float x, y, z, rhw;
    float u, v;
};

static_assert(sColoredVertex::kFormat == 0x042 && sizeof(sColoredVertex) == 16);
static_assert(sColoredVertexNormal::kFormat == 0x052 && sizeof(sColoredVertexNormal) == 28);
static_assert(sColoredTexturedVertexNormal::kFormat == 0x152 &&
              sizeof(sColoredTexturedVertexNormal) == 36);
static_assert(sPreTransformedColoredVertex::kFormat == 0x044 &&
              sizeof(sPreTransformedColoredVertex) == 20);
static_assert(sPreTransformedTexturedVertex::kFormat == 0x104 &&
              sizeof(sPreTransformedTexturedVertex) == 24);
