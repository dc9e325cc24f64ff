#include "ostrel/src/renderer/pipeline.hpp"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "ostrel/src/renderer/capabilities.hpp"
#include "ostrel/src/renderer/shader.hpp"

namespace ostrel::renderer {

// Besides placing the quad, the vertex shader works out once per sprite how its pixels read the
// sheet. A sprite is an affine map of its picture, so each of its pixels covers as many texels as
// the next. `v_Lod` picks the level whose texels are half a pixel wide: one sample of it keeps
// edges as sharp as the picture drawn larger and filtered down, without the aliasing of sampling
// the full-size sheet. A sprite under 4 pixels across has hardly an edge to keep: it reads up to
// one level coarser (texels a pixel wide at 2 pixels), so it keeps its light as it moves by
// fractions of a pixel.
// Between two levels the sampler blends them, which reads twice the texels; near a level the
// sprite reads that level alone. The blend is drawn in over the middle half of the step from one
// level to the next, so a sprite that grows or shrinks changes its sharpness smoothly, and a
// sprite at a random scale pays for two levels only half the time.
// Down to half its picture's size the level is not positive and the sheet's own texels are read,
// exactly as for larger sprites. `v_Inside` is the sprite's rectangle less half a texel of the
// coarser level read, so that filtering never reaches into the neighbouring picture.
//
// The quad is drawn as an octagon: each vertex is a corner of the unit quad (`a_Position`) moved
// along one edge (`a_Cut.xy`) by that corner's cut (`a_Cut.z`: which of the shape's four). Shape 0
// is the whole quad with no cuts, and so is any sprite reading a level coarser than the fitted
// ones (fit.hpp). Otherwise the shape of the level read is widened by `filter_reach` of that
// level; widening a box leaves its 45-degree cuts where they were. A pixel whose centre falls
// outside reads transparent texels only, which the blending leaves unchanged. Where the widened
// box meets the quad's edge, the corners on that edge are not cut: the edge is then drawn between
// the quad's own corners, so a pixel centre lying exactly on it is in or out as before, however
// the rasteriser snaps other vertices.
//
// Every record has a depth of its own from its place in the frame, `u_FirstOrder` for the batch's
// first: later records are nearer. Compiled with MARK_OPAQUE, the shader draws only each sprite's
// opaque box instead (fit.hpp), where its level has one and the sprite is drawn at full alpha; any
// other sprite collapses to a point. That pass writes depths only; the sprites themselves are then
// drawn where nothing nearer marked the pixel, which leaves out what a later opaque part replaces.
// The depth is exact: a whole number times a power of two taken from one.
static_assert(fitted_levels == 5 && shape_table_rows == 15 && filter_reach(0) == 2.25 + 1.0,
              "the vertex shader below spells these out");
const std::string_view vertex_shader_source =
    "#version 140\n"
    "\n"
    "uniform vec2 u_TargetSize;\n"
    "uniform float u_FirstOrder;\n"
    "uniform sampler2D t_Texture;\n"
    "uniform sampler2D t_Shapes;\n"
    "in vec2 a_Position;\n"
    "in vec3 a_Cut;\n"
    "in vec2 a_TransformCol1;\n"
    "in vec2 a_TransformCol2;\n"
    "in vec2 a_TransformCol3;\n"
    "in vec2 a_TransformOffset;\n"
    "in vec4 a_TexCoords;\n"
    "in vec3 a_Color;\n"
    "in float a_Alpha;\n"
    "in float a_Shape;\n"
    "\n"
    "AFFINE out vec2 v_Uv;\n"
    "flat out vec4 v_Inside;\n"
    "flat out float v_Lod;\n"
    "flat out float v_Alpha;\n"
    "flat out vec3 v_Color;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    vec2 sheet = vec2(textureSize(t_Texture, 0));\n"
    "    mat2 pixelsPerQuad = mat2(a_TransformCol1 * 0.5 * u_TargetSize, a_TransformCol2 * 0.5 * u_TargetSize);\n"
    "    mat2 quadPerPixel = inverse(pixelsPerQuad);\n"
    "    vec2 texels = a_TexCoords.zw * sheet;\n"
    "    vec2 alongX = texels * quadPerPixel[0];\n"
    "    vec2 alongY = texels * quadPerPixel[1];\n"
    "    float across = sqrt(abs(determinant(pixelsPerQuad)));\n"
    "    float lod = 0.5 * log2(max(dot(alongX, alongX), dot(alongY, alongY))) - clamp(0.5 * across - 1.0, 0.0, 1.0);\n"
    "    vec2 low = min(a_TexCoords.xy, a_TexCoords.xy + a_TexCoords.zw);\n"
    "    vec2 high = max(a_TexCoords.xy, a_TexCoords.xy + a_TexCoords.zw);\n"
    "    lod = floor(lod) + clamp(2.0 * fract(lod) - 0.5, 0.0, 1.0);\n"
    "    v_Lod = lod;\n"
    "    int level = int(max(ceil(lod), 0.0));\n"
    "    vec2 inset = level > 0 ? min(0.5 * exp2(float(level)) / sheet, 0.5 * (high - low)) : vec2(0.0);\n"
    "    v_Inside = vec4(low + inset, high - inset);\n"
    "    \n"
    "    vec2 corner = a_Position;\n"
    "    int shape = int(a_Shape + 0.5);\n"
    "#ifdef MARK_OPAQUE\n"
    "    corner = vec2(0.0);\n"
    "    if (shape != 0 && level < 5 && a_Alpha >= 1.0) {\n"
    "        vec4 opaque = texelFetch(t_Shapes, ivec2(shape, 10 + level), 0);\n"
    "        corner = mix(opaque.xy, opaque.zw, a_Position);\n"
    "    }\n"
    "#else\n"
    "    if (shape != 0 && level < 5) {\n"
    "        vec4 box = texelFetch(t_Shapes, ivec2(shape, 2 * level), 0);\n"
    "        vec4 cuts = texelFetch(t_Shapes, ivec2(shape, 2 * level + 1), 0);\n"
    "        vec2 size = abs(texels);\n"
    "        float reach = 2.25 * exp2(float(level)) + 1.0;\n"
    "        vec2 wide0 = box.xy - reach / size;\n"
    "        vec2 wide1 = box.zw + reach / size;\n"
    "        vec2 from = max(wide0, 0.0);\n"
    "        vec2 to = min(wide1, 1.0);\n"
    "        bvec2 clamped0 = greaterThan(from, wide0);\n"
    "        bvec2 clamped1 = lessThan(to, wide1);\n"
    "        bvec4 straight = bvec4(clamped0.x || clamped0.y, clamped1.x || clamped0.y, clamped1.x || clamped1.y, clamped0.x || clamped1.y);\n"
    "        vec4 cut = mix(cuts, vec4(0.0), vec4(straight));\n"
    "        cut = min(cut, 0.5 * min((to.x - from.x) * size.x, (to.y - from.y) * size.y));\n"
    "        corner = mix(from, to, a_Position) + a_Cut.xy * cut[int(a_Cut.z)] / size;\n"
    "    }\n"
    "#endif\n"
    "    \n"
    "    mat3 instanceTransform = mat3(vec3(a_TransformCol1, 0.0), vec3(a_TransformCol2, 0.0), vec3(a_TransformCol3, 1.0));\n"
    "    vec2 position = (instanceTransform * vec3(corner + a_TransformOffset, 1.0)).xy;\n"
    "    v_Uv = vec2(corner.x * a_TexCoords[2] + a_TexCoords[0], corner.y * a_TexCoords[3] + a_TexCoords[1]);\n"
    "    v_Alpha = a_Alpha;\n"
    "    v_Color = a_Color;\n"
    "    \n"
    "    gl_Position = vec4(position, 1.0 - (u_FirstOrder + float(gl_InstanceID)) * 2.384185791015625e-07, 1.0);\n"
    "}\n";

const std::string_view solid_fragment_shader_source =
    "#version 140\n"
    "\n"
    "flat in vec3 v_Color;\n"
    "flat in float v_Alpha;\n"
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
    "AFFINE in vec2 v_Uv;\n"
    "flat in vec4 v_Inside;\n"
    "flat in float v_Lod;\n"
    "flat in vec3 v_Color;\n"
    "flat in float v_Alpha;\n"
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

// The opaque boxes' pass writes no colour.
const std::string_view mark_fragment_shader_source =
    "#version 140\n"
    "\n"
    "out vec4 TargetScreen;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    TargetScreen = vec4(0.0);\n"
    "}\n";

namespace {

struct InstanceAttribute {
    const char* name;
    GLint components;
    GLenum type;  // read as floats either way
    std::size_t offset;
};

// Locations 0 and 1 are read per vertex; these follow them, read per instance.
constexpr GLuint position_location = 0;
constexpr GLuint cut_location = 1;
constexpr GLuint first_instance_location = 2;
constexpr InstanceAttribute instance_attributes[] = {
    {"a_TransformCol1", 2, GL_FLOAT, offsetof(SpriteInstance, transform_col1)},
    {"a_TransformCol2", 2, GL_FLOAT, offsetof(SpriteInstance, transform_col2)},
    {"a_TransformCol3", 2, GL_FLOAT, offsetof(SpriteInstance, transform_col3)},
    {"a_TransformOffset", 2, GL_FLOAT, offsetof(SpriteInstance, transform_offset)},
    {"a_TexCoords", 4, GL_FLOAT, offsetof(SpriteInstance, tex_coords)},
    {"a_Color", 3, GL_FLOAT, offsetof(SpriteInstance, color)},
    {"a_Alpha", 1, GL_FLOAT, offsetof(SpriteInstance, alpha)},
    {"a_Shape", 1, GL_UNSIGNED_INT, offsetof(SpriteInstance, shape)},
};

// The octagon: each corner of the unit quad twice, moved along one edge or the other by its cut,
// in order around, and a fan of triangles over them. Uncut, the fan is the quad's two triangles
// and four empty ones. The cuts are numbered as `PictureShape::cuts` numbers the quad corners:
// (0, 0), (1, 0), (1, 1), (0, 1).
constexpr float octagon_vertices[] = {
    // corner   along         cut
    0.0f, 0.0f, 1.0f,  0.0f,  0.0f,
    1.0f, 0.0f, -1.0f, 0.0f,  1.0f,
    1.0f, 0.0f, 0.0f,  1.0f,  1.0f,
    1.0f, 1.0f, 0.0f,  -1.0f, 2.0f,
    1.0f, 1.0f, -1.0f, 0.0f,  2.0f,
    0.0f, 1.0f, 1.0f,  0.0f,  3.0f,
    0.0f, 1.0f, 0.0f,  -1.0f, 3.0f,
    0.0f, 0.0f, 0.0f,  1.0f,  0.0f,
};
constexpr GLsizei octagon_stride = 5 * sizeof(float);
// The fan over the octagon; then the quad's four corners alone, which the octagon's even vertices
// are when uncut, for the opaque boxes.
constexpr std::uint16_t shape_indices[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7, 0, 2, 4, 0, 4, 6};
constexpr GLsizei octagon_index_count = 18;
constexpr GLsizei corner_index_count = 6;
static_assert(std::size(shape_indices) == octagon_index_count + corner_index_count);

std::expected<gl::Program, std::string> link(std::string_view fragment_source, bool es, bool mark_opaque = false)
{
    std::string vertex_source(vertex_shader_source);
    if (mark_opaque) vertex_source.insert(vertex_source.find('\n') + 1, "#define MARK_OPAQUE\n");
    // Every program shares these locations, so one vertex array serves them all.
    std::vector<AttributeLocation> locations = {{position_location, "a_Position"}, {cut_location, "a_Cut"}};
    for (GLuint i = 0; i < std::size(instance_attributes); ++i) {
        locations.push_back({first_instance_location + i, instance_attributes[i].name});
    }
    auto built = build_program(vertex_source, fragment_source, es, locations);
    if (!built) return std::unexpected(built.error());
    gl::Program program = std::move(*built);

    gl::api.UseProgram(program.get());
    if (const GLint sheet = gl::api.GetUniformLocation(program.get(), "t_Texture"); sheet >= 0) {
        gl::api.Uniform1i(sheet, 0);
    }
    if (const GLint shapes = gl::api.GetUniformLocation(program.get(), "t_Shapes"); shapes >= 0) {
        gl::api.Uniform1i(shapes, 1);
    }
    gl::api.UseProgram(0);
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

}  // namespace

std::expected<std::unique_ptr<GlSink>, std::string> GlSink::create(const DriverInfo& driver)
{
    const auto capabilities = decide_capabilities(driver);
    if (!capabilities) {
        return std::unexpected(capabilities.error());
    }
    std::unique_ptr<GlSink> sink(new GlSink());
    const bool es = driver.version.es;
    sink->hide_covered_ = capabilities->hide_covered;
    take_error();

    const std::string_view fragment_sources[] = {solid_fragment_shader_source, textured_fragment_shader_source,
                                                  mark_fragment_shader_source};
    for (std::size_t p = 0; p < sink->programs_.size(); ++p) {
        auto program = link(fragment_sources[p], es, p == mark_pipeline);
        if (!program) {
            return std::unexpected("Could not initialize graphics pipeline: " + program.error());
        }
        sink->programs_[p] = std::move(*program);
        sink->target_size_locations_[p] = gl::api.GetUniformLocation(sink->programs_[p].get(), "u_TargetSize");
        sink->first_order_locations_[p] = gl::api.GetUniformLocation(sink->programs_[p].get(), "u_FirstOrder");
    }

    if (capabilities->divisor_from_extension) {
        gl::api.VertexAttribDivisor =
            reinterpret_cast<PFNGLVERTEXATTRIBDIVISORPROC>(SDL_GL_GetProcAddress("glVertexAttribDivisorARB"));
    }
    if (gl::api.VertexAttribDivisor == nullptr) {
        return std::unexpected("The graphics driver reports instanced vertex attributes but provides no "
                               "glVertexAttribDivisor; driver: " + describe_driver(driver));
    }
    sink->ring_ = gl::make_buffer();
    gl::api.BindBuffer(GL_ARRAY_BUFFER, sink->ring_.get());
    gl::api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ring_bytes), nullptr, GL_STREAM_DRAW);
    sink->copy_ = std::make_unique_for_overwrite<SpriteInstance[]>(RendererState::max_instances);
    if (const auto e = take_error(); e != GL_NO_ERROR) {
        return std::unexpected("Could not create instance buffer: " + instance_buffer_failure(ring_bytes, e));
    }

