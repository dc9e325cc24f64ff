#include "ostrel/src/renderer/batch.hpp"

#include <algorithm>

namespace ostrel::renderer {

namespace {

// Maps the unit quad onto the whole clip square; the scissor keeps it inside the letterbox.
constexpr SpriteInstance background_record(const std::array<float, 4>& color) {
    return SpriteInstance{
        .transform_col1 = {2.0f, 0.0f},
        .transform_col2 = {0.0f, 2.0f},
        .transform_col3 = {-1.0f, -1.0f},
        .transform_offset = {0.0f, 0.0f},
        .tex_coords = {0.0f, 0.0f, 0.0f, 0.0f},
        .color = {color[0], color[1], color[2]},
        .alpha = color[3],
    };
}

// Whether the quad, corners (0,0)..(1,1) moved by `offset` and mapped by `m`, lies wholly outside
// the clip square. Its bounding box is the corner nearest the origin plus the negative (or
// positive) parts of the two edge vectors. A quad touching an edge is kept; so is anything with
// a NaN, since no comparison with it holds.
bool outside_clip(const Mat3& m, const std::array<float, 2>& offset) {
    const float x = m[0][0] * offset[0] + m[1][0] * offset[1] + m[2][0];
    const float y = m[0][1] * offset[0] + m[1][1] * offset[1] + m[2][1];
    const float ax = m[0][0];
    const float ay = m[0][1];
    const float bx = m[1][0];
    const float by = m[1][1];
    const float min_x = x + std::min(ax, 0.0f) + std::min(bx, 0.0f);
    const float max_x = x + std::max(ax, 0.0f) + std::max(bx, 0.0f);
    const float min_y = y + std::min(ay, 0.0f) + std::min(by, 0.0f);
    const float max_y = y + std::max(ay, 0.0f) + std::max(by, 0.0f);
    return max_x < -1.0f || min_x > 1.0f || max_y < -1.0f || min_y > 1.0f;
}

}  // namespace

void RendererState::draw_sprite(const SpriteDrawInfo& sprite) {
    // Nothing of it can reach a pixel; the draw order of what remains is unchanged.
    if (cull_offscreen && outside_clip(sprite.transform, sprite.transform_offset)) {
        return;
    }
    if (!textured || instance_count >= max_instances) {
        flush_buffers();
    }
    if (records_ == nullptr) {
        records_ = sink_->begin_batch();
    }
    const Mat3& m = sprite.transform;
    records_[instance_count] = SpriteInstance{
        .transform_col1 = {m[0][0], m[0][1]},
        .transform_col2 = {m[1][0], m[1][1]},
        .transform_col3 = {m[2][0], m[2][1]},
        .transform_offset = sprite.transform_offset,
        .tex_coords = sprite.tex_coords,
        .color = sprite.color,
        .alpha = sprite.alpha,
    };
    instance_count += 1;
    textured = true;
}

void RendererState::draw_background_color(const std::array<float, 4>& color) {
    if (textured || instance_count >= max_instances) {
        flush_buffers();
    }
    if (records_ == nullptr) {
        records_ = sink_->begin_batch();
    }
    records_[instance_count] = background_record(color);
    instance_count += 1;
    textured = false;
}

void RendererState::flush_buffers() {
    if (instance_count == 0) {
        return;
    }
    sink_->submit(instance_count, textured);
    // The region belongs to the GPU until the sink hands it out again.
    records_ = nullptr;
    instance_count = 0;
}

SpriteInstance* RecordingSink::begin_batch() {
    return region_.data();
}

void RecordingSink::submit(std::uint32_t count, bool textured) {
    const auto used = std::min<std::size_t>(count, region_.size());
    batches.push_back(Batch{textured, std::vector<SpriteInstance>(region_.begin(), region_.begin() + static_cast<std::ptrdiff_t>(used))});
}

}  // namespace ostrel::renderer
