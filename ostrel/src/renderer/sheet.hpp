#pragma once
// The sprite sheet: one PNG (decoded by png.hpp) uploaded as an sRGB texture.

#include <expected>
#include <string>

#include "ostrel/src/png.hpp"
#include "ostrel/src/renderer/gl.hpp"

namespace ostrel::renderer {

struct Sheet {
    gl::Texture texture;  // filtered by its own parameters
};

// Uploads the image. Errors ("Failed to create texture: ...") for an image over
// GL_MAX_TEXTURE_SIZE or a failing upload.
std::expected<Sheet, std::string> create_sheet(const png::Image& image);

}  // namespace ostrel::renderer
