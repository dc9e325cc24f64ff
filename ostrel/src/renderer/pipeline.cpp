#include "ostrel/src/renderer/pipeline.hpp"

#include <SDL.h>

#include <vector>

#include "ostrel/src/failure.hpp"
#include "ostrel/src/renderer/capabilities.hpp"

namespace ostrel::renderer {

// Besides placing the quad, the vertex shader works out once per sprite how its pixels read the
// sheet. A sprite is an affine map of its picture, so each of its pixels covers as many texels as
// the next. `v_Lod` picks the level whose texels are half a pixel wide: one sample of it keeps
// edges as sharp as the picture drawn larger and filtered down, without the aliasing of sampling
// the full-size sheet. A sprite under 4 pixels across has hardly an edge to keep: it reads up to
// one level coarser (texels a pixel wide at 2 pixels), so it keeps its light as it moves by
// fractions of a pixel.
// Down to half its picture's size the level is not positive and the sheet's own texels are read,
// exactly as for larger sprites. `v_Inside` is the sprite's rectangle less half a texel of the
// coarser level read, so that filtering never reaches into the neighbouring picture.
const std::string_view vertex_shader_source =
    "#version 140\n"
    "\n"
    "uniform vec2 u_TargetSize;\n"
    "uniform sampler2D t_Texture;\n"
    "in vec2 a_Position;\n"
    "in vec2 a_TransformCol1;\n"
    "in vec2 a_TransformCol2;\n"
    "in vec2 a_TransformCol3;\n"
    "in vec2 a_TransformOffset;\n"
    "in vec4 a_TexCoords;\n"
    "in vec3 a_Color;\n"
    "in float a_Alpha;\n"
    "\n"
    "out vec2 v_Uv;\n"
    "flat out vec4 v_Inside;\n"
    "flat out float v_Lod;\n"
    "out float v_Alpha;\n"
    "out vec3 v_Color;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    mat3 instanceTransform = mat3(vec3(a_TransformCol1, 0.0), vec3(a_TransformCol2, 0.0), vec3(a_TransformCol3, 1.0));\n"
    "    vec2 position = (instanceTransform * vec3(a_Position + a_TransformOffset, 1.0)).xy;\n"
    "    \n"
    "    v_Uv = vec2(a_Position.x * a_TexCoords[2] + a_TexCoords[0], a_Position.y * a_TexCoords[3] + a_TexCoords[1]);\n"
    "    v_Alpha = a_Alpha;\n"
    "    v_Color = a_Color;\n"
    "    \n"
    "    vec2 sheet = vec2(textureSize(t_Texture, 0));\n"
    "    mat2 pixelsPerQuad = mat2(a_TransformCol1 * 0.5 * u_TargetSize, a_TransformCol2 * 0.5 * u_TargetSize);\n"
    "    mat2 quadPerPixel = inverse(pixelsPerQuad);\n"
    "    vec2 texels = a_TexCoords.zw * sheet;\n"
    "    vec2 alongX = texels * quadPerPixel[0];\n"
    "    vec2 alongY = texels * quadPerPixel[1];\n"
    "    float across = sqrt(abs(determinant(pixelsPerQuad)));\n"
    "    float lod = 0.5 * log2(max(dot(alongX, alongX), dot(alongY, alongY))) - clamp(0.5 * across - 1.0, 0.0, 1.0);\n"
    "    v_Lod = lod;\n"
    "    vec2 low = min(a_TexCoords.xy, a_TexCoords.xy + a_TexCoords.zw);\n"
    "    vec2 high = max(a_TexCoords.xy, a_TexCoords.xy + a_TexCoords.zw);\n"
    "    vec2 inset = lod > 0.0 ? min(0.5 * exp2(ceil(lod)) / sheet, 0.5 * (high - low)) : vec2(0.0);\n"
    "    v_Inside = vec4(low + inset, high - inset);\n"
    "    \n"
    "    gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";

const std::string_view solid_fragment_shader_source =
    "#version 140\n"
    "\n"
    "in vec2 v_Uv;\n"
    "in vec3 v_Color;\n"
    "in float v_Alpha;\n"
    "\n"
    "out vec4 TargetScreen;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    vec4 color = vec4(v_Color.r, v_Color.g, v_Color.b, v_Alpha);\n"
    "    TargetScreen = color;\n"
    "}\n";

const std::string_view textured_fragment_shader_source =
    "#version 140\n"
    "\n"
    "uniform sampler2D t_Texture;\n"
    "in vec2 v_Uv;\n"
    "flat in vec4 v_Inside;\n"
    "flat in float v_Lod;\n"
    "in vec3 v_Color;\n"
    "in float v_Alpha;\n"
    "\n"
    "out vec4 TargetScreen;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    vec4 color = textureLod(t_Texture, clamp(v_Uv, v_Inside.xy, v_Inside.zw), v_Lod);\n"
    "    \n"
    "    color = color * vec4(v_Color, v_Alpha);\n"
    "    TargetScreen = color;\n"
    "}\n";

std::string shader_text(std::string_view source, bool es)
{
    constexpr std::string_view desktop = "#version 140\n";
    if (!es || !source.starts_with(desktop)) return std::string(source);
    return "#version 300 es\nprecision highp float;\n" + std::string(source.substr(desktop.size()));
}

namespace {

struct InstanceAttribute {
    const char* name;
    GLint components;
    std::size_t offset;
};

// Location 0 is a_Position, read per vertex; these follow it, read per instance.
constexpr InstanceAttribute instance_attributes[] = {
    {"a_TransformCol1", 2, offsetof(SpriteInstance, transform_col1)},
    {"a_TransformCol2", 2, offsetof(SpriteInstance, transform_col2)},
    {"a_TransformCol3", 2, offsetof(SpriteInstance, transform_col3)},
    {"a_TransformOffset", 2, offsetof(SpriteInstance, transform_offset)},
    {"a_TexCoords", 4, offsetof(SpriteInstance, tex_coords)},
    {"a_Color", 3, offsetof(SpriteInstance, color)},
    {"a_Alpha", 1, offsetof(SpriteInstance, alpha)},
};
constexpr GLuint position_location = 0;

// The unit quad's corners and the two triangles over them.
constexpr float quad_vertices[] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
constexpr std::uint16_t quad_indices[] = {0, 1, 2, 2, 3, 0};

// A shader's or program's info log, through the matching pair of GL queries.
template <class GetIv, class GetLog>
std::string info_log(GLuint object, GetIv get_iv, GetLog get_log)
{
    GLint size = 0;
    get_iv(object, GL_INFO_LOG_LENGTH, &size);
    std::string log(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    get_log(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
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

bool is_known_input(std::string_view name)
{
    if (name == "a_Position") return true;
    for (const auto& a : instance_attributes) {
        if (name == a.name) return true;
    }
    return false;
}

std::expected<gl::Program, std::string> link(std::string_view fragment_source, bool es)
{
    auto vertex = compile(GL_VERTEX_SHADER, vertex_shader_source, es);
    if (!vertex) return std::unexpected(vertex.error());
    auto fragment = compile(GL_FRAGMENT_SHADER, fragment_source, es);
    if (!fragment) return std::unexpected(fragment.error());

    gl::Program program(gl::api.CreateProgram());
    gl::api.AttachShader(program.get(), vertex->get());
    gl::api.AttachShader(program.get(), fragment->get());
    // Both programs share these locations, so one vertex array serves both pipelines.
    gl::api.BindAttribLocation(program.get(), position_location, "a_Position");
    for (GLuint i = 0; i < std::size(instance_attributes); ++i) {
        gl::api.BindAttribLocation(program.get(), i + 1, instance_attributes[i].name);
    }
    gl::api.LinkProgram(program.get());
    GLint ok = GL_FALSE;
    gl::api.GetProgramiv(program.get(), GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        return std::unexpected("failed to link program: " +
                               info_log(program.get(), gl::api.GetProgramiv, gl::api.GetProgramInfoLog));
    }

    GLint active = 0;
    gl::api.GetProgramiv(program.get(), GL_ACTIVE_ATTRIBUTES, &active);
    for (GLint i = 0; i < active; ++i) {
        char name[64] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl::api.GetActiveAttrib(program.get(), static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        const std::string_view input(name, static_cast<std::size_t>(length));
        if (!input.starts_with("gl_") && !is_known_input(input)) {
            return std::unexpected("unknown vertex input " + std::string(input));
        }
    }

    const GLint sampler = gl::api.GetUniformLocation(program.get(), "t_Texture");
    if (sampler >= 0) {
        gl::api.UseProgram(program.get());
        gl::api.Uniform1i(sampler, 0);
        gl::api.UseProgram(0);
    }
    return program;
}

// Drains the GL error flags; returns the first one.
GLenum take_error()
{
    GLenum first = GL_NO_ERROR;
    for (GLenum e = gl::api.GetError(); e != GL_NO_ERROR; e = gl::api.GetError()) {
        if (first == GL_NO_ERROR) first = e;
    }
    return first;
}

// Wait generously: a lost GPU is the only way to reach the timeout.
constexpr GLuint64 fence_timeout_ns = 1'000'000'000'000;

}  // namespace

std::expected<std::unique_ptr<GlSink>, std::string> GlSink::create(const DriverInfo& driver)
{
    const auto capabilities = decide_capabilities(driver);
    if (!capabilities) {
        return std::unexpected(capabilities.error());
    }
    std::unique_ptr<GlSink> sink(new GlSink());
    sink->es_ = driver.version.es;
    take_error();

    for (std::size_t p = 0; p < 2; ++p) {
        auto program = link(p == 0 ? solid_fragment_shader_source : textured_fragment_shader_source, sink->es_);
        if (!program) {
            return std::unexpected("Could not initialize graphics pipeline: " + program.error());
        }
        sink->programs_[p] = std::move(*program);
        sink->target_size_locations_[p] = gl::api.GetUniformLocation(sink->programs_[p].get(), "u_TargetSize");
    }

    if (capabilities->divisor_from_extension) {
        gl::api.VertexAttribDivisor =
            reinterpret_cast<PFNGLVERTEXATTRIBDIVISORPROC>(SDL_GL_GetProcAddress("glVertexAttribDivisorARB"));
    }
    const bool storage = capabilities->persistent_ring && gl::api.BufferStorage != nullptr &&
                         gl::api.FenceSync != nullptr && gl::api.ClientWaitSync != nullptr &&
                         gl::api.DeleteSync != nullptr;
    if (gl::api.VertexAttribDivisor == nullptr) {
        return std::unexpected("The graphics driver reports instanced vertex attributes but provides no "
                               "glVertexAttribDivisor; driver: " + describe_driver(driver));
    }
    if (!capabilities->copied_ring && (gl::api.MapBufferRange == nullptr || gl::api.UnmapBuffer == nullptr ||
                                       gl::api.FlushMappedBufferRange == nullptr)) {
        return std::unexpected("The graphics driver reports OpenGL " + std::to_string(driver.version.major) + "." +
                               std::to_string(driver.version.minor) +
                               " but provides no glMapBufferRange; driver: " + describe_driver(driver));
    }
    if (capabilities->copied_ring) {
        sink->copy_ = std::make_unique_for_overwrite<SpriteInstance[]>(RendererState::max_instances);
    }
    const auto bytes = static_cast<GLsizeiptr>(ring_bytes);

    sink->ring_ = gl::make_buffer();
    gl::api.BindBuffer(GL_ARRAY_BUFFER, sink->ring_.get());
    if (storage) {
        gl::api.BufferStorage(GL_ARRAY_BUFFER, bytes, nullptr, GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT);
        sink->mapping_ = static_cast<SpriteInstance*>(gl::api.MapBufferRange(
            GL_ARRAY_BUFFER, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_FLUSH_EXPLICIT_BIT));
        sink->persistent_ = true;
    } else {
        gl::api.BufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    }
    if (const auto e = take_error(); e != GL_NO_ERROR || (storage && sink->mapping_ == nullptr)) {
        return std::unexpected("Could not create instance buffer: " +
                               instance_buffer_failure(ring_bytes, e, e == GL_NO_ERROR));
    }

    // One vertex array holds every binding of a draw.
    sink->vertex_array_ = gl::make_vertex_array();
    gl::api.BindVertexArray(sink->vertex_array_.get());

    sink->quad_ = gl::make_buffer();
    gl::api.BindBuffer(GL_ARRAY_BUFFER, sink->quad_.get());
    gl::api.BufferData(GL_ARRAY_BUFFER, sizeof quad_vertices, quad_vertices, GL_STATIC_DRAW);
    gl::api.EnableVertexAttribArray(position_location);
    gl::api.VertexAttribPointer(position_location, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

    sink->indices_ = gl::make_buffer();
    gl::api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, sink->indices_.get());
    gl::api.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof quad_indices, quad_indices, GL_STATIC_DRAW);

    // The instance attributes point into the ring; each draw sets their offset.
    for (GLuint i = 0; i < std::size(instance_attributes); ++i) {
        gl::api.EnableVertexAttribArray(i + 1);
        gl::api.VertexAttribDivisor(i + 1, 1);
    }
    if (const auto e = take_error(); e != GL_NO_ERROR) {
        return std::unexpected("Could not create quad buffers: " + gl::error_name(e));
    }
    return sink;
}

void GlSink::next_region()
{
    if (persistent_) {
        fences_[region_] = gl::Fence(gl::api.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    }
    region_ = (region_ + 1) % ring_regions;
    cursor_ = 0;
    if (!persistent_) {
        if (region_ == 0) {
            // Fresh storage for the new round; draws still queued keep reading the old one.
            gl::api.BindBuffer(GL_ARRAY_BUFFER, ring_.get());
            gl::api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ring_bytes), nullptr, GL_STREAM_DRAW);
        }
        return;
    }
    if (auto& fence = fences_[region_]) {
        // Only work a whole ring old can still be reading this region.
        const GLenum result = gl::api.ClientWaitSync(fence.get(), GL_SYNC_FLUSH_COMMANDS_BIT, fence_timeout_ns);
        if (result == GL_WAIT_FAILED || result == GL_TIMEOUT_EXPIRED) {
            failure::fatal("waiting for the instance buffer failed");
        }
        fence.reset();
    }
}

SpriteInstance* GlSink::begin_batch()
{
    if (cursor_ + RendererState::max_instances > region_records) {
        next_region();
    }
    const std::size_t first = region_ * region_records + cursor_;
    if (persistent_) {
        return mapping_ + first;
    }
    if (copy_) {
        return copy_.get();
    }
    // Nothing has used this range since the buffer was last orphaned, so no wait is needed.
    gl::api.BindBuffer(GL_ARRAY_BUFFER, ring_.get());
    mapping_ = static_cast<SpriteInstance*>(gl::api.MapBufferRange(
        GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(SpriteInstance)),
        static_cast<GLsizeiptr>(RendererState::max_instances * sizeof(SpriteInstance)),
        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_FLUSH_EXPLICIT_BIT));
    if (mapping_ == nullptr) {
        failure::fatal("could not map the instance buffer: " + gl::error_name(take_error()));
    }
    return mapping_;
}

void GlSink::submit(std::uint32_t count, bool textured)
{
    // Only the used records are flushed for the GPU to read.
    const std::size_t first = region_ * region_records + cursor_;
    const auto bytes = static_cast<GLsizeiptr>(count * sizeof(SpriteInstance));
    gl::api.BindVertexArray(vertex_array_.get());
    gl::api.BindBuffer(GL_ARRAY_BUFFER, ring_.get());
    if (persistent_) {
        gl::api.FlushMappedBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(SpriteInstance)), bytes);
    } else if (copy_) {
        gl::api.BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(SpriteInstance)), bytes, copy_.get());
    } else {
        gl::api.FlushMappedBufferRange(GL_ARRAY_BUFFER, 0, bytes);
        gl::api.UnmapBuffer(GL_ARRAY_BUFFER);
        mapping_ = nullptr;
    }
    const std::size_t base = first * sizeof(SpriteInstance);
    for (GLuint i = 0; i < std::size(instance_attributes); ++i) {
        const auto& a = instance_attributes[i];
        gl::api.VertexAttribPointer(i + 1, a.components, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance),
                                    reinterpret_cast<const void*>(base + a.offset));
    }
    cursor_ += count;

    const std::size_t pipeline = textured ? 1 : 0;
    gl::api.UseProgram(programs_[pipeline].get());
    if (target_sizes_[pipeline] != viewport_) {
        gl::api.Uniform2f(target_size_locations_[pipeline], float(viewport_.width), float(viewport_.height));
        target_sizes_[pipeline] = viewport_;
    }
    gl::api.ActiveTexture(GL_TEXTURE0);
    gl::api.BindTexture(GL_TEXTURE_2D, texture_);
    if (gl::api.BindSampler != nullptr) {
        gl::api.BindSampler(0, sampler_);
    }
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl::api.Viewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    gl::api.Enable(GL_SCISSOR_TEST);
    gl::api.Scissor(scissor_.x, scissor_.y, scissor_.width, scissor_.height);
    gl::api.Disable(GL_DEPTH_TEST);
    gl::api.Disable(GL_STENCIL_TEST);
    gl::api.Disable(GL_CULL_FACE);
    gl::api.Disable(GL_POLYGON_OFFSET_FILL);
    if (!es_) gl::api.Disable(GL_MULTISAMPLE);
    gl::api.FrontFace(GL_CCW);
    if (gl::api.PolygonMode != nullptr) gl::api.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::api.Enable(GL_BLEND);
    gl::api.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    gl::api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);

    gl::api.DrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
    draw_count_ += 1;
}

void GlSink::use_sheet(GLuint texture, GLuint sampler)
{
    texture_ = texture;
    sampler_ = sampler;
}

}  // namespace ostrel::renderer
