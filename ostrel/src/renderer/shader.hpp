#pragma once
// Shader programs: GLSL 1.40 sources compiled for the context (OpenGL ES reads them as GLSL ES
// 3.00) and linked. Every program of the renderer is built here, and a failure carries the
// driver's own log.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "ostrel/src/renderer/gl.hpp"

namespace ostrel::renderer {

// A shader's text for the context: the sources are written in GLSL 1.40; OpenGL ES reads the same
// text as GLSL ES 3.00, whose only differences that matter here are the default float precision
// and the lack of `noperspective`. Sources write `AFFINE` for an input interpolated without
// perspective where the context can.
std::string shader_text(std::string_view source, bool es);

// A vertex input bound to a location before linking.
struct AttributeLocation {
    GLuint location;
    const char* name;
};

// Compiles both sources for the context and links them, with `locations` bound first. Errors read
// "failed to compile vertex shader: <log>", "failed to compile fragment shader: <log>" or "failed
// to link program: <log>".
std::expected<gl::Program, std::string> build_program(std::string_view vertex_source,
                                                       std::string_view fragment_source, bool es,
                                                       std::span<const AttributeLocation> locations = {});

}  // namespace ostrel::renderer
