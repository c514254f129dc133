#pragma once
// The images the demo's scene objects are drawn with, in the order the demo loads them. The demo
// owns one texture per slot; the effects point at them.
#include <cstdint>

enum : std::int32_t {
    kTexturePoofAlpha,  // particles A and B
    kTextureDot,        // particle cloud A
    kTextureCircle,     // particle cloud B
    kTextureCity,       // city overlay
    kTextureAlien,      // alien overlay, and cube volume B's depth-write switch
    kTextureMetroRemix, // flowers A
    kTextureBlueCells,  // greeble A
    kTextureFibers,     // fibre overlay 1
    kTextureFibers2,    // fibre overlay 2
    kTextureFibers3,    // fibre overlay 3, debris
    kTextureGrunge0,    // grunge overlay 0
    kTextureGrunge1,    // grunge overlay 1
    kTextureGrunge2,    // grunge overlay 2
    kSceneTextureCount
};

inline constexpr const char16_t* kSceneTextureFiles[kSceneTextureCount] = {
    u"images/Poof_alpha.tga",      u"images/dot.tga",
    u"images/circle.tga",          u"images/city.png",
    u"images/alien_wall.png",      u"images/metro_remix.png",
    u"images/blue_cells.png",      u"images/fibers.tga",
    u"images/fibers2.tga",         u"images/fibers3.tga",
    u"images/grunge_overlay0.png", u"images/grunge_overlay1.png",
    u"images/grunge_overlay2.png",
};
