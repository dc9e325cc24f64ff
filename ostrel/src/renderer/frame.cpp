/*
 * Works out how much game space the framebuffer shows and which pixels the base area fills, then
 * builds the matrix that makes the two agree.
 */
#include "ostrel/src/renderer/frame.hpp"

#include <cstdint>

namespace ostrel::renderer {

std::optional<Letterbox> compute_letterbox(int width, int height, math::Vec2 base_size)
{
    // Also keeps a zero height out of the division below.
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float a = w / h;
    const float b = base_size.x / base_size.y;

    Letterbox box;
    box.view_size = base_size;
    box.scissor = {0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    // Framebuffer wider than the base: 300 x 200 pixels with a 100 x 100 base give a view 150 wide
    // and a 200-pixel scissor starting at x = 50.
    if (a > b) {
        box.view_size.x = (a / b) * base_size.x;
        const int sw = static_cast<int>(h * b);
        const auto x = static_cast<std::uint16_t>(static_cast<std::uint16_t>(width - sw) >> 1);
        box.scissor = {x, 0, static_cast<std::uint16_t>(sw), static_cast<std::uint16_t>(height)};
    } else if (b > a) {
        box.view_size.y = (b / a) * base_size.y;
        const int sh = static_cast<int>(w / b);
        const auto y = static_cast<std::uint16_t>(static_cast<std::uint16_t>(height - sh) >> 1);
        box.scissor = {0, y, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(sh)};
    }
    box.view_offset = (box.view_size - base_size) * 0.5f;
    return box;
}

math::Mat3 view_transform(const Letterbox& letterbox)
{
    const math::Vec2 v = letterbox.view_size;
    const math::Vec2 o = letterbox.view_offset;
    math::Mat3 m(1.0f);
    m[0] = {2.0f / v.x, 0.0f, 0.0f};
    // Negative because game y grows downwards and clip y upwards.
    m[1] = {0.0f, -2.0f / v.y, 0.0f};
    // In the 300 x 200 example the offset is 25, so game x = 0 lands at -2/3, which is pixel 50.
    m[2] = {2.0f * o.x / v.x - 1.0f, 1.0f - 2.0f * o.y / v.y, 1.0f};
    return m;
}

}  // namespace ostrel::renderer
