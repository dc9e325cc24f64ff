// Sprite batching throughput: records written per second into the batch alone, and through the
// real GL path (upload, copy, instanced draw, fence) on SDL's offscreen driver.
// Run from the repository root: build/<dir>/bench/renderer_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>

#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/renderer/gl.hpp"
#include "ostrel/src/renderer/renderer.hpp"

namespace {

using namespace ostrel::renderer;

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
    void submit(std::uint32_t count, bool) override { benchmark::DoNotOptimize(region_[count - 1]); }

private:
    std::unique_ptr<SpriteInstance[]> region_ = std::make_unique<SpriteInstance[]>(RendererState::max_instances);
};

void BM_BatchOnly(benchmark::State& state)
{
    NullSink sink;
    RendererState batch(sink);
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) batch.draw_sprite(sprite(batch.base_transform, i));
        batch.flush_buffers();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BatchOnly)->Arg(1000)->Arg(65535);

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
        auto created = Renderer::create(std::move(*video), WindowRequest{.title = "bench"});
        if (!created) {
            std::fprintf(stderr, "%s\n", created.error().c_str());
            std::exit(1);
        }
        c.renderer = std::move(*created);
        return c;
    }();
    return context;
}

void BM_DrawSpritesGl(benchmark::State& state)
{
    Renderer& r = *gl_context().renderer;
    RendererState& batch = r.state();
    batch.base_transform = view_transform(r.letterbox());
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) batch.draw_sprite(sprite(batch.base_transform, i));
        batch.flush_buffers();
        gl::api.Finish();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DrawSpritesGl)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