    // One texel per shape in each of two rows per fitted level (the box, then the cuts), then a row
    // per level for the opaque boxes.
    sink->shape_table_ = gl::make_texture();
    gl::api.ActiveTexture(GL_TEXTURE1);
    gl::api.BindTexture(GL_TEXTURE_2D, sink->shape_table_.get());
    gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, static_cast<GLsizei>(PictureFits::max_shapes),
                       shape_table_rows, 0, GL_RGBA, GL_FLOAT, nullptr);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl::api.ActiveTexture(GL_TEXTURE0);
    if (const auto e = take_error(); e != GL_NO_ERROR) {
        return std::unexpected("Could not create the shape table: " + gl::error_name(e));
    }

    // The rest of the state every draw shares: nothing else in the context changes it.
    if (!es) gl::api.Disable(GL_MULTISAMPLE);
    gl::api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);

    // One vertex array holds every binding of a draw.
    sink->vertex_array_ = gl::make_vertex_array();
    gl::api.BindVertexArray(sink->vertex_array_.get());

    sink->quad_ = gl::make_buffer();
    gl::api.BindBuffer(GL_ARRAY_BUFFER, sink->quad_.get());
    gl::api.BufferData(GL_ARRAY_BUFFER, sizeof octagon_vertices, octagon_vertices, GL_STATIC_DRAW);
    gl::api.EnableVertexAttribArray(position_location);
    gl::api.VertexAttribPointer(position_location, 2, GL_FLOAT, GL_FALSE, octagon_stride, nullptr);
    gl::api.EnableVertexAttribArray(cut_location);
    gl::api.VertexAttribPointer(cut_location, 3, GL_FLOAT, GL_FALSE, octagon_stride,
                                reinterpret_cast<const void*>(2 * sizeof(float)));

    sink->indices_ = gl::make_buffer();
    gl::api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, sink->indices_.get());
    gl::api.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof shape_indices, shape_indices, GL_STATIC_DRAW);

    // The instance attributes point into the ring; each draw sets their offset.
    for (GLuint i = 0; i < std::size(instance_attributes); ++i) {
        gl::api.EnableVertexAttribArray(first_instance_location + i);
        gl::api.VertexAttribDivisor(first_instance_location + i, 1);
    }
    if (const auto e = take_error(); e != GL_NO_ERROR) {
        return std::unexpected("Could not create quad buffers: " + gl::error_name(e));
    }
    return sink;
}

