/*
 * Lets a test hand over a drawing callback and check the pixels it leaves. The callback is wrapped
 * in a thinker, the thinker in a scene, and the test passes that scene to a renderer made by the
 * fixture before reading pixels back. The SDL core is set up once per suite and shared, while
 * renderers and the scratch directory belong to a single test.
 */
#pragma once
// A real renderer on SDL's offscreen driver (EGL, no display needed), with a scene whose drawing
// is given per test and a way to read pixels back.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <expected>
#include <string>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "ostrel/src/renderer/gl.hpp"
#include "ostrel/src/renderer/renderer.hpp"
#include "ostrel/src/scene.hpp"
#include "tests/ostrel/renderer/png_fixture.hpp"

namespace ostrel::test {

using Rgba = std::array<int, 4>;
using DrawFn = std::function<void(renderer::RendererState&, math::Mat3&)>;

// Holds no state but the callback, which gets the transform by reference and so may change it for
// whatever uses it next.
class DrawThinker final : public scene::SceneThinker {
public:
    explicit DrawThinker(DrawFn draw) : draw_(std::move(draw)) {}
    void think(scene::Scene&, gameloop::LoopContext&) override {}
    void draw(scene::Scene&, renderer::RendererState& state, math::Mat3& transform) override
    {
        draw_(state, transform);
    }

private:
    DrawFn draw_;
};

inline std::unique_ptr<scene::Scene> drawing_scene(DrawFn draw)
{
    auto scene = std::make_unique<scene::Scene>();
    scene->add_thinker(std::make_unique<DrawThinker>(std::move(draw)));
    return scene;
}

// Must run before SDL's video starts, since the driver is chosen then; the final 1 replaces a
// driver already set in the environment.
inline void use_offscreen_video()
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

class GlTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        use_offscreen_video();
        auto core = sdl::Core::init();
        ASSERT_TRUE(core.has_value()) << core.error();
        core_ = *core;
    }
    static void TearDownTestSuite() { core_.reset(); }

    // A renderer over a white 2 x 2 sheet, in a scratch working directory.
    std::unique_ptr<renderer::Renderer> make_renderer(std::uint32_t width = 1280, std::uint32_t height = 720)
    {
        scratch_.write_sheet(solid_png(2, 2, {255, 255, 255, 255}));
        auto result = try_renderer(width, height);
        if (!result) {
            // ASSERT_ macros return void and cannot be used here, so the failure is recorded and
            // the caller must check for null.
            ADD_FAILURE() << result.error();
            return nullptr;
        }
        return std::move(*result);
    }

    // Writes no sheet and records no failure, so a test can prepare its own sheet, or none, and
    // inspect the error.
    std::expected<std::unique_ptr<renderer::Renderer>, std::string> try_renderer(
        std::uint32_t width = 1280, std::uint32_t height = 720, std::span<const std::array<float, 4>> pictures = {})
    {
        auto video = sdl::Subsystem::init(core_, SDL_INIT_VIDEO);
        if (!video) return std::unexpected(video.error());
        renderer::WindowRequest request;
        request.title = "ostrel test";
        request.width = width;
        request.height = height;
        // The scene's extent stays 1280 x 720 whatever the window's size.
        return renderer::Renderer::create(std::move(*video), request, math::Vec2(1280.0f, 720.0f), sheet_file, pictures);
    }

    // One pixel of the frame just drawn, origin bottom-left.
    static Rgba pixel(int x, int y)
    {
        // Rows count up from the bottom: in a 720-pixel-high window the top row is y = 719.
        std::array<std::uint8_t, 4> p{};
        renderer::gl::api.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return {p[0], p[1], p[2], p[3]};
    }

    ScratchDir scratch_;
    static inline std::shared_ptr<sdl::Core> core_;
};

// An RGB pixel within one step per channel of (r, g, b).
inline testing::AssertionResult rgb_near(const Rgba& p, int r, int g, int b)
{
    // Alpha is not compared.
    if (std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "pixel is (" << p[0] << ", " << p[1] << ", " << p[2] << "), expected ("
                                       << r << ", " << g << ", " << b << ") +-1";
}

}  // namespace ostrel::test
