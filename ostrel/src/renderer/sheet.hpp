#pragma once
// The sprite sheet: one PNG (decoded by png.hpp) uploaded as an sRGB texture.

#include "ostrel/src/png.hpp"
#include "ostrel/src/renderer/gl.hpp"
#include "ostrel/src/renderer/window.hpp"

namespace ostrel::renderer {

inline constexpr const char* sheet_path = "data/texture.png";

struct Sheet {
    gl::Texture texture;
    gl::Sampler sampler;  // empty where sampler objects are missing; the texture filters itself
};

// Uploads the image; an image over GL_MAX_TEXTURE_SIZE or a failing upload is fatal.
Sheet create_sheet(const png::Image& image, const DriverInfo& driver);

}  // namespace ostrel::renderer
