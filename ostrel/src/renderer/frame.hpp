#pragma once
// Fitting the game area, the program's base size in game units, into a framebuffer of any shape:
// uniform scale, centred, black bars on two sides (the letterbox), and the view transform that
// goes with it.

#include <optional>

#include "ostrel/src/math.hpp"
#include "ostrel/src/renderer/pipeline.hpp"

namespace ostrel::renderer {

struct Letterbox {
    math::Vec2 view_size{0.0f, 0.0f};    // game space that spans the whole framebuffer
    math::Vec2 view_offset{0.0f, 0.0f};  // how far the view reaches beyond the base area on each side
    PixelRect scissor;             // the base area in framebuffer pixels
};

// For a framebuffer of `width` x `height` pixels and a game area of `base_size`. Nullopt for an
// empty framebuffer, where the previous letterbox is kept.
std::optional<Letterbox> compute_letterbox(int width, int height, math::Vec2 base_size);

// Maps game point (x, y) to clip space so that the base area fills the scissor rectangle.
math::Mat3 view_transform(const Letterbox& letterbox);

}  // namespace ostrel::renderer
