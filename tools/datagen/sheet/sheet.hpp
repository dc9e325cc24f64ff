#pragma once
#include <filesystem>

#include "tools/datagen/sheet/png.hpp"

namespace datagen::sheet {
// Paints every picture into a 2000 × 2000 sheet of sRGB-encoded, straight-alpha RGBA texels.
Rgba8Image build_sheet();

// Paints the sprite sheet and writes it as `dir`/texture.png.
void make_sheet(const std::filesystem::path& dir);

// Reads a finished sheet and writes look-at pictures into `dir`: the sheet with its rectangles
// outlined, and mock-ups of each scene drawing the pictures as the game does.
void make_preview(const std::filesystem::path& sheet_png, const std::filesystem::path& dir);
}  // namespace datagen::sheet
