#pragma once
// Fitting the fixed 1280 x 720 game screen into a framebuffer of any shape: uniform scale,
// centred, black bars on two sides (the letterbox), and the view transform that goes with it.

#include <optional>

#include "ostrel/src/renderer/mat3.hpp"
#include "ostrel/src/renderer/pipeline.hpp"

namespace ostrel::renderer {

inline constexpr Vec2 base_size{1280.0f, 720.0f};

struct Letterbox {
    Vec2 view_size = base_size;  // game space that spans the whole framebuffer
    Vec2 view_offset{0.0f, 0.0f};  // how far the view reaches beyond the base area on each side
    PixelRect scissor{0, 0, 1280, 720};  // the base area in framebuffer pixels
};

// For a framebuffer of `width` x `height` pixels. Nullopt for an empty framebuffer, where the
// previous letterbox is kept.
std::optional<Letterbox> compute_letterbox(int width, int height);

// Maps game point (x, y) to clip space so that the base area fills the scissor rectangle.
Mat3 view_transform(const Letterbox& letterbox);

}  // namespace ostrel::renderer
