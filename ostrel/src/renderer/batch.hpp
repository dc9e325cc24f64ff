#pragma once
// The drawing state every draw call receives. Game code draws through two operations:
// `draw_sprite` queues one textured quad, `draw_background_color` one flat-colour quad over the
// whole visible game area. Both write a 68-byte record into the region the sink hands out;
// `flush_buffers` turns the queued records into one instanced draw.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "ostrel/src/renderer/fit.hpp"
#include "ostrel/src/math.hpp"

namespace ostrel::renderer {

struct SpriteDrawInfo {
    math::Mat3 transform{1.0f};                          // quad space to clip space
    std::array<float, 2> transform_offset{-0.5f, -0.5f};  // added to the quad corner first
    std::array<float, 4> tex_coords{};             // sheet rectangle x, y, w, h (normalised)
    std::array<float, 3> color{1.0f, 1.0f, 1.0f};  // linear-light multipliers
    float alpha = 1.0f;
};

// The per-instance vertex record, exactly as the vertex shader reads it. Everything but `shape`
// is what the caller drew; `shape` is the number of the shape the sprite is drawn as
// (`PictureFits`), filled in when the batch is sent, and the whole quad where nothing is fitted.
struct SpriteInstance {
    std::array<float, 2> transform_col1;
    std::array<float, 2> transform_col2;
    std::array<float, 2> transform_col3;
    std::array<float, 2> transform_offset;
    std::array<float, 4> tex_coords;
    std::array<float, 3> color;
    float alpha;
    std::uint32_t shape;
};
static_assert(sizeof(SpriteInstance) == 68, "no padding: every byte of a record is written");

// Where queued records go. The GL renderer hands out its ring, or memory it copies into the ring,
// and draws on submit; tests and benchmarks use `RecordingSink`.
class InstanceSink {
public:
    virtual ~InstanceSink() = default;
    // Room for `RendererState::max_instances` records, valid until the next `submit`.
    // May wait until the GPU no longer reads that memory.
    virtual SpriteInstance* begin_batch() = 0;
    // Draw the first `count` records of the region with the textured (true) or solid pipeline.
    // `covered`: how much of the clip square (4 is all of it) the opaque boxes of the batch's
    // full-alpha sprites cover (`PictureFits::opaque_share`), overlaps counted twice; 0 where no
    // shapes were found. `fits`: the table the records' shape numbers index, where they were
    // fitted; null where every record is its whole quad.
    virtual void submit(std::uint32_t count, bool textured, float covered, const PictureFits* fits) = 0;
};

class RendererState {
public:
    static constexpr std::uint32_t max_instances = 65535;

    // With `cull_unseen`, what no pixel can show is left out: sprites whose quad lies wholly
    // outside the clip square, and whatever is still queued when an opaque background colour
    // covers it. Without, every record is queued, which is what logic tests recording the draws
    // want. With `fits` (which outlive the state), each sprite is given the shape its picture
    // covers, where the sink takes shapes; without, every sprite is drawn whole.
    explicit RendererState(InstanceSink& sink, bool cull_unseen = false, PictureFits* fits = nullptr);
    // Inlined into the caller: its SpriteDrawInfo then never needs to exist in memory.
    [[gnu::always_inline]] inline void draw_sprite(const SpriteDrawInfo& sprite);
    // The usual sprite: the sheet picture at `tex_coords` on the unit square centred on the origin
    // of `m`, tinted `color`.
    [[gnu::always_inline]] void draw_picture(const math::Mat3& m, const std::array<float, 4>& tex_coords,
                                             float alpha = 1.0f,
                                             const std::array<float, 3>& color = {1.0f, 1.0f, 1.0f})
    {
        draw_sprite({
            .transform = m,
            .transform_offset = {-0.5f, -0.5f},
            .tex_coords = tex_coords,
            .color = color,
            .alpha = alpha,
        });
    }
    void draw_background_color(const std::array<float, 4>& color);
    void flush_buffers();

