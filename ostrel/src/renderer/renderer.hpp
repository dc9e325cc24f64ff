#pragma once
// The renderer: window, GL context, sprite pipelines, sprite sheet, the sprite batch and the
// letterboxed frame. One per program, used from the main thread only.

#include <concepts>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/renderer/frame.hpp"
#include "ostrel/src/renderer/pipeline.hpp"
#include "ostrel/src/sdl.hpp"
#include "ostrel/src/renderer/sheet.hpp"
#include "ostrel/src/renderer/srgb_target.hpp"
#include "ostrel/src/renderer/window.hpp"

namespace ostrel::renderer {

// The game area of one frame as the player saw it: 8-bit sRGB RGBA, rows from the bottom.
struct FramePixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::unique_ptr<std::uint8_t[]> rgba;
};

// What a frame shows: anything that draws itself into the batch under the frame's view transform,
// as a scene does.
template <class T>
concept FrameContent = requires(T& content, RendererState& state, const math::Mat3& view) {
    content.draw(state, view);
};

class Renderer {
public:
    // Opens the window, creates the context and everything drawn with it, loads the sprite sheet
    // at `sheet_path`, finds the shapes of its `pictures` (tex_coords as drawn; others are fitted
    // when first drawn) and prints the three driver lines. Every frame letterboxes a game area of
    // `base_size` game units into the window. Errors read "Renderer initialization failed: ...";
    // whatever was made is released first, the context before the window.
    [[nodiscard]] static std::expected<std::unique_ptr<Renderer>, std::string> create(
        sdl::Subsystem video, const WindowRequest& request, math::Vec2 base_size, const std::string& sheet_path,
        std::span<const std::array<float, 4>> pictures = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears, lets `content` draw under the view transform, flushes the batch and swaps. With
    // `capture`, also reads the game area back just before the swap and returns it.
    template <FrameContent Content>
    std::optional<FramePixels> draw(Content& content, bool capture = false)
    {
        content.draw(*state_, begin_frame());
        return end_frame(capture);
    }
    // Follows a window size change: a new target when the drawable size changed, then a new
    // letterbox.
    void resize();

    [[nodiscard]] SDL_Window* window() const { return window_.get(); }
    [[nodiscard]] const DriverInfo& driver() const { return driver_; }
    [[nodiscard]] const Letterbox& letterbox() const { return letterbox_; }
    // The main colour target: the default framebuffer at the drawable size.
    [[nodiscard]] PixelRect target() const { return target_; }
    [[nodiscard]] RendererState& state() { return *state_; }
    // The shapes found in the sheet's rectangles so far: the named pictures' from the start.
    [[nodiscard]] const PictureFits& fits() const { return *fits_; }
    // Draw calls submitted since creation.
    [[nodiscard]] std::uint64_t draw_count() const { return sink_->draw_count(); }
    // Batches drawn after marking their opaque parts, since creation.
    [[nodiscard]] std::uint64_t hiding_count() const { return sink_->hiding_count(); }

private:
    Renderer() = default;
    // A frame's start: the clear and the view transform, which is returned; and its end: the flush,
    // the read-back if asked for, and the swap.
    [[nodiscard]] math::Mat3 begin_frame();
    std::optional<FramePixels> end_frame(bool capture);
    void set_target(int width, int height);
    void apply_letterbox(int width, int height);
    [[nodiscard]] FramePixels read_game_area() const;

    // Released in reverse: GL objects while the context lives, then context, window, video.
    sdl::Subsystem video_;
    sdl::Window window_;
    sdl::GlContext context_;
    DriverInfo driver_;
    std::unique_ptr<GlSink> sink_;
    std::optional<SrgbTarget> srgb_target_;  // only where the window cannot store sRGB
    Sheet sheet_;
    std::unique_ptr<PictureFits> fits_;
    std::optional<RendererState> state_;
    math::Vec2 base_size_;
    Letterbox letterbox_;
    PixelRect target_;
};

}  // namespace ostrel::renderer
