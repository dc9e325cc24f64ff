#include "ostrel/src/renderer/shader.hpp"

namespace ostrel::renderer {

std::string shader_text(std::string_view source, bool es)
{
    constexpr std::string_view desktop = "#version 140\n";
    if (!source.starts_with(desktop)) return std::string(source);
    // For GLSL ES: the vertex shader reads the shape table's 32-bit floats, and samplers are low
    // precision unless said.
    // Every vertex has w = 1, so interpolating without perspective gives the same values for less
    // work; GLSL ES has no word for it and interpolates as usual.
    const std::string_view header =
        es ? "#version 300 es\nprecision highp float;\nprecision highp sampler2D;\n#define AFFINE\n"
           : "#version 140\n#define AFFINE noperspective\n";
    return std::string(header) + std::string(source.substr(desktop.size()));
}

namespace {

// A shader's or program's info log, through the matching pair of GL queries.
template <class GetIv, class GetLog>
std::string info_log(GLuint object, GetIv get_iv, GetLog get_log)
{
    GLint size = 0;
    get_iv(object, GL_INFO_LOG_LENGTH, &size);
    // The reported length counts the closing nul and is 0 when there is no log; one byte is kept
    // so the query has a buffer to write to.
    std::string log(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    get_log(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    // Cuts at the first nul: a reported length of 6 for "error" gives a 5-character string.
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

std::expected<gl::Shader, std::string> compile(GLenum kind, std::string_view source, bool es)
{
    gl::Shader shader(gl::api.CreateShader(kind));
    const std::string full = shader_text(source, es);
    const GLchar* text = full.data();
    const auto length = static_cast<GLint>(full.size());
    gl::api.ShaderSource(shader.get(), 1, &text, &length);
    gl::api.CompileShader(shader.get());
    GLint ok = GL_FALSE;
    gl::api.GetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        const char* what = kind == GL_VERTEX_SHADER ? "vertex" : "fragment";
        return std::unexpected(std::string("failed to compile ") + what + " shader: " +
                               info_log(shader.get(), gl::api.GetShaderiv, gl::api.GetShaderInfoLog));
    }
    return shader;
}

}  // namespace

std::expected<gl::Program, std::string> build_program(std::string_view vertex_source,
                                                       std::string_view fragment_source, bool es,
                                                       std::span<const AttributeLocation> locations)
{
    auto vertex = compile(GL_VERTEX_SHADER, vertex_source, es);
    if (!vertex) return std::unexpected(vertex.error());
    auto fragment = compile(GL_FRAGMENT_SHADER, fragment_source, es);
    if (!fragment) return std::unexpected(fragment.error());

    gl::Program program(gl::api.CreateProgram());
    gl::api.AttachShader(program.get(), vertex->get());
    gl::api.AttachShader(program.get(), fragment->get());
    // A binding takes effect at the next link, so these calls must come before LinkProgram.
    for (const AttributeLocation& a : locations) gl::api.BindAttribLocation(program.get(), a.location, a.name);
    gl::api.LinkProgram(program.get());
    GLint ok = GL_FALSE;
    gl::api.GetProgramiv(program.get(), GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        return std::unexpected("failed to link program: " +
                               info_log(program.get(), gl::api.GetProgramiv, gl::api.GetProgramInfoLog));
    }
    return program;
}

}  // namespace ostrel::renderer
