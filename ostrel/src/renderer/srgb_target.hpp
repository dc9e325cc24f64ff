#pragma once
// Where the window's framebuffer cannot store sRGB (WebGL 2's never does), sprites are drawn into
// an sRGB texture of the drawable's size, so blending happens in linear light as on the desktop;
// `present` then copies it to the window, encoding it to sRGB in the shader, so the window holds
// the same values a desktop sRGB framebuffer would.

#include <expected>
#include <string>

#include "ostrel/src/renderer/gl.hpp"

namespace ostrel::renderer {

class SrgbTarget {
public:
    // Builds the copy program. Errors name the failing step, with the driver's log.
    static std::expected<SrgbTarget, std::string> create(bool es);

    // Makes the texture `width` by `height`, when it is not that size already. Errors say why the
    // framebuffer is incomplete.
    std::expected<void, std::string> resize(int width, int height);
    [[nodiscard]] GLuint framebuffer() const { return framebuffer_.get(); }
    // Copies the whole target to the window's framebuffer, which stays bound.
    void present() const;

private:
    gl::Program program_;
    gl::VertexArray empty_;  // the copy needs no vertex data, but a bound vertex array
    gl::Texture texture_;
    gl::Framebuffer framebuffer_;
    gl::Renderbuffer depth_;  // for leaving out covered fragments
    int width_ = 0;
    int height_ = 0;
};

}  // namespace ostrel::renderer
