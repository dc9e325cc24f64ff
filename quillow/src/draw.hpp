#pragma once
// The small drawing steps the scenes share: the camera that puts the world's origin at the
// screen centre, and a sheet picture fixed to the screen at a place and size.

#include "ostrel/src/renderer/batch.hpp"
#include "quillow/sheet/regions.hpp"

namespace quillow::draw {

using ostrel::math::Mat3;
using ostrel::math::Vec2;

// The game's screen in game units: the base size that the engine letterboxes into any window.
inline constexpr float screen_width = 1280.0f;
inline constexpr float screen_height = 720.0f;

// The world's origin at the centre of the screen, drawn `scale` times its size.
inline Mat3 centred_view(const Mat3& view, float scale)
{
    return ostrel::math::scale(ostrel::math::translate(view, Vec2(screen_width / 2.0f, screen_height / 2.0f)),
                               Vec2(scale, scale));
}

// The same, the world turned by `turn` radians about the centre before it is scaled.
inline Mat3 centred_view(const Mat3& view, float scale, float turn)
{
    const Mat3 turned =
        ostrel::math::rotate(ostrel::math::translate(view, Vec2(screen_width / 2.0f, screen_height / 2.0f)), turn);
    return ostrel::math::scale(turned, Vec2(scale, scale));
}

// How many game units of the screen one unit of `m` spans (its first axis), where `state` maps
// game units onto the screen.
inline float game_units(const ostrel::renderer::RendererState& state, const Mat3& m)
{
    const Mat3& base = state.base_transform();
    return glm::length(Vec2(m[0])) / glm::length(Vec2(base[0]));
}

// Something drawn `size` game units wide but never under `least`: the size to draw, and the alpha
// factor that keeps its light, spread over the larger area, as it was.
struct Footprint {
    float size;
    float light;
};
inline Footprint at_least(float size, float least)
{
    if (size >= least || size <= 0.0f) return {size, 1.0f};
    const float k = size / least;
    return {least, k * k};
}

// A picture fixed to the screen, `size` game units, centred on `place`.
inline void screen_picture(ostrel::renderer::RendererState& state, Vec2 place, Vec2 size,
                           const sheet::Rect& picture, float alpha)
{
    state.draw_picture(ostrel::math::scale(ostrel::math::translate(state.base_transform(), place), size),
                       picture, alpha);
}

}  // namespace quillow::draw
