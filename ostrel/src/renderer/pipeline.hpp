#pragma once
// The GPU side of sprite drawing: one instanced unit quad, the three GLSL 140 shaders, the solid
// and textured pipeline states, and the ring the records stream through. `GlSink` is the batch's
// way into all of it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/renderer/gl.hpp"
#include "ostrel/src/renderer/window.hpp"

namespace ostrel::renderer {

extern const std::string_view vertex_shader_source;
extern const std::string_view solid_fragment_shader_source;
extern const std::string_view textured_fragment_shader_source;
extern const std::string_view mark_fragment_shader_source;

// Records stream through one buffer with room for several full batches. Batches are copied in one
// after another until less than a full batch's room is left; then the buffer is orphaned, so the
// driver hands out fresh memory while draws still queued read the old, and copying starts again at
// its beginning.
constexpr std::size_t ring_records = 6 * (RendererState::max_instances + 1);
constexpr std::size_t ring_bytes = ring_records * sizeof(SpriteInstance);
// The shape table's rows: per fitted level the box and the cuts, then per level the opaque box.
constexpr std::size_t shape_table_rows = 3 * fitted_levels;

// A scissor or viewport rectangle in framebuffer pixels, origin bottom-left.
struct PixelRect {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Draws queued records with real GL from the ring. Each batch is written to memory of the sink's
// own and copied into the ring with glBufferSubData, which every driver offers, WebGL 2 included.
class GlSink final : public InstanceSink {
public:
    // Builds the pipelines and buffers. Errors carry the text after
    // "Renderer initialization failed: ".
    static std::expected<std::unique_ptr<GlSink>, std::string> create(const DriverInfo& driver);

    SpriteInstance* begin_batch() override;
    void submit(std::uint32_t count, bool textured, float covered, const PictureFits* fits) override;

    // Whether opaque boxes covering `covered` of the clip square (4 is the whole screen) in a batch
    // of `count` sprites are worth marking first, where the driver hides at all
    // (`Capabilities::hide_covered`). Measured on llvmpipe: clearing and testing depth and marking
    // cost about what six tenths of the screen drawn would, and each sprite's corners drawn again
    // about an eighty-thousandth of it.
    static constexpr bool worth_hiding(float covered, std::uint32_t count)
    {
        return covered >= 4.0f * (0.6f + float(count) / 80000.0f);
    }

    // A new frame into the framebuffer set: where the driver hides (`Capabilities::hide_covered`)
    // and the framebuffer has a depth buffer, the frame's batches
    // leave out what their own opaque parts cover, and a flat colour waits for the next batch to
    // leave out what its opaque parts cover of it. `end_frame` draws what still waits. A sink never
    // told of frames draws every batch as it comes, whole.
    void begin_frame();
    void end_frame();

    // What every draw binds besides the pipeline objects: the sheet's texture, the whole main
    // colour target and the letterbox, and the framebuffer drawn into (the window's, 0, or an sRGB
    // target).
    void use_sheet(GLuint texture) { texture_ = texture; }
    void set_viewport(PixelRect viewport) { viewport_ = viewport; }
    void set_scissor(PixelRect scissor) { scissor_ = scissor; }
    void set_framebuffer(GLuint framebuffer) { framebuffer_ = framebuffer; }

    // Submitted draws since creation, and batches drawn after marking their opaque parts, for
    // tests and benchmarks.
    [[nodiscard]] std::uint64_t draw_count() const { return draw_count_; }
    [[nodiscard]] std::uint64_t hiding_count() const { return hiding_count_; }

private:
    GlSink() = default;

    // One instanced draw of a batch's records where they lie in the ring.
    struct Draw {
        std::size_t first;  // record index in the ring
        std::uint32_t count;
        std::uint32_t first_order;  // the first record's place in the frame
    };
    void draw(const Draw& d, std::size_t pipeline);
    // Draws the flat colour waiting, if any, as it is.
    void draw_waiting();
    // Starts the ring again on fresh storage, once it has no room left for a full batch.
    void wrap_ring();
    // Copies shapes found since the last draw into the table the vertex shader reads.
    void upload_new_shapes(const PictureFits& fits);

    static constexpr std::size_t mark_pipeline = 2;
    // Records a frame can place apart in depth: 2^22, the depth buffer's 24 bits with room to spare.
    static constexpr std::uint32_t max_order = 1u << 22;

    std::array<gl::Program, 3> programs_;  // 0 solid, 1 textured, 2 the opaque boxes (depth only)
    std::array<GLint, 3> target_size_locations_{-1, -1, -1};
    std::array<GLint, 3> first_order_locations_{-1, -1, -1};
    std::array<PixelRect, 3> target_sizes_{};  // the viewport each program last knew
    std::uint32_t order_ = 0;                  // the next record's place in the frame
    bool hide_covered_ = false;                // the driver is one where hiding pays
    bool frame_open_ = false;                  // begun with a depth buffer to hide with
    bool depth_cleared_ = false;               // since the frame began
    static constexpr std::size_t waiting_pipeline = 0;  // only flat colours wait
    std::optional<Draw> waiting_;
    bool depth_known_ = false;
    bool has_depth_ = false;
    GLuint depth_framebuffer_ = 0;             // the framebuffer `has_depth_` was found for
    gl::Buffer ring_;
    gl::Texture shape_table_;
    std::size_t uploaded_shapes_ = 1;  // shape 0, the whole quad, is never read from the table
    gl::Buffer quad_;
    gl::Buffer indices_;
    gl::VertexArray vertex_array_;
    std::size_t cursor_ = 0;                  // first free record of the ring
    std::unique_ptr<SpriteInstance[]> copy_;  // where each batch is written
    GLuint texture_ = 0;
    PixelRect viewport_;
    PixelRect scissor_;
    GLuint framebuffer_ = 0;
    std::uint64_t draw_count_ = 0;
    std::uint64_t hiding_count_ = 0;
};

}  // namespace ostrel::renderer
