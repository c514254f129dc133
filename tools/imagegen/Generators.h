// The production's pictures, each painted from fixed seeds.
#pragma once

#include "tools/imagegen/Image.h"

#include <string>

// Surfaces and the layers laid over the scenes.
Image MakeFibreWall();         // opaque mid-tone paper with fibres
Image MakeLooseFibres();       // light fibres on transparent
Image MakeFibreVeil();         // a finer, fainter veil
Image MakeGrunge(int variant); // stains, scratches, dust and a darkening vignette

// Scenes.
Image MakeCity(int width, int height);
Image MakeAlienWall();

// Maps for lit and environment-mapped geometry.
Image MakeNeonTunnel();
Image MakeBlueCells();

// Particle sprites.
Image MakePuff();
Image MakeDot();
Image MakeRing();

// The launcher's picture: the title tag over a dark city, 381 x 270.
Image MakeLauncherPicture(const std::string& tagFont, std::string& error);

// Shared by the surfaces: curled fibres scattered over the picture.
struct FibreStyle {
    int count = 1000;
    float minLength = 20, maxLength = 100;
    float minRadius = 0.5f, maxRadius = 1.2f;
    float minAlpha = 0.2f, maxAlpha = 0.5f;
    float curl = 0.3f;
};
void ScatterFibres(Image& image, uint64_t seed, const FibreStyle& style, Rgb light, Rgb dark,
                   float darkShare);
