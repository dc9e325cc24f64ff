#include "ostrel/src/renderer/mipmap.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace ostrel::renderer {

namespace {

float srgb_to_linear(double s)
{
    return static_cast<float>(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
}

struct SrgbTables {
    std::array<float, 256> linear{};      // each 8-bit code's linear value
    std::array<float, 255> thresholds{};  // the linear value halfway (in sRGB) between two codes
};

const SrgbTables& srgb()
{
    static const SrgbTables tables = [] {
        SrgbTables t;
        for (std::size_t i = 0; i < t.linear.size(); ++i) t.linear[i] = srgb_to_linear(double(i) / 255.0);
        for (std::size_t i = 0; i < t.thresholds.size(); ++i) {
            t.thresholds[i] = srgb_to_linear((double(i) + 0.5) / 255.0);
        }
        return t;
    }();
    return tables;
}

// The 8-bit sRGB code nearest to a linear value, rounded in the sRGB scale as an encoder would.
std::uint8_t linear_to_srgb(float linear)
{
    const auto& t = srgb().thresholds;
    return static_cast<std::uint8_t>(std::upper_bound(t.begin(), t.end(), linear) - t.begin());
}

// One input texel's share of one output texel along a side.
struct Tap {
    std::uint32_t from;
    float weight;
};

// For each output texel, the input texels its box covers and their shares (summing to 1). A side
// of odd length is split evenly, so no input texel counts for more than its area.
std::vector<std::vector<Tap>> box_taps(std::uint32_t in, std::uint32_t out)
{
    std::vector<std::vector<Tap>> taps(out);
    const double ratio = double(in) / double(out);
    for (std::uint32_t i = 0; i < out; ++i) {
        const double lo = i * ratio;
        const double hi = (i + 1) * ratio;
        for (auto j = static_cast<std::uint32_t>(lo); j < in && double(j) < hi; ++j) {
            const double covered = std::min(hi, double(j) + 1.0) - std::max(lo, double(j));
            if (covered > 0.0) taps[i].push_back({j, static_cast<float>(covered / ratio)});
        }
    }
    return taps;
}

// A level in linear light with alpha-weighted (premultiplied) colour, four floats per texel.
struct Premultiplied {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<float> texels;
};

// Row `y` of the source as premultiplied linear values: the 8-bit sheet or a computed level.
void source_row(const png::Image* image, const Premultiplied* level, std::uint32_t y, std::vector<float>& row)
{
    if (level != nullptr) {
        const auto stride = std::size_t{level->width} * 4;
        std::copy_n(level->texels.begin() + static_cast<std::ptrdiff_t>(y * stride), stride, row.begin());
        return;
    }
    const auto& linear = srgb().linear;
    const std::uint8_t* p = image->rgba.data() + std::size_t{y} * image->width * 4;
    for (std::size_t x = 0; x < image->width; ++x, p += 4) {
        const float a = float(p[3]) / 255.0f;
        row[x * 4 + 0] = linear[p[0]] * a;
        row[x * 4 + 1] = linear[p[1]] * a;
        row[x * 4 + 2] = linear[p[2]] * a;
        row[x * 4 + 3] = a;
    }
}

Premultiplied halve(const png::Image* image, const Premultiplied* level)
{
    const std::uint32_t in_w = level != nullptr ? level->width : image->width;
    const std::uint32_t in_h = level != nullptr ? level->height : image->height;
    Premultiplied out{level_size(in_w, 1), level_size(in_h, 1), {}};
    out.texels.assign(std::size_t{out.width} * out.height * 4, 0.0f);
    const auto across = box_taps(in_w, out.width);
    const auto down = box_taps(in_h, out.height);
    std::vector<float> row(std::size_t{in_w} * 4);
    for (std::uint32_t oy = 0; oy < out.height; ++oy) {
        float* target = out.texels.data() + std::size_t{oy} * out.width * 4;
        for (const Tap& dy : down[oy]) {
            source_row(image, level, dy.from, row);
            for (std::uint32_t ox = 0; ox < out.width; ++ox) {
                for (const Tap& dx : across[ox]) {
                    const float w = dx.weight * dy.weight;
                    for (std::size_t c = 0; c < 4; ++c) target[ox * 4 + c] += w * row[dx.from * 4 + c];
                }
            }
        }
    }
    return out;
}

// Straight alpha again, sRGB-encoded; fully transparent texels are left black for the fill.
png::Image encode(const Premultiplied& level)
{
    png::Image image{level.width, level.height, std::vector<std::uint8_t>(level.texels.size())};
    for (std::size_t i = 0; i < level.texels.size(); i += 4) {
        const float a = level.texels[i + 3];
        const auto alpha = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
        image.rgba[i + 3] = alpha;
        if (alpha == 0) continue;
        for (std::size_t c = 0; c < 3; ++c) image.rgba[i + c] = linear_to_srgb(std::min(1.0f, level.texels[i + c] / a));
    }
    return image;
}

// A fully transparent texel takes the colour of the coarser texel over it.
void fill_from(png::Image& level, const png::Image& coarser)
{
    for (std::uint32_t y = 0; y < level.height; ++y) {
        const auto cy = static_cast<std::uint32_t>(std::uint64_t{y} * coarser.height / level.height);
        for (std::uint32_t x = 0; x < level.width; ++x) {
            std::uint8_t* t = level.rgba.data() + (std::size_t{y} * level.width + x) * 4;
            if (t[3] != 0) continue;
            const auto cx = static_cast<std::uint32_t>(std::uint64_t{x} * coarser.width / level.width);
            std::copy_n(coarser.rgba.data() + (std::size_t{cy} * coarser.width + cx) * 4, 3, t);
        }
    }
}

}  // namespace

std::uint32_t level_count(std::uint32_t width, std::uint32_t height)
{
    std::uint32_t levels = 1;
    for (std::uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
    return levels;
}

std::vector<png::Image> smaller_levels(const png::Image& base)
{
    std::vector<png::Image> levels;
    Premultiplied current;
    for (std::uint32_t n = 1; n < level_count(base.width, base.height); ++n) {
        current = halve(n == 1 ? &base : nullptr, n == 1 ? nullptr : &current);
        levels.push_back(encode(current));
    }
    for (std::size_t n = levels.size(); n-- > 1;) fill_from(levels[n - 1], levels[n]);
    return levels;
}

}  // namespace ostrel::renderer
