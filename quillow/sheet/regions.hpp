#pragma once
// Where each picture lives on the sprite sheet (data/texture.png): one named rectangle per
// picture, in normalised sheet coordinates x, y, width, height, exactly as a sprite's
// tex_coords. The game draws with these names, the data generator paints into them and the
// tests compare with them, so moving a picture is a change to this file alone. Header-only and
// free of the game, so that the generator can include it.

#include <array>

namespace quillow::sheet {

// The sheet itself, relative to the working directory.
inline constexpr const char* file = "data/texture.png";

using Rect = std::array<float, 4>;  // x, y, width, height

// The figure: a head and its petal side by side in one row, in three looks.
inline constexpr Rect head{0.0f, 0.0f, 0.2f, 0.2f};  // tinted
inline constexpr Rect petal{0.2f, 0.0f, 0.1f, 0.2f};  // tinted
inline constexpr Rect liftoff_head{0.0f, 0.2f, 0.2f, 0.2f};
inline constexpr Rect liftoff_petal{0.2f, 0.2f, 0.1f, 0.2f};
inline constexpr Rect space_head{0.0f, 0.8f, 0.2f, 0.2f};
inline constexpr Rect space_petal{0.2f, 0.8f, 0.1f, 0.2f};  // tinted

// Cards and hints.
inline constexpr Rect title{0.3f, 0.0f, 0.4f, 0.15f};
inline constexpr Rect hint_start{0.3f, 0.15f, 0.4f, 0.1f};
inline constexpr Rect hint_complete{0.3f, 0.25f, 0.4f, 0.1f};
inline constexpr Rect hint_restart{0.3f, 0.35f, 0.4f, 0.1f};
inline constexpr Rect end{0.35f, 0.45f, 0.3f, 0.1f};

// Scenery. The small cells are given to four decimals.
inline constexpr Rect flying_petal{0.7f, 0.0f, 0.1f, 0.05f};
inline constexpr Rect star{0.5626f, 0.9376f, 0.0623f, 0.0623f};
inline constexpr Rect interlude_rest{0.625f, 0.9375f, 0.0625f, 0.0625f};
inline constexpr Rect interlude_bud{0.6876f, 0.9375f, 0.0623f, 0.0625f};
inline constexpr Rect cloud{0.625f, 0.8125f, 0.124f, 0.124f};
inline constexpr Rect backdrop{0.75f, 0.75f, 0.25f, 0.25f};
inline constexpr Rect liftoff_stem{0.8f, 0.2f, 0.1f, 0.45f};
inline constexpr Rect stem{0.9f, 0.2f, 0.1f, 0.45f};  // tinted

// Every picture above, drawn as it stands: the renderer finds what each covers as the sheet loads.
inline constexpr std::array pictures{head,         petal,         liftoff_head, liftoff_petal,  space_head,
                                     space_petal,  title,         hint_start,   hint_complete,  hint_restart,
                                     end,          flying_petal,  star,         interlude_rest, interlude_bud,
                                     cloud,        backdrop,      liftoff_stem, stem};

// A head and the petal drawn around it.
struct Figure {
    Rect head;
    Rect petal;
};
inline constexpr Figure meadow_figure{head, petal};
inline constexpr Figure liftoff_figure{liftoff_head, liftoff_petal};
inline constexpr Figure space_figure{space_head, space_petal};

}  // namespace quillow::sheet
