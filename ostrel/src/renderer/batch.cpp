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
        .shape = PictureFits::whole_quad,
    };
}

}  // namespace

RendererState::RendererState(InstanceSink& sink, bool cull_unseen, PictureFits* fits)
    : sink_(&sink),
      fits_(fits),
      pictures_(fits != nullptr ? std::make_unique_for_overwrite<Noted[]>(max_instances) : nullptr),
      cull_unseen_(cull_unseen) {}

void RendererState::open_textured() {
    if (!textured_ || instance_count_ >= max_instances) {
        flush_buffers();
    }
    if (records_ == nullptr) {
        records_ = sink_->begin_batch();
    }
    textured_ = true;
}

void RendererState::draw_background_color(const std::array<float, 4>& color) {
    // An opaque colour replaces every pixel (the blending keeps none of what was under it), so the
    // batch not yet sent would be drawn only to be covered: a fade at full white hides a whole scene.
    if (cull_unseen_ && color[3] >= 1.0f) {
        instance_count_ = 0;
    }
    if (textured_ || instance_count_ >= max_instances) {
        flush_buffers();
    }
    if (records_ == nullptr) {
        records_ = sink_->begin_batch();
    }
    records_[instance_count_] = background_record(color);
    instance_count_ += 1;
    textured_ = false;
}

void RendererState::flush_buffers() {
    if (instance_count_ == 0) {
        return;
    }
    // Sprites were queued as whole quads; with fits each gets its picture's shape.
    const bool fitted = fits_ != nullptr && textured_;
    float covered = 0.0f;
    if (fitted) {
        for (std::uint32_t i = 0; i < instance_count_; ++i) {
            const std::uint16_t shape = fits_->shape_of(pictures_[i].tex_coords);
            records_[i].shape = shape;
            covered += pictures_[i].cover * fits_->opaque_share(shape);
        }
    }
    sink_->submit(instance_count_, textured_, covered, fitted ? fits_ : nullptr);
    // The region belongs to the GPU until the sink hands it out again.
    records_ = nullptr;
    instance_count_ = 0;
}

SpriteInstance* RecordingSink::begin_batch() {
    return region_.data();
}

void RecordingSink::submit(std::uint32_t count, bool textured, float covered, const PictureFits*) {
    const auto used = static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, region_.size()));
    batches.push_back(Batch{textured, covered, std::vector<SpriteInstance>(region_.begin(), region_.begin() + used)});
}

}  // namespace ostrel::renderer
