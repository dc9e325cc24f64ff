#pragma once
// The sheet's smaller levels, for sprites drawn smaller than their pictures. Each texel of a
// level is the average of the texels it covers one level up, taken in linear light and weighted
// by alpha, so a soft edge keeps its colour instead of darkening towards a transparent
// neighbour. Texels left fully transparent take the colour of the level below them, so that
// filtering across a picture's border mixes in that picture's own colour, not black.

#include <cstdint>
#include <vector>

#include "ostrel/src/png.hpp"

namespace ostrel::renderer {

// GL's size of level `level` along a side of `base` texels.
constexpr std::uint32_t level_size(std::uint32_t base, std::uint32_t level)
{
    const std::uint32_t size = level < 32 ? base >> level : 0;
    return size == 0 ? 1 : size;
}

// How many levels a full chain of a `width` x `height` image has, the image included.
std::uint32_t level_count(std::uint32_t width, std::uint32_t height);

// Levels 1 and on down to 1 x 1, as 8-bit sRGB with straight alpha, like the sheet itself.
std::vector<png::Image> smaller_levels(const png::Image& base);

}  // namespace ostrel::renderer