void GlSink::wrap_ring()
{
    // A batch still waiting reads the storage being let go.
    draw_waiting();
    cursor_ = 0;
    gl::api.BindBuffer(GL_ARRAY_BUFFER, ring_.get());
    gl::api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ring_bytes), nullptr, GL_STREAM_DRAW);
}

SpriteInstance* GlSink::begin_batch()
{
    if (cursor_ + RendererState::max_instances > ring_records) {
        wrap_ring();
    }
    return copy_.get();
}

void GlSink::upload_new_shapes(const PictureFits& fits)
{
    const auto& shapes = fits.shapes();
    if (uploaded_shapes_ == shapes.size()) return;
    const std::size_t count = shapes.size() - uploaded_shapes_;
    // Row 2 L holds the boxes at level L, row 2 L + 1 the cuts, row 2 fitted_levels + L the opaque boxes.
    constexpr std::size_t rows = shape_table_rows;
    std::vector<float> texels(count * 4 * rows);
    const auto put = [&](const std::array<float, 4>& v, std::size_t row, std::size_t i) {
        std::copy(v.begin(), v.end(), texels.begin() + std::ptrdiff_t((row * count + i) * 4));
    };
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t level = 0; level < fitted_levels; ++level) {
            const PictureShape& shape = shapes[uploaded_shapes_ + i][level];
            put(shape.box, 2 * level, i);
            put(shape.cuts, 2 * level + 1, i);
            put(shape.opaque, 2 * fitted_levels + level, i);
        }
    }
    gl::api.ActiveTexture(GL_TEXTURE1);
    gl::api.BindTexture(GL_TEXTURE_2D, shape_table_.get());
    gl::api.TexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(uploaded_shapes_), 0, static_cast<GLsizei>(count),
                          static_cast<GLsizei>(rows), GL_RGBA, GL_FLOAT, texels.data());
    uploaded_shapes_ = shapes.size();
}

