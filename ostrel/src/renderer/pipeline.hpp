#pragma once
// The GPU side of sprite drawing: one instanced unit quad, the three GLSL 140 shaders, the solid
// and textured pipeline states, and the upload/instance buffer pair with its fence. `GlSink` is
// the batch's way into all of it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/renderer/gl.hpp"
#include "ostrel/src/renderer/window.hpp"

namespace ostrel::renderer {

extern const std::string_view vertex_shader_source;
extern const std::string_view solid_fragment_shader_source;
extern const std::string_view textured_fragment_shader_source;

// Both instance buffers hold this many records; the batch never fills the last one.
constexpr std::size_t instance_buffer_records = 65536;
constexpr std::size_t instance_buffer_bytes = instance_buffer_records * sizeof(SpriteInstance);

// A scissor or viewport rectangle in framebuffer pixels, origin bottom-left.
struct PixelRect {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Draws queued records with real GL. Records go through the CPU-written upload buffer; each
// submit copies the used part into the instance buffer, draws, and fences the upload buffer so
// the next batch waits until the copy has read it.
class GlSink final : public InstanceSink {
public:
    // Builds the pipelines and buffers. Errors carry the text after
    // "Renderer initialization failed: ". Quad buffer failures are fatal.
    static std::expected<std::unique_ptr<GlSink>, std::string> create(const DriverInfo& driver);

    SpriteInstance* begin_batch() override;
    void submit(std::uint32_t count, bool textured) override;

    // What every draw binds besides the pipeline objects.
    GLuint texture = 0;
    GLuint sampler = 0;      // 0 when the texture carries its own filtering
    PixelRect viewport;      // the whole main colour target
    PixelRect scissor;       // the letterbox

    // Submitted draws since creation, for tests and benchmarks.
    std::uint64_t draw_count = 0;

private:
    GlSink() = default;

    std::array<gl::Program, 2> programs_;  // 0 solid, 1 textured
    gl::Buffer upload_;
    gl::Buffer instances_;
    gl::Buffer quad_;
    gl::Buffer indices_;
    gl::VertexArray vertex_array_;
    gl::Fence fence_;
    bool persistent_ = false;
    SpriteInstance* mapping_ = nullptr;  // persistent: for the whole run; streaming: while mapped
};

}  // namespace ostrel::renderer
