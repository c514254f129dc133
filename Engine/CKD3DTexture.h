#pragma once
// One device texture: loaded from an image file, or handed over by another object (borrowed).
#include "Generic/ResultCodes.h"

#include <cstdint>
#include <memory>

class CKD3DWindow;

namespace Platform {
class Texture;
}

class CKD3DTexture {
public:
    CKD3DTexture() = default;
    ~CKD3DTexture();
    CKD3DTexture(const CKD3DTexture&) = delete;
    CKD3DTexture& operator=(const CKD3DTexture&) = delete;

    // Replaces the texture with one made from the image file (a path relative to the program's
    // folder, with backslashes or slashes), with its full mip chain, in the managed pool. A file
    // that cannot be loaded is logged and leaves the holder without a texture.
    KResult LoadTextureFromFile(CKD3DWindow* window, const char16_t* fileName);
    // Drops the texture this holder has.
    void Release();

    std::shared_ptr<Platform::Texture> m_texture;
    // The pixel format of the loaded image file.
    std::uint32_t m_imageFormat = 0;
    // Every texel of the loaded image has full alpha, so drawn at full strength it hides what
    // lies below entirely.
    bool m_opaque = false;
    // The texture belongs to someone else; the holder only refers to it.
    bool m_borrowed = false;
};
