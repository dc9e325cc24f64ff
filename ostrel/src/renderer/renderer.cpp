#include "ostrel/src/renderer/renderer.hpp"

#include <cstdio>

#include "ostrel/src/failure.hpp"
#include "ostrel/src/scene.hpp"

namespace ostrel::renderer {

namespace {

const std::string init_failed = "Renderer initialization failed: ";

int sample_count()
{
    int samples = 0;
    if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples) != 0) {
        failure::fatal("couldn't get attribute SDL_GL_MULTISAMPLESAMPLES: " + sdl::error());
    }
    return samples;
}

}  // namespace

std::expected<std::unique_ptr<Renderer>, std::string> Renderer::create(sdl::Subsystem video,
                                                                       const WindowRequest& request)
{
    std::unique_ptr<Renderer> r(new Renderer());
    r->video_ = std::move(video);

    auto window = create_window(request);
    if (!window) {
        return std::unexpected(init_failed + window.error());
    }
    r->window_ = std::move(window->window);
    r->context_ = std::move(window->context);

    r->driver_ = load_driver();
    // Blend in linear light and store sRGB, where the context can.
    if (r->driver_.version_at_least(3, 2) || r->driver_.has_extension("GL_ARB_framebuffer_sRGB")) {
        gl::api.Enable(GL_FRAMEBUFFER_SRGB);
    }
    gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // The high-DPI drawable size, not the window size, is what the pixels are.
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(r->window_.get(), &width, &height);
    r->set_targets(width, height, sample_count());

    const std::string report = driver_report(r->driver_);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);

    auto sink = GlSink::create(r->driver_);
    if (!sink) {
        return std::unexpected(init_failed + sink.error());
    }
    r->sink_ = std::move(*sink);
    r->sink_->viewport = r->target_;

    auto image = png::load(sheet_path);
    if (!image) {
        return std::unexpected(init_failed + image.error().text);
    }
    r->sheet_ = create_sheet(*image, r->driver_);
    r->sink_->texture = r->sheet_.texture.get();
    r->sink_->sampler = r->sheet_.sampler.get();

    r->state_.emplace(*r->sink_);
    // What cannot reach the screen is not sent to the GPU.
    r->state_->cull_offscreen = true;
    r->apply_letterbox(width, height);
    return r;
}

Renderer::~Renderer() = default;

void Renderer::set_targets(int width, int height, int samples)
{
    target_ = {0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    samples_ = samples;
    if (sink_) {
        sink_->viewport = target_;
    }
}

void Renderer::apply_letterbox(int width, int height)
{
    if (auto box = compute_letterbox(width, height)) {
        letterbox_ = *box;
        sink_->scissor = letterbox_.scissor;
    }
}

void Renderer::resize()
{
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window_.get(), &width, &height);
    const int samples = sample_count();
    if (target_.width != static_cast<std::uint16_t>(width) || target_.height != static_cast<std::uint16_t>(height) ||
        samples != samples_) {
        set_targets(width, height, samples);
    }
    apply_letterbox(width, height);
}

std::optional<FramePixels> Renderer::draw(scene::Scene& scene, bool capture)
{
    // The clear covers the whole framebuffer, bars included.
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::api.Viewport(0, 0, target_.width, target_.height);
    gl::api.Disable(GL_SCISSOR_TEST);
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::api.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl::api.Clear(GL_COLOR_BUFFER_BIT);

    const Mat3 view = view_transform(letterbox_);
    state_->base_transform = view;
    scene.draw(*state_, view);
    state_->flush_buffers();

    std::optional<FramePixels> pixels;
    if (capture) pixels = read_game_area();
    SDL_GL_SwapWindow(window_.get());
    return pixels;
}

FramePixels Renderer::read_game_area() const
{
    // The letterbox at the drawable's resolution, bars left out. The values are the stored sRGB
    // ones: the framebuffer is read as it is shown.
    const PixelRect area = letterbox_.scissor;
    FramePixels pixels{area.width, area.height,
                       std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{area.width} * area.height * 4)};
    gl::api.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl::api.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::api.ReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.get());
    return pixels;
}

}  // namespace ostrel::renderer
