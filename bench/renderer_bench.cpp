// Sprite batching throughput: records written per second into the batch alone, and through the
// real GL path (upload, copy, instanced draw, fence) on SDL's offscreen driver. And what a
// screenshot (F12) adds to the frame it is taken in: the read-back of the game area.
// Run from the repository root: build/<dir>/bench/renderer_bench

#include <benchmark/benchmark.h>
#include <SDL.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <memory>

#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/png.hpp"
#include "ostrel/src/renderer/fit.hpp"
#include "ostrel/src/renderer/gl.hpp"
#include "ostrel/src/renderer/renderer.hpp"
#include "ostrel/src/scene.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/draw.hpp"

namespace {

using namespace ostrel::renderer;
using namespace ostrel::math;

SpriteDrawInfo sprite(const Mat3& view, int i)
{
    SpriteDrawInfo s;
    s.transform = scale(translate(view, {float(i % 1280), float(i % 720)}), {16.0f, 16.0f});
    s.tex_coords = {0.0f, 0.0f, 0.1f, 0.1f};
    s.alpha = 0.5f;
    return s;
}

// A sink that keeps nothing: what the batch itself costs per sprite.
class NullSink final : public InstanceSink {
public:
    SpriteInstance* begin_batch() override { return region_.get(); }
    void submit(std::uint32_t count, bool, float, const PictureFits*) override { benchmark::DoNotOptimize(region_[count - 1]); }

private:
    std::unique_ptr<SpriteInstance[]> region_ = std::make_unique<SpriteInstance[]>(RendererState::max_instances);
};

void BM_BatchOnly(benchmark::State& state)
{
    NullSink sink;
    RendererState batch(sink);
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) batch.draw_sprite(sprite(batch.base_transform(), i));
        batch.flush_buffers();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BatchOnly)->Arg(1000)->Arg(65535);

// What the first frame to draw a picture pays for finding its shapes at every fitted level: the
// covered octagon and the opaque box. The largest pictures on the sheet (0 head, 1 title,
// 2 backdrop, 3 stem), each found afresh.
void BM_FitFirstDraw(benchmark::State& state)
{
    auto image = ostrel::png::load(quillow::sheet::file);
    if (!image) {
        state.SkipWithError(image.error().text.c_str());
        return;
    }
    const std::array<float, 4> pictures[] = {quillow::sheet::head, quillow::sheet::title, quillow::sheet::backdrop,
                                             quillow::sheet::stem};
    const auto& picture = pictures[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        state.PauseTiming();
        PictureFits fits(*image);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fits.shape_of(picture));
    }
}
BENCHMARK(BM_FitFirstDraw)->ArgName("picture")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// What the sheet's load pays for the fits: keeping the shipped sheet's alpha (named:0), and that
// with the shapes of every picture the game names found at once (named:1), which their first
// draws then no longer pay.
void BM_FitAtLoad(benchmark::State& state)
{
    auto image = ostrel::png::load(quillow::sheet::file);
    if (!image) {
        state.SkipWithError(image.error().text.c_str());
        return;
    }
    const bool named = state.range(0) != 0;
    for (auto _ : state) {
        PictureFits fits(*image, named ? std::span<const std::array<float, 4>>(quillow::sheet::pictures)
                                       : std::span<const std::array<float, 4>>());
        benchmark::DoNotOptimize(fits.shapes().data());
    }
}
BENCHMARK(BM_FitAtLoad)->ArgName("named")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

struct GlContext {
    std::shared_ptr<ostrel::sdl::Core> core;
    std::unique_ptr<Renderer> renderer;
};

GlContext& gl_context()
{
    static GlContext context = [] {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GlContext c;
        c.core = *ostrel::sdl::Core::init();
        auto video = ostrel::sdl::Subsystem::init(c.core, SDL_INIT_VIDEO);
        auto created = Renderer::create(std::move(*video), WindowRequest{.title = "bench", .width = 1280, .height = 720},
                                        Vec2(quillow::draw::screen_width, quillow::draw::screen_height), quillow::sheet::file, quillow::sheet::pictures);
        if (!created) {
            std::fprintf(stderr, "%s\n", created.error().c_str());
            std::exit(1);
        }
        c.renderer = std::move(*created);
        return c;
    }();
    return context;
}

// Waits until the GPU has done the frame's work. The engine itself never waits so, so the entry
// point is looked up here rather than in its table.
void finish()
{
    static const auto gl_finish = reinterpret_cast<PFNGLFINISHPROC>(SDL_GL_GetProcAddress("glFinish"));
    gl_finish();
}

void BM_DrawSpritesGl(benchmark::State& state)
{
    Renderer& r = *gl_context().renderer;
    RendererState& batch = r.state();
    batch.set_base_transform(view_transform(r.letterbox()));
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) batch.draw_sprite(sprite(batch.base_transform(), i));
        batch.flush_buffers();
        finish();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DrawSpritesGl)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A scene of `count` sprites for whole frames.
class SpritesThinker final : public ostrel::scene::SceneThinker {
public:
    explicit SpritesThinker(int count) : count_(count) {}
    void think(ostrel::scene::Scene&, ostrel::gameloop::LoopContext&) override {}
    void draw(ostrel::scene::Scene&, RendererState& state, Mat3& transform) override
    {
        for (int i = 0; i < count_; ++i) state.draw_sprite(sprite(transform, i));
    }

private:
    int count_;
};

// A whole frame through Renderer::draw (clear, scene, flush, swap) until its pixels are done, with
// and without the screenshot read-back before the swap.
void BM_Frame(benchmark::State& state)
{
    Renderer& r = *gl_context().renderer;
    ostrel::scene::Scene scene;
    scene.add_thinker(std::make_unique<SpritesThinker>(1000));
    const bool capture = state.range(0) != 0;
    for (auto _ : state) {
        auto pixels = r.draw(scene, capture);
        benchmark::DoNotOptimize(pixels);
        finish();
    }
}
BENCHMARK(BM_Frame)->ArgName("capture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read-back alone, of a finished 1280 x 720 frame: what F12 may cost the frame at most.
void BM_ReadBack(benchmark::State& state)
{
    Renderer& r = *gl_context().renderer;
    ostrel::scene::Scene scene;
    scene.add_thinker(std::make_unique<SpritesThinker>(1000));
    const PixelRect area = r.letterbox().scissor;
    for (auto _ : state) {
        state.PauseTiming();
        r.draw(scene);
        finish();
        state.ResumeTiming();
        auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{area.width} * area.height * 4);
        gl::api.ReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
        benchmark::DoNotOptimize(pixels);
    }
}
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
