#pragma once
// Plain records the device takes and gives: matrices are row-major and multiply row vectors on
// their left; colours are float quadruples or packed 0xAARRGGBB values.
#include <cstdint>

namespace Platform {

// 4 x 4 floats stored row by row; a point p is transformed as p * M.
struct Matrix {
    float m[4][4];

    static constexpr Matrix Identity() {
        return Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    }
};

struct Vector3 {
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};

struct ColorValue {
    float r, g, b, a;
};

struct Material {
    ColorValue diffuse;
    ColorValue ambient;
    ColorValue specular;
    ColorValue emissive;
    float power;
};

struct Light {
    std::uint32_t type; // LightType
    ColorValue diffuse;
    ColorValue specular;
    ColorValue ambient;
    Vector3 position;
    Vector3 direction;
    float range;
    float falloff;
    float attenuation0;
    float attenuation1;
    float attenuation2;
    float theta; // inner cone angle, radians
    float phi;   // outer cone angle, radians
};

struct Viewport {
    std::uint32_t x, y, width, height;
    float minZ, maxZ;
};

struct Rect {
    std::int32_t left, top, right, bottom;
};

// The fourteen presentation parameters the window keeps for resetting the device.
struct PresentParameters {
    std::uint32_t backBufferWidth;
    std::uint32_t backBufferHeight;
    std::uint32_t backBufferFormat;
    std::uint32_t backBufferCount;
    std::uint32_t multiSampleType;
    std::uint32_t multiSampleQuality;
    std::uint32_t swapEffect;
    void* deviceWindow; // the window the device presents into; opaque, may be null
    std::int32_t windowed;
    std::int32_t enableAutoDepthStencil;
    std::uint32_t autoDepthStencilFormat;
    std::uint32_t flags;
    std::uint32_t fullScreenRefreshRateInHz;
    std::uint32_t presentationInterval;
};

// The capabilities the engine reads.
struct Caps {
    std::uint32_t deviceType;
    std::uint32_t adapterOrdinal;
    std::uint32_t devCaps; // DevCaps bits
    std::uint32_t maxTextureWidth;
    std::uint32_t maxTextureHeight;
    std::uint32_t maxAnisotropy;
    std::uint32_t maxTextureBlendStages;
    std::uint32_t maxSimultaneousTextures;
    std::uint32_t maxActiveLights;
    std::uint32_t maxStreams;
    std::uint32_t numSimultaneousRTs;
    std::uint32_t vertexShaderVersion;
    std::uint32_t pixelShaderVersion;
    float maxPointSize;
};

struct SurfaceDesc {
    std::uint32_t format;
    std::uint32_t usage;
    std::uint32_t pool;
    std::uint32_t multiSampleType;
    std::uint32_t multiSampleQuality;
    std::uint32_t width;
    std::uint32_t height;
};

struct LockedRect {
    std::int32_t pitch; // bytes from one row to the next
    void* bits;         // the first row is the top row
};

// One element of a vertex declaration; a list ends with DeclEnd().
struct VertexElement {
    std::uint16_t stream;
    std::uint16_t offset;
    std::uint8_t type;   // DeclType
    std::uint8_t method; // DeclMethod
    std::uint8_t usage;  // DeclUsage
    std::uint8_t usageIndex;
};

constexpr VertexElement DeclEnd() {
    return VertexElement{0xFF, 0, 17, 0, 0, 0};
}

// What the image loader found in a file.
struct ImageInfo {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t depth;
    std::uint32_t mipLevels;
    std::uint32_t format; // the file's own pixel format
    // Every pixel of the image has full alpha (or the file has no alpha at all).
    bool opaque;
};

} // namespace Platform