void GlSink::begin_frame()
{
    order_ = 0;
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (hide_covered_ && (!depth_known_ || depth_framebuffer_ != framebuffer_)) {
        // Hiding needs a depth buffer with room for every record's place in the frame.
        const GLenum depth = framebuffer_ == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        GLint type = GL_NONE;
        GLint bits = 0;
        gl::api.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, depth, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_NONE) {
            gl::api.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, depth, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
        }
        take_error();
        depth_framebuffer_ = framebuffer_;
        depth_known_ = true;
        has_depth_ = bits >= 24;
    }
    frame_open_ = hide_covered_ && has_depth_;
    depth_cleared_ = false;
}

void GlSink::submit(std::uint32_t count, bool textured, float covered, const PictureFits* fits)
{
    // Only the used records are handed to the GPU.
    const std::size_t first = cursor_;
    gl::api.BindVertexArray(vertex_array_.get());
    gl::api.BindBuffer(GL_ARRAY_BUFFER, ring_.get());
    gl::api.BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(SpriteInstance)),
                          static_cast<GLsizeiptr>(count * sizeof(SpriteInstance)), copy_.get());
    cursor_ += count;
    if (fits != nullptr) upload_new_shapes(*fits);

    gl::api.ActiveTexture(GL_TEXTURE1);
    gl::api.BindTexture(GL_TEXTURE_2D, shape_table_.get());
    gl::api.ActiveTexture(GL_TEXTURE0);
    gl::api.BindTexture(GL_TEXTURE_2D, texture_);
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl::api.Viewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    gl::api.Enable(GL_SCISSOR_TEST);
    gl::api.Scissor(scissor_.x, scissor_.y, scissor_.width, scissor_.height);

    // Each record's depth is its place in the frame; past what the depth buffer tells apart (some
    // four million records) nothing more is hidden.
    const Draw current{first, count, order_};
    order_ = std::min(order_ + count, max_order);
    if (!textured && frame_open_) {
        // A flat colour waits for the next batch, whose opaque parts may cover it.
        draw_waiting();
        waiting_ = current;
        return;
    }
    const bool hide = frame_open_ && textured && worth_hiding(covered, count) &&
                      current.first_order + count <= max_order;
    if (hide) {
        hiding_count_ += 1;
        if (!depth_cleared_) {
            // Cleared for the first batch of the frame that hides; before it nothing was marked.
            gl::api.Disable(GL_SCISSOR_TEST);
            gl::api.DepthMask(GL_TRUE);
            gl::api.Clear(GL_DEPTH_BUFFER_BIT);
            gl::api.Enable(GL_SCISSOR_TEST);
            depth_cleared_ = true;
        }
        // First the opaque boxes, as depth only; then the flat colour waiting under them and the
        // sprites, where nothing nearer was marked.
        gl::api.Enable(GL_DEPTH_TEST);
        gl::api.DepthFunc(GL_LESS);
        gl::api.DepthMask(GL_TRUE);
        gl::api.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl::api.Disable(GL_BLEND);
        draw(current, mark_pipeline);
        gl::api.DepthFunc(GL_LEQUAL);
        gl::api.DepthMask(GL_FALSE);
    } else {
        gl::api.Disable(GL_DEPTH_TEST);
    }
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::api.Enable(GL_BLEND);
    if (waiting_) draw(*std::exchange(waiting_, std::nullopt), waiting_pipeline);
    draw(current, textured ? 1 : 0);
    if (hide) gl::api.Disable(GL_DEPTH_TEST);
}