    // The frame's view transform: set by whoever draws the frame, read by thinkers that draw
    // fixed to the screen.
    [[nodiscard]] const math::Mat3& base_transform() const { return base_transform_; }
    void set_base_transform(const math::Mat3& view) { base_transform_ = view; }
    // Records queued since the last flush, and whether they are sprites rather than flat colour.
    [[nodiscard]] std::uint32_t instance_count() const { return instance_count_; }
    [[nodiscard]] bool textured() const { return textured_; }
    [[nodiscard]] bool culls_unseen() const { return cull_unseen_; }

private:
    // Makes room for one textured record: flushes a solid or full batch, opens a region.
    void open_textured();

    InstanceSink* sink_;
    PictureFits* fits_ = nullptr;
    // Each queued sprite's sheet rectangle while fitting: its shape is looked up when the batch is
    // sent, in one tight loop, so that drawing a sprite stays a few stores in the caller's loop.
    struct Noted {
        std::array<float, 4> tex_coords;
        float cover;  // the quad's area in clip space where the sprite is drawn at full alpha, else 0
    };
    std::unique_ptr<Noted[]> pictures_;
    SpriteInstance* records_ = nullptr;  // the current batch region, null until written
    math::Mat3 base_transform_{1.0f};
    std::uint32_t instance_count_ = 0;
    bool textured_ = true;
    bool cull_unseen_ = false;
};

// Whether the quad, corners (0,0)..(1,1) moved by `offset` and mapped by `m`, lies wholly outside
// the clip square. Its bounding box has the image of the quad's middle as centre and half the
// absolute edge vectors as extent; the box only grows by rounding at the last bit, which no pixel
// centre is close enough to the edge to notice. A quad touching an edge is kept; so is anything
// with a NaN, since no comparison with it holds.
inline bool outside_clip(const math::Mat3& m, const std::array<float, 2>& offset)
{
    const float u = offset[0] + 0.5f;
    const float v = offset[1] + 0.5f;
    const float cx = m[0][0] * u + m[1][0] * v + m[2][0];
    const float cy = m[0][1] * u + m[1][1] * v + m[2][1];
    const float hx = 0.5f * (std::fabs(m[0][0]) + std::fabs(m[1][0]));
    const float hy = 0.5f * (std::fabs(m[0][1]) + std::fabs(m[1][1]));
    return std::fabs(cx) - hx > 1.0f || std::fabs(cy) - hy > 1.0f;
}

inline void RendererState::draw_sprite(const SpriteDrawInfo& sprite)
{
    const math::Mat3& m = sprite.transform;
    // Nothing of it can reach a pixel; the draw order of what remains is unchanged.
    if (cull_unseen_ && outside_clip(m, sprite.transform_offset)) {
        return;
    }
    if (!textured_ || instance_count_ >= max_instances || records_ == nullptr) [[unlikely]] {
        open_textured();
    }
    SpriteInstance& r = records_[instance_count_];
    r.transform_col1 = {m[0][0], m[0][1]};
    r.transform_col2 = {m[1][0], m[1][1]};
    r.transform_col3 = {m[2][0], m[2][1]};
    r.transform_offset = sprite.transform_offset;
    r.tex_coords = sprite.tex_coords;
    r.color = sprite.color;
    r.alpha = sprite.alpha;
    r.shape = PictureFits::whole_quad;
    if (pictures_ != nullptr) {
        pictures_[instance_count_] = {sprite.tex_coords,
                                      sprite.alpha >= 1.0f ? std::fabs(m[0][0] * m[1][1] - m[0][1] * m[1][0]) : 0.0f};
    }
    instance_count_ += 1;
}

// Keeps every submitted batch, for tests and benchmarks.
class RecordingSink final : public InstanceSink {
public:
    struct Batch {
        bool textured;
        float covered;
        std::vector<SpriteInstance> records;
    };

    SpriteInstance* begin_batch() override;
    void submit(std::uint32_t count, bool textured, float covered, const PictureFits* fits) override;

    std::vector<Batch> batches;

private:
    std::vector<SpriteInstance> region_ = std::vector<SpriteInstance>(RendererState::max_instances);
};

}  // namespace ostrel::renderer
