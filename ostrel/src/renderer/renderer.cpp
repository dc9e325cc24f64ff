#include "ostrel/src/renderer/renderer.hpp"

#include <cmath>
#include <cstdio>

#include "ostrel/src/failure.hpp"

namespace ostrel::renderer {

namespace {

// Added once, in create; the errors from the steps it calls are joined on after it. Messages that
// resize passes to failure::fatal go without it.
const std::string init_failed = "Renderer initialization failed: ";

// Fills the new window with `backdrop` (linear) at once, before the sheet is loaded. `encoded`:
// the framebuffer encodes to sRGB itself; otherwise the colour is encoded here.
void show_backdrop(SDL_Window* window, std::array<float, 4> backdrop, bool encoded)
{
    // Applies the sRGB curve to the three colour channels and leaves alpha linear. A channel of
    // 0.5 takes the power branch and becomes about 0.735; 0.002 is under the threshold and becomes
    // 12.92 * 0.002, about 0.026.
    if (!encoded) {
        for (int c = 0; c < 3; ++c) {
            const float v = backdrop[c];
            backdrop[c] = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
        }
    }
    gl::api.ClearColor(backdrop[0], backdrop[1], backdrop[2], backdrop[3]);
    gl::api.Clear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
}

}  // namespace

std::expected<std::unique_ptr<Renderer>, std::string> Renderer::create(sdl::Subsystem video,
                                                                       const WindowRequest& request,
                                                                       math::Vec2 base_size, const std::string& sheet_path,
                                                                       std::span<const std::array<float, 4>> pictures)
{
    std::unique_ptr<Renderer> r(new Renderer());
    r->video_ = std::move(video);
    r->base_size_ = base_size;
    // Kept while the framebuffer is empty: the game area as it is.
    r->letterbox_ = {base_size, math::Vec2(0.0f, 0.0f),
                     {0, 0, static_cast<std::uint16_t>(base_size.x), static_cast<std::uint16_t>(base_size.y)}};

    auto window = create_window(request);
    if (!window) {
        return std::unexpected(init_failed + window.error());
    }
    r->window_ = std::move(window->window);
    r->context_ = std::move(window->context);

    auto driver = load_driver();
    if (!driver) {
        return std::unexpected(init_failed + driver.error());
    }
    r->driver_ = std::move(*driver);
    // Blend in linear light and store sRGB, where the context can.
    if (r->driver_.version_at_least(3, 2) || r->driver_.has_extension("GL_ARB_framebuffer_sRGB")) {
        gl::api.Enable(GL_FRAMEBUFFER_SRGB);
    }
    gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // The high-DPI drawable size, not the window size, is what the pixels are.
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(r->window_.get(), &width, &height);
    r->set_target(width, height);
    show_backdrop(r->window_.get(), request.backdrop, !r->driver_.version.es);

    const std::string report = driver_report(r->driver_);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);

    auto sink = GlSink::create(r->driver_);
    if (!sink) {
        return std::unexpected(init_failed + sink.error());
    }
    r->sink_ = std::move(*sink);
    r->sink_->set_viewport(r->target_);
    if (r->driver_.version.es) {
        auto target = SrgbTarget::create(true);
        if (!target) {
            return std::unexpected(init_failed + target.error());
        }
        r->srgb_target_ = std::move(*target);
        if (auto sized = r->srgb_target_->resize(width, height); !sized) {
            return std::unexpected(init_failed + sized.error());
        }
        r->sink_->set_framebuffer(r->srgb_target_->framebuffer());
    }

    auto image = png::load(sheet_path);
    if (!image) {
        return std::unexpected(init_failed + image.error().text);
    }
    auto sheet = create_sheet(*image);
    if (!sheet) {
        return std::unexpected(init_failed + sheet.error());
    }
    r->sheet_ = std::move(*sheet);
    r->sink_->use_sheet(r->sheet_.texture.get());
    r->fits_ = std::make_unique<PictureFits>(*image, pictures);

    // What cannot reach the screen is not sent to the GPU, and sprites are drawn as far as their
    // pictures cover.
    r->state_.emplace(*r->sink_, true, r->fits_.get());
    r->apply_letterbox(width, height);
    return r;
}

Renderer::~Renderer() = default;

void Renderer::set_target(int width, int height)
{
    target_ = {0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    if (sink_) {
        sink_->set_viewport(target_);
    }
}

// When no letterbox can be computed, the previous one and the sink's scissor both stay as they
// were.
void Renderer::apply_letterbox(int width, int height)
{
    if (auto box = compute_letterbox(width, height, base_size_)) {
        letterbox_ = *box;
        sink_->set_scissor(letterbox_.scissor);
    }
}

void Renderer::resize()
{
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window_.get(), &width, &height);
    if (target_.width != static_cast<std::uint16_t>(width) || target_.height != static_cast<std::uint16_t>(height)) {
        set_target(width, height);
        if (srgb_target_) {
            if (auto sized = srgb_target_->resize(width, height); !sized) failure::fatal(sized.error());
        }
    }
    apply_letterbox(width, height);
}

math::Mat3 Renderer::begin_frame()
{
    // The clear covers the whole framebuffer, bars included.
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, srgb_target_ ? srgb_target_->framebuffer() : 0);
    gl::api.Viewport(0, 0, target_.width, target_.height);
    // A clear ignores the viewport but obeys the scissor and the colour mask, so both are opened
    // up first; state left by earlier draws could otherwise keep parts of the old picture.
    gl::api.Disable(GL_SCISSOR_TEST);
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::api.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl::api.Clear(GL_COLOR_BUFFER_BIT);
    sink_->begin_frame();

    const math::Mat3 view = view_transform(letterbox_);
    // The batch state and the content get the same view: one as its base transform, the other as
    // the return value.
    state_->set_base_transform(view);
    return view;
}

std::optional<FramePixels> Renderer::end_frame(bool capture)
{
    // The order matters: the flush hands the last records to the sink, the sink then draws any
    // flat colour it held back, and only then is the sRGB target complete enough to present.
    state_->flush_buffers();
    sink_->end_frame();
    if (srgb_target_) srgb_target_->present();

    std::optional<FramePixels> pixels;
    // Read before the swap, since the back buffer's contents are undefined after it.
    if (capture) pixels = read_game_area();
    SDL_GL_SwapWindow(window_.get());
    return pixels;
}

FramePixels Renderer::read_game_area() const
{
    // The letterbox at the drawable's resolution, bars left out. The values are the stored sRGB
    // ones: the framebuffer is read as it is shown.
    const PixelRect area = letterbox_.scissor;
    // Four bytes a pixel, so 1280 by 720 takes 3,686,400. Widening to size_t first keeps the
    // product out of int, and the buffer can start uninitialised because ReadPixels fills it.
    FramePixels pixels{area.width, area.height,
                       std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{area.width} * area.height * 4)};
    // Reads the window's framebuffer even when an sRGB target is in use, so present must have run
    // already.
    gl::api.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl::api.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::api.ReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.get());
    return pixels;
}

}  // namespace ostrel::renderer