void GlSink::draw(const Draw& d, std::size_t pipeline)
{
    // The records from the draw's place in the ring.
    gl::api.BindBuffer(GL_ARRAY_BUFFER, ring_.get());
    const std::size_t base = d.first * sizeof(SpriteInstance);
    for (GLuint i = 0; i < std::size(instance_attributes); ++i) {
        const auto& a = instance_attributes[i];
        gl::api.VertexAttribPointer(first_instance_location + i, a.components, a.type, GL_FALSE,
                                    sizeof(SpriteInstance), reinterpret_cast<const void*>(base + a.offset));
    }
    gl::api.UseProgram(programs_[pipeline].get());
    if (target_sizes_[pipeline] != viewport_) {
        gl::api.Uniform2f(target_size_locations_[pipeline], float(viewport_.width), float(viewport_.height));
        target_sizes_[pipeline] = viewport_;
    }
    gl::api.Uniform1f(first_order_locations_[pipeline], float(d.first_order));
    const bool corners = pipeline == mark_pipeline;
    gl::api.DrawElementsInstanced(GL_TRIANGLES, corners ? corner_index_count : octagon_index_count, GL_UNSIGNED_SHORT,
                                  reinterpret_cast<const void*>(corners ? octagon_index_count * sizeof(std::uint16_t) : 0),
                                  static_cast<GLsizei>(d.count));
    if (!corners) draw_count_ += 1;
}

void GlSink::draw_waiting()
{
    if (!waiting_) return;
    gl::api.BindVertexArray(vertex_array_.get());
    gl::api.Disable(GL_DEPTH_TEST);
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::api.Enable(GL_BLEND);
    draw(*std::exchange(waiting_, std::nullopt), waiting_pipeline);
}

void GlSink::end_frame()
{
    draw_waiting();
    frame_open_ = false;
}

}  // namespace ostrel::renderer
