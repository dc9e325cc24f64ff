/*
 * Keeps an offscreen sRGB texture with a depth buffer and copies it to the default framebuffer
 * with one triangle. `create` makes the program and the GL objects without storage, `resize`
 * allocates the storage and attaches it to the framebuffer, and `present` runs the copy. `resize`
 * has to succeed before sprites are drawn or `present` is called.
 */
#include "ostrel/src/renderer/srgb_target.hpp"

#include "ostrel/src/renderer/shader.hpp"

namespace ostrel::renderer {

namespace {

// One triangle over the whole window, from the vertex index alone.
const std::string_view copy_vertex_source =
    "#version 140\n"
    "void main()\n"
    "{\n"
    "    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

// Reading the sRGB texture gives linear values; they are stored encoded, pixel for pixel.
const std::string_view copy_fragment_source =
    "#version 140\n"
    "uniform sampler2D t_Target;\n"
    "out vec4 TargetScreen;\n"
    "void main()\n"
    "{\n"
    "    vec3 linear = texelFetch(t_Target, ivec2(gl_FragCoord.xy), 0).rgb;\n"
    "    vec3 low = linear * 12.92;\n"
    "    vec3 high = 1.055 * pow(linear, vec3(1.0 / 2.4)) - 0.055;\n"
    "    TargetScreen = vec4(mix(high, low, vec3(lessThanEqual(linear, vec3(0.0031308)))), 1.0);\n"
    "}\n";

}  // namespace

std::expected<SrgbTarget, std::string> SrgbTarget::create(bool es)
{
    auto program = build_program(copy_vertex_source, copy_fragment_source, es);
    if (!program) return std::unexpected("Could not build the sRGB copy program: " + program.error());
    SrgbTarget target;
    target.program_ = std::move(*program);
    gl::api.UseProgram(target.program_.get());
    // Uniform1i writes to the program in use, hence the UseProgram before it. Unit 0 is where
    // `present` binds the texture.
    gl::api.Uniform1i(gl::api.GetUniformLocation(target.program_.get(), "t_Target"), 0);
    gl::api.UseProgram(0);
    target.empty_ = gl::make_vertex_array();
    target.texture_ = gl::make_texture();
    target.framebuffer_ = gl::make_framebuffer();
    target.depth_ = gl::make_renderbuffer();
    return target;
}

std::expected<void, std::string> SrgbTarget::resize(int width, int height)
{
    if (width == width_ && height == height_) return {};
    width_ = width;
    height_ = height;
    gl::api.ActiveTexture(GL_TEXTURE0);
    gl::api.BindTexture(GL_TEXTURE_2D, texture_.get());
    // New storage goes under the same texture name, so the framebuffer id handed to the sink once
    // stays valid through later resizes. With null data the contents are undefined until the next
    // clear.
    gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter wants mipmaps; with level 0 alone the texture would be
    // incomplete.
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_.get());
    gl::api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.get(), 0);
    gl::api.BindRenderbuffer(GL_RENDERBUFFER, depth_.get());
    gl::api.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl::api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_.get());
    const GLenum status = gl::api.CheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbound before the status is judged, so success and failure both leave the default
    // framebuffer bound.
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        return std::unexpected("the sRGB target of " + std::to_string(width) + "x" + std::to_string(height) +
                               " is incomplete (status " + std::to_string(status) + ")");
    }
    return {};
}

void SrgbTarget::present() const
{
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::api.Viewport(0, 0, width_, height_);
    // A scissor still set from the sprites would confine the copy to the letterbox and leave out
    // the bars.
    gl::api.Disable(GL_SCISSOR_TEST);
    gl::api.Disable(GL_BLEND);
    gl::api.UseProgram(program_.get());
    gl::api.BindVertexArray(empty_.get());
    gl::api.ActiveTexture(GL_TEXTURE0);
    gl::api.BindTexture(GL_TEXTURE_2D, texture_.get());
    // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), a triangle that contains the
    // whole -1 to 1 square; the rest is clipped.
    gl::api.DrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace ostrel::renderer
