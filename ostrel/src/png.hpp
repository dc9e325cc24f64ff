#pragma once
// PNG files through libspng, both ways: any PNG decoded to 8-bit RGBA (the sprite sheet), and
// 8-bit RGB pixels encoded as a true-colour PNG marked sRGB (the screenshots).

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ostrel::png {

// Larger images are refused while reading the header.
inline constexpr std::uint64_t max_pixels = 67'108'864;

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, four bytes per pixel, no padding
};

// Why a PNG could not be decoded: a bad header ("Failed to read PNG: ..."), or damaged pixel data
// after a good header (`in_pixels`, "Failed to decode PNG: ...").
struct DecodeError {
    bool in_pixels = false;
    std::string text;
};

// Decodes PNG bytes held in memory; every layout (palette, grey, 16-bit, tRNS) comes out as RGBA.
std::expected<Image, DecodeError> decode(std::span<const std::uint8_t> bytes);

// Reads and decodes the file at `path`. Errors name the file by its absolute path: a file that
// cannot be opened reads "Could not load "<path>": <cause> (os error N)", a bad one
// "Failed to read PNG "<path>": <cause>" (or "Failed to decode PNG ...").
std::expected<Image, DecodeError> load(const std::string& path);

// `rgb` (rows from the top, three bytes per pixel) as a PNG file's bytes: 8-bit true colour,
// marked as sRGB. An empty image is refused.
std::expected<std::vector<std::uint8_t>, std::string> encode_srgb(std::uint32_t width, std::uint32_t height,
                                                                  std::span<const std::uint8_t> rgb);

}  // namespace ostrel::png
