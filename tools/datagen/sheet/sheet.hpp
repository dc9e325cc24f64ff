#pragma once
#include <filesystem>

namespace datagen::sheet {
// Paints the sprite sheet and writes it as `dir`/texture.png.
void make_sheet(const std::filesystem::path& dir);
}  // namespace datagen::sheet
