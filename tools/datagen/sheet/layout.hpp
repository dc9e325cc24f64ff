#pragma once
// Where each picture lives on the sheet, in the normalised (x, y, w, h) rectangles the game
// draws with. The sheet is 2000 × 2000 pixels so that every two-decimal rectangle falls on whole
// pixels; the two cells given to four decimals are painted into their whole 125-pixel cell.
#include <array>
#include <string_view>

namespace datagen::sheet {

inline constexpr int sheet_size = 2000;

enum class Use {
    tinted,  // multiplied by a colour in the game: painted in white and light greys
    as_is,   // shown in its own colours
};

struct Region {
    std::string_view name;
    float x, y, w, h;  // as the game's tex_coords
    Use use;
    int margin;  // transparent pixels kept inside each edge
    // The backdrop's bottom edge is the sheet's bottom edge, where sampling clamps to the picture
    // itself; it stays opaque so the meadow reaches the bottom of the screen.
    bool open_bottom = false;
};

inline constexpr std::array<Region, 19> regions{{
    {"head", 0.0f, 0.0f, 0.2f, 0.2f, Use::tinted, 6},
    {"petal", 0.2f, 0.0f, 0.1f, 0.2f, Use::tinted, 6},
    {"liftoff_head", 0.0f, 0.2f, 0.2f, 0.2f, Use::as_is, 6},
    {"liftoff_petal", 0.2f, 0.2f, 0.1f, 0.2f, Use::as_is, 6},
    {"space_head", 0.0f, 0.8f, 0.2f, 0.2f, Use::as_is, 6},
    {"space_petal", 0.2f, 0.8f, 0.1f, 0.2f, Use::tinted, 6},
    {"title", 0.3f, 0.0f, 0.4f, 0.15f, Use::as_is, 6},
    {"hint_start", 0.3f, 0.15f, 0.4f, 0.1f, Use::as_is, 6},
    {"hint_complete", 0.3f, 0.25f, 0.4f, 0.1f, Use::as_is, 6},
    {"hint_restart", 0.3f, 0.35f, 0.4f, 0.1f, Use::as_is, 6},
    {"end", 0.35f, 0.45f, 0.3f, 0.1f, Use::as_is, 6},
    {"flying_petal", 0.7f, 0.0f, 0.1f, 0.05f, Use::as_is, 6},
    {"star", 0.5626f, 0.9376f, 0.0623f, 0.0623f, Use::as_is, 4},
    {"interlude_rest", 0.625f, 0.9375f, 0.0625f, 0.0625f, Use::as_is, 4},
    {"interlude_bud", 0.6876f, 0.9375f, 0.0623f, 0.0625f, Use::as_is, 4},
    {"cloud", 0.625f, 0.8125f, 0.124f, 0.124f, Use::as_is, 6},
    {"backdrop", 0.75f, 0.75f, 0.25f, 0.25f, Use::as_is, 6, true},
    {"liftoff_stem", 0.8f, 0.2f, 0.1f, 0.45f, Use::as_is, 6},
    {"stem", 0.9f, 0.2f, 0.1f, 0.45f, Use::tinted, 6},
}};

// The whole pixels a region owns: its rectangle widened outwards to pixel boundaries.
struct PixelRect {
    int x0, y0, x1, y1;  // half-open
    int w() const { return x1 - x0; }
    int h() const { return y1 - y0; }
};

constexpr int floor_px(float v)
{
    const float p = v * static_cast<float>(sheet_size) + 0.001f;
    const int i = static_cast<int>(p);
    return i;
}

constexpr int ceil_px(float v)
{
    const float p = v * static_cast<float>(sheet_size) - 0.001f;
    const int i = static_cast<int>(p);
    return static_cast<float>(i) < p ? i + 1 : i;
}

constexpr PixelRect pixel_rect(const Region& r)
{
    return {floor_px(r.x), floor_px(r.y), ceil_px(r.x + r.w), ceil_px(r.y + r.h)};
}

}  // namespace datagen::sheet
