#pragma once
// 8-bit RGBA PNG files through libspng.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace datagen::sheet {

struct Rgba8Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;  // RGBA, rows top down
};

// Writes `img` as an sRGB-tagged 8-bit RGBA PNG; throws on failure.
void write_png(const std::filesystem::path& path, const Rgba8Image& img);

// Reads any PNG into 8-bit RGBA; throws on failure.
Rgba8Image read_png(const std::filesystem::path& path);

}  // namespace datagen::sheet
