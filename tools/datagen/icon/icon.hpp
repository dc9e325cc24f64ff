#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace datagen::icon {
// The sizes of the application icon, in pixels (square).
inline constexpr int icon_sizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

// Draws the application icon, a flower head with its ring of petals composited from the sheet's
// tinted head and petal pictures, at every size in `icon_sizes`, writing
// `dir`/hicolor/<N>x<N>/apps/quillow.png. Reads the sheet from `sheet` (an RGBA PNG).
std::expected<void, std::string> make_icons(const std::filesystem::path& dir,
                                            const std::filesystem::path& sheet = "data/texture.png");
}  // namespace datagen::icon
