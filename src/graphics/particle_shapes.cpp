// The 14 built-in particle shapes: 64 x 64 white images whose alpha holds the
// shape, computed here at start-up (the particle's colour tints them), and
// their device textures.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/graphics_device.h"
#include "graphics/particle.h"

namespace {

constexpr int kSide = 64;
constexpr float kPi = 3.14159265f;

DeviceTexture* s_shapes[kParticleShapeCount] = {};

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// 1 inside radius `r`, 0 outside, with a one-texel soft edge.
float Disc(float d, float r) { return Clamp01((r - d) * kSide / 2.0f + 0.5f); }
float Smooth(float edge0, float edge1, float v)
{
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// A fixed lattice of pseudo-random values, smoothly interpolated: the
// texture of the explosion, cloud and smoke shapes (the same every run).
float Lattice(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
float Noise(float x, float y, uint32_t seed)
{
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = x - float(ix), fy = y - float(iy);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
float Fractal(float x, float y, uint32_t seed)
{
    return 0.5f * Noise(x * 4, y * 4, seed) + 0.3f * Noise(x * 8, y * 8, seed + 1) +
           0.2f * Noise(x * 16, y * 16, seed + 2);
}

// The shape's coverage at (x, y), both -1..1 from the centre, y down.
float Coverage(int shape, float x, float y)
{
    const float d = std::sqrt(x * x + y * y);
    const float a = std::atan2(y, x);
    switch (shape) {
    case 0: return std::fabs(x) < 2.0f / kSide && std::fabs(y) < 2.0f / kSide ? 1.0f : 0.0f;  // pixel
    case 1: return Disc(d, 0.95f);                                                          // disk
    case 2: return 1.0f;                                                                    // square
    case 3: return Disc(std::fabs(y), 3.0f / kSide) * (1.0f - Smooth(0.7f, 1.0f, std::fabs(x)));  // line
    case 4: {  // star: five points
        const float arm = std::pow(std::fabs(std::cos(2.5f * (a + kPi / 2))), 6.0f);
        return Disc(d, 0.3f + 0.65f * arm) * (1.0f - 0.3f * d);
    }
    case 5: return Disc(d, 0.95f) * (1.0f - Disc(d, 0.85f));                           // circle
    case 6: return std::exp(-((d - 0.7f) * (d - 0.7f)) / 0.02f) * Disc(d, 0.98f);      // ring
    case 7: return Disc(d, 0.95f) * Clamp01(1.0f - d * d * 0.8f);                       // sphere
    case 8: {  // flare: a hot centre and a soft halo
        const float halo = Clamp01(1.0f - d) * Clamp01(1.0f - d);
        return Clamp01(halo * 0.6f + std::exp(-d * d / 0.01f));
    }
    case 9: {  // spark: a four-pointed cross
        const float cross = std::exp(-std::fabs(x) * 20.0f) + std::exp(-std::fabs(y) * 20.0f);
        return Clamp01(cross * (1.0f - d) + std::exp(-d * d / 0.02f));
    }
    case 10: return Clamp01((1.0f - Smooth(0.4f, 1.0f, d)) * (0.55f + 0.8f * Fractal(x, y, 10)));  // explosion
    case 11: return Clamp01((1.0f - Smooth(0.1f, 1.0f, d)) * (0.2f + 1.1f * Fractal(x, y, 11)));   // cloud
    case 12: return Clamp01((1.0f - Smooth(0.2f, 1.0f, d)) * (0.1f + 1.0f * Fractal(x, y, 12)));   // smoke
    case 13: {  // snow: six thin arms and a small core
        const float arm = std::pow(std::fabs(std::cos(3.0f * a)), 40.0f);
        return Clamp01(Disc(d, 0.9f) * (arm + Disc(d, 0.18f)));
    }
    default: return 0.0f;
    }
}

}  // namespace

void Particle_MakeShapePixels(int shape, uint32_t* pixels)
{
    for (int row = 0; row < kSide; ++row) {
        for (int col = 0; col < kSide; ++col) {
            const float x = (float(col) + 0.5f) * 2.0f / kSide - 1.0f;
            const float y = (float(row) + 0.5f) * 2.0f / kSide - 1.0f;
            const uint32_t alpha = uint32_t(std::lrint(Coverage(shape, x, y) * 255.0f));
            pixels[row * kSide + col] = (alpha << 24) | 0x00FFFFFFu;
        }
    }
}

void Particle_InitShapes()
{
    static uint32_t pixels[kSide * kSide];
    for (int s = 0; s < kParticleShapeCount; ++s) {
        if (s_shapes[s] != nullptr) continue;
        Particle_MakeShapePixels(s, pixels);
        TextureImageInfo info{};
        s_shapes[s] = Graphics::CreateTextureFromPixels(pixels, kSide, kSide, &info);
    }
}

void Particle_FreeShapes()
{
    for (DeviceTexture*& texture : s_shapes) {
        if (texture != nullptr) Graphics::FreeTexture(texture);
        texture = nullptr;
    }
}

DeviceTexture* Particle_ShapeTexture(int shape)
{
    return shape >= 0 && shape < kParticleShapeCount ? s_shapes[shape] : nullptr;
}
