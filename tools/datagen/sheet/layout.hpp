#pragma once
// How and by which painter each picture is painted into its named region of the sheet (quillow/sheet/regions.hpp, the
// rectangles the game draws with). The sheet is 2000 × 2000 pixels so that every two-decimal
// rectangle falls on whole pixels; the two cells given to four decimals are painted into their
// whole 125-pixel cell.
#include <array>
#include <string_view>

#include "quillow/sheet/regions.hpp"
#include "tools/datagen/sheet/pictures.hpp"

namespace datagen::sheet {

inline constexpr int sheet_size = 2000;

enum class Use {
    tinted,  // multiplied by a colour in the game: painted in white and light greys
    as_is,   // shown in its own colours
};

// Paints a region's picture at the given pixel size.
using Painter = Image (*)(int w, int h, const Fonts& fonts);

// A painter that needs no fonts.
template <Image (*paint)(int, int)>
Image without_fonts(int w, int h, const Fonts& /*fonts*/)
{
    return paint(w, h);
}

struct Region {
    constexpr Region(std::string_view name, const quillow::sheet::Rect& rect, Painter paint, Use use, int margin,
                     bool open_bottom = false)
        : name(name), x(rect[0]), y(rect[1]), w(rect[2]), h(rect[3]), paint(paint), use(use), margin(margin),
          open_bottom(open_bottom)
    {
    }

    std::string_view name;
    float x, y, w, h;  // as the game's tex_coords
    Painter paint;
    Use use;
    int margin;  // transparent pixels kept inside each edge
    // The backdrop's bottom edge is the sheet's bottom edge, where sampling clamps to the picture
    // itself; it stays opaque so the meadow reaches the bottom of the screen.
    bool open_bottom = false;
};

inline constexpr std::array<Region, 19> regions{{
    {"head", quillow::sheet::head, without_fonts<paint_head_tinted>, Use::tinted, 6},
    {"petal", quillow::sheet::petal, without_fonts<paint_petal_tinted>, Use::tinted, 6},
    {"liftoff_head", quillow::sheet::liftoff_head, without_fonts<paint_head_gold>, Use::as_is, 6},
    {"liftoff_petal", quillow::sheet::liftoff_petal, without_fonts<paint_petal_cream>, Use::as_is, 6},
    {"space_head", quillow::sheet::space_head, without_fonts<paint_head_glow>, Use::as_is, 6},
    {"space_petal", quillow::sheet::space_petal, without_fonts<paint_petal_flame>, Use::tinted, 6},
    {"title", quillow::sheet::title, paint_title, Use::as_is, 6},
    {"hint_start", quillow::sheet::hint_start,
     [](int w, int h, const Fonts& fonts) { return paint_hint(w, h, fonts, "press space to keep what you see"); },
     Use::as_is, 6},
    {"hint_complete", quillow::sheet::hint_complete,
     [](int w, int h, const Fonts& fonts) { return paint_hint(w, h, fonts, "your flower is complete"); }, Use::as_is,
     6},
    {"hint_restart", quillow::sheet::hint_restart,
     [](int w, int h, const Fonts& fonts) { return paint_hint(w, h, fonts, "press space to start over, or wait"); },
     Use::as_is, 6},
    {"end", quillow::sheet::end, paint_end, Use::as_is, 6},
    {"flying_petal", quillow::sheet::flying_petal, without_fonts<paint_flying_petal>, Use::as_is, 6},
    {"star", quillow::sheet::star, without_fonts<paint_star>, Use::as_is, 4},
    {"interlude_rest", quillow::sheet::interlude_rest, without_fonts<paint_interlude_rest>, Use::as_is, 4},
    {"interlude_bud", quillow::sheet::interlude_bud, without_fonts<paint_interlude_bud>, Use::as_is, 4},
    {"cloud", quillow::sheet::cloud, without_fonts<paint_cloud>, Use::as_is, 6},
    {"backdrop", quillow::sheet::backdrop, without_fonts<paint_backdrop>, Use::as_is, 6, true},
    {"liftoff_stem", quillow::sheet::liftoff_stem, without_fonts<paint_stem_liftoff>, Use::as_is, 6},
    {"stem", quillow::sheet::stem, without_fonts<paint_stem_tinted>, Use::tinted, 6},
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
