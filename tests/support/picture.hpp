#pragma once
// Pictures held against a supersampled one. The same frame drawn six times larger and box-filtered
// back down in linear light is what it would be with ideal filtering, so where a picture differs
// from that on the reference's edges it aliases or smears.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillow::pictures {

// An 8-bit sRGB picture: three channels per pixel, rows from the top.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// An 8-bit sRGB level (0-255) in linear light (0-1).
double to_linear(double s);

// Each `factor` x `factor` block averaged in linear light, back in 8-bit sRGB.
Picture box_filtered(const Picture& large, std::uint32_t factor);

// A part of the picture left out of a comparison, in pixels from the top-left.
struct Area {
    long x, y, width, height;
};

struct EdgeDifference {
    std::size_t edge_pixels = 0;
    double mean = 0.0;  // over the three channels of every edge pixel, 0-255
    double p95 = 0.0;
};

// Where the reference has an edge (Sobel magnitude of its grey level above 40, grey 0-255), how
// far the picture's channels are from the reference's.
EdgeDifference on_edges(const Picture& picture, const Picture& reference, const std::vector<Area>& left_out = {});

}  // namespace quillow::pictures
