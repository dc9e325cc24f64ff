/*
 * Uploads a decoded image as level 0 of an sRGB texture and the reduced images from
 * `smaller_levels` as the levels after it. The size is checked before the texture is made, and one
 * error query after the uploads decides between the finished sheet and an error text. A current
 * context with loaded GL entry points is needed.
 */
#include "ostrel/src/renderer/sheet.hpp"

#include <string>

#include "ostrel/src/renderer/mipmap.hpp"

namespace ostrel::renderer {

std::expected<Sheet, std::string> create_sheet(const png::Image& image)
{
    GLint max_size = 0;
    gl::api.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (image.width > static_cast<std::uint32_t>(max_size) || image.height > static_cast<std::uint32_t>(max_size)) {
        return std::unexpected("Failed to create texture: the image is " + std::to_string(image.width) + "x" +
                               std::to_string(image.height) + " pixels, the GL limit is " + std::to_string(max_size));
    }
    // Errors left by earlier calls would be blamed on the upload by the check further down, so the
    // queue is emptied first.
    while (gl::api.GetError() != GL_NO_ERROR) {
    }

    Sheet sheet;
    sheet.texture = gl::make_texture();
    gl::api.ActiveTexture(GL_TEXTURE0);
    gl::api.BindTexture(GL_TEXTURE_2D, sheet.texture.get());
    const auto width = static_cast<GLsizei>(image.width);
    const auto height = static_cast<GLsizei>(image.height);
    // Sprites drawn smaller than their pictures read the smaller levels; at or above the
    // picture's size only the sheet itself is read.
    const std::vector<png::Image> smaller = smaller_levels(image);
    const auto levels = static_cast<GLsizei>(smaller.size() + 1);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The last level has to be named: by default GL expects a chain down to 1x1 and treats a
    // shorter one as incomplete. With three smaller images `levels` is 4 and the last level is 3.
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       image.rgba.data());
    for (std::size_t n = 0; n < smaller.size(); ++n) {
        gl::api.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(n + 1), GL_SRGB8_ALPHA8,
                           static_cast<GLsizei>(smaller[n].width), static_cast<GLsizei>(smaller[n].height), 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, smaller[n].rgba.data());
    }
    if (const GLenum e = gl::api.GetError(); e != GL_NO_ERROR) {
        return std::unexpected("Failed to create texture: upload failed with " + gl::error_name(e));
    }

    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return sheet;
}

}  // namespace ostrel::renderer
