/*
 * Turns 8-bit sRGB pictures into a reference and a score. box_filtered averages a large rendering
 * down in linear light, and its result can serve as the reference for on_edges. That function
 * finds edges in the reference alone, then gathers the picture's channel differences at those
 * pixels into a mean and a 95th percentile.
 */
#include "tests/support/picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace quillow::pictures {

double to_linear(double s)
{
    s /= 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

namespace {

double to_srgb(double l)
{
    return 255.0 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055);
}

}  // namespace

Picture box_filtered(const Picture& large, std::uint32_t factor)
{
    // Channels are 8-bit, so 256 entries cover every input and spare a pow per sample.
    std::array<double, 256> linear{};
    for (int i = 0; i < 256; ++i) linear[std::size_t(i)] = to_linear(i);
    // Integer division drops leftover columns and rows at the right and bottom; factor must not be
    // zero.
    Picture small{large.width / factor, large.height / factor, {}};
    small.rgb.resize(std::size_t{small.width} * small.height * 3);
    for (std::uint32_t y = 0; y < small.height; ++y) {
        for (std::uint32_t x = 0; x < small.width; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                double sum = 0.0;
                for (std::uint32_t dy = 0; dy < factor; ++dy) {
                    const std::size_t row = std::size_t{y * factor + dy} * large.width;
                    for (std::uint32_t dx = 0; dx < factor; ++dx) {
                        sum += linear[large.rgb[(row + x * factor + dx) * 3 + c]];
                    }
                }
                // Encoding follows averaging: a block half 0 and half 255 averages 0.5 linear and
                // gives 188, not 128.
                small.rgb[(std::size_t{y} * small.width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::lround(to_srgb(sum / double(factor * factor))));
            }
        }
    }
    return small;
}

// Both pictures are indexed with the reference's width, so their dimensions must match.
EdgeDifference on_edges(const Picture& picture, const Picture& reference, const std::vector<Area>& left_out)
{
    const auto w = static_cast<long>(reference.width);
    const auto h = static_cast<long>(reference.height);
    std::vector<double> grey(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < grey.size(); ++i) {
        grey[i] = 0.299 * reference.rgb[i * 3] + 0.587 * reference.rgb[i * 3 + 1] + 0.114 * reference.rgb[i * 3 + 2];
    }
    const auto g = [&](long x, long y) { return grey[static_cast<std::size_t>(y * w + x)]; };
    std::vector<int> differences;
    // The outermost pixels lack a full 3 x 3 neighbourhood, so they are never edges.
    for (long y = 1; y + 1 < h; ++y) {
        for (long x = 1; x + 1 < w; ++x) {
            const double gx = (g(x + 1, y - 1) + 2 * g(x + 1, y) + g(x + 1, y + 1)) -
                              (g(x - 1, y - 1) + 2 * g(x - 1, y) + g(x - 1, y + 1));
            const double gy = (g(x - 1, y + 1) + 2 * g(x, y + 1) + g(x + 1, y + 1)) -
                              (g(x - 1, y - 1) + 2 * g(x, y - 1) + g(x + 1, y - 1));
            // A straight vertical step of 11 grey levels gives 4 * 11 = 44 and counts; one of 9
            // gives 36 and doesn't.
            if (std::hypot(gx, gy) <= 40.0) continue;
            if (std::ranges::any_of(left_out, [&](const Area& a) {
                    return x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
                })) {
                continue;
            }
            const auto at = static_cast<std::size_t>(y * w + x) * 3;
            for (std::size_t c = 0; c < 3; ++c) differences.push_back(std::abs(picture.rgb[at + c] - reference.rgb[at + c]));
        }
    }
    EdgeDifference result;
    // Without edges the zeros stand, and the divisions and size() - 1 below never meet an empty
    // list.
    if (differences.empty()) return result;
    result.edge_pixels = differences.size() / 3;
    double sum = 0.0;
    for (const int d : differences) sum += d;
    result.mean = sum / double(differences.size());
    // With 4 edge pixels there are 12 differences, and 0.95 * 11 = 10.45 truncates to index 10.
    const auto rank = differences.begin() + static_cast<long>(0.95 * double(differences.size() - 1));
    std::nth_element(differences.begin(), rank, differences.end());
    result.p95 = *rank;
    return result;
}

}  // namespace quillow::pictures
