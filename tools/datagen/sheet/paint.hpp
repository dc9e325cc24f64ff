#pragma once
// Painting toolkit for the sheet: colours in linear light, premultiplied layers, shapes with
// anti-aliased edges, deterministic noise. Every picture is a function of a pixel position that
// returns a premultiplied colour; `render` supersamples it into an image.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace datagen::sheet {

inline constexpr float pi = std::numbers::pi_v<float>;

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// Premultiplied colour in linear light.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

inline float srgb_to_linear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

inline float linear_to_srgb(float c)
{
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Colours are picked by eye as sRGB hex values and painted in linear light.
inline Rgb hex(std::uint32_t rgb)
{
    return {srgb_to_linear(static_cast<float>((rgb >> 16) & 0xff) / 255.0f),
            srgb_to_linear(static_cast<float>((rgb >> 8) & 0xff) / 255.0f),
            srgb_to_linear(static_cast<float>(rgb & 0xff) / 255.0f)};
}

inline Rgb grey(float v) { return {v, v, v}; }

inline Rgb mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Rgb operator*(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

inline Rgba layer(Rgb c, float alpha)
{
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    return {c.r * alpha, c.g * alpha, c.b * alpha, alpha};
}

// `top` over `bottom`.
inline Rgba over(Rgba top, Rgba bottom)
{
    const float k = 1.0f - top.a;
    return {top.r + bottom.r * k, top.g + bottom.g * k, top.b + bottom.b * k, top.a + bottom.a * k};
}

inline Rgba scale_alpha(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }

inline float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

inline float smoothstep(float e0, float e1, float x)
{
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Coverage of a shape at a point `d` units outside its edge (negative inside), with an edge
// `soft` units wide.
inline float cover(float d, float soft) { return smoothstep(0.5f * soft, -0.5f * soft, d); }

inline float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Integer hash giving a float in [0, 1); the only source of randomness, so output is fixed.
inline float hash01(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// Smooth value noise in [0, 1].
inline float value_noise(float x, float y, std::uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
    const float tx = x - fx, ty = y - fy;
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    const float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

inline float fbm(float x, float y, std::uint32_t seed, int octaves = 4)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * value_noise(x, y, seed + static_cast<std::uint32_t>(i) * 101u);
        norm += amp;
        amp *= 0.5f;
        x *= 2.03f;
        y *= 2.03f;
    }
    return sum / norm;
}

struct Image {
    int w = 0, h = 0;
    std::vector<Rgba> px;

    Image() = default;
    Image(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width * height)) {}
    Rgba& at(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
    const Rgba& at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

// Evaluates `shader(x, y)` (pixel coordinates, y down, pixel centres at +0.5) on an n × n grid
// inside every pixel and averages: edges get n² levels of coverage on top of any softness.
template <class Shader>
Image render(int w, int h, int n, const Shader& shader)
{
    Image img(w, h);
    const float step = 1.0f / static_cast<float>(n);
    const float weight = 1.0f / static_cast<float>(n * n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba sum;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const Rgba c = shader(static_cast<float>(x) + (static_cast<float>(i) + 0.5f) * step,
                                          static_cast<float>(y) + (static_cast<float>(j) + 0.5f) * step);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                    sum.a += c.a;
                }
            img.at(x, y) = {sum.r * weight, sum.g * weight, sum.b * weight, sum.a * weight};
        }
    return img;
}

// A single-channel float grid (coverage masks for text and glows).
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;

    Mask() = default;
    Mask(int width, int height) : w(width), h(height), v(static_cast<std::size_t>(width * height)) {}
    float& at(int x, int y) { return v[static_cast<std::size_t>(y * w + x)]; }
    float at(int x, int y) const { return v[static_cast<std::size_t>(y * w + x)]; }
    // Bilinear read at a continuous position (pixel centres at +0.5), zero outside.
    float sample(float x, float y) const;
};

// Separable Gaussian blur with standard deviation `sigma` pixels.
Mask blur(const Mask& m, float sigma);

}  // namespace datagen::sheet
