#pragma once
// The sprite sheet: one PNG decoded to 8-bit RGBA and uploaded as an sRGB texture.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "ostrel/src/renderer/gl.hpp"
#include "ostrel/src/renderer/window.hpp"

namespace ostrel::renderer {

inline constexpr const char* sheet_path = "data/texture.png";

// Larger images are refused while reading the header.
inline constexpr std::uint64_t max_sheet_pixels = 67'108'864;

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, four bytes per pixel, no padding
};

// Why a PNG could not be decoded. Header errors ("Failed to read PNG: ...") are returned to the
// caller; damaged pixel data ("Failed to decode PNG: ...") is fatal where a file is loaded.
struct PngError {
    bool in_pixels = false;
    std::string text;
};

// Decodes PNG bytes held in memory to 8-bit RGBA; never ends the process.
std::expected<Image, PngError> decode_png(std::span<const std::uint8_t> bytes);

// Reads and decodes a PNG. Open and header errors are returned as
// "Could not load texture.png: ..." or "Failed to read PNG: ..."; damaged pixel data is fatal
// ("Failed to decode PNG: ...").
std::expected<Image, std::string> load_png(const std::string& path);

struct Sheet {
    gl::Texture texture;
    gl::Sampler sampler;  // empty where sampler objects are missing; the texture filters itself
};

// Uploads the image; an image over GL_MAX_TEXTURE_SIZE or a failing upload is fatal.
Sheet create_sheet(const Image& image, const DriverInfo& driver);

}  // namespace ostrel::renderer
