// The one place the single-file libraries are compiled.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_PERLIN_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>
#include <stb/stb_perlin.h>

#include "tools/imagegen/Noise.h"

// Each octave doubles the frequency and halves the weight: four octaves weigh 1, 0.5, 0.25 and
// 0.125.
float Fbm(float x, float y, float z, int octaves) {
    return stb_perlin_fbm_noise3(x, y, z, 2.0f, 0.5f, octaves);
}

// The offset of 1.0 puts the crests where the noise crosses zero.
float Ridge(float x, float y, float z, int octaves) {
    return stb_perlin_ridge_noise3(x, y, z, 2.0f, 0.5f, 1.0f, octaves) * 0.5f;
}
