// Stars as the player sees them: the shipped star picture drawn by the real renderer at the few
// pixels most stars have on screen. A star that moves by fractions of a pixel (they orbit) must
// keep its brightness, or the sky twinkles at random.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "ostrel/src/entity.hpp"
#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/renderer.hpp"
#include "ostrel/src/scene.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/entities/sky.hpp"
#include "tests/ostrel/renderer/gl_fixture.hpp"

namespace {

using namespace ostrel;

// The light a frame holds around (cx, cy): the sum of linear luminance over a square.
double light_around(const renderer::FramePixels& frame, int cx, int cy, int reach)
{
    static const auto linear = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[std::size_t(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    double sum = 0.0;
    for (int y = cy - reach; y <= cy + reach; ++y) {
        for (int x = cx - reach; x <= cx + reach; ++x) {
            // Captured rows run from the bottom; the game's y runs down.
            const std::uint8_t* p =
                frame.rgba.get() + (std::size_t(frame.height - 1 - std::size_t(y)) * frame.width + std::size_t(x)) * 4;
            sum += 0.2126 * linear[p[0]] + 0.7152 * linear[p[1]] + 0.0722 * linear[p[2]];
        }
    }
    return sum;
}

TEST(StarPicture, SmallStarsKeepTheirBrightnessAsTheyMoveByFractionsOfAPixel)
{
    test::use_offscreen_video();
    auto core = sdl::Core::init();
    ASSERT_TRUE(core.has_value()) << core.error();
    auto video = sdl::Subsystem::init(*core, SDL_INIT_VIDEO);
    ASSERT_TRUE(video.has_value()) << video.error();
    renderer::WindowRequest request;
    request.title = "stars";
    request.width = quillow::draw::screen_width;
    request.height = quillow::draw::screen_height;
    auto created = renderer::Renderer::create(std::move(*video), request,
                                              renderer::Vec2(quillow::draw::screen_width, quillow::draw::screen_height),
                                              quillow::sheet::file);  // the shipped sheet
    ASSERT_TRUE(created.has_value()) << created.error();
    renderer::Renderer& r = **created;

    constexpr int steps = 8;  // positions per pixel along each axis
    for (const float size : {2.0f, 3.0f, 4.0f}) {
        // One star per sub-pixel position, each in its own cell of the screen.
        scene::Scene scene;
        for (int i = 0; i < steps * steps; ++i) {
            auto star = std::make_unique<quillow::entities::sky::StarThinker>();
            star->size = {size, size};
            // Full brightness, held there by the twinkle the think step applies.
            star->phase = std::numbers::pi / 2.0;
            star->phase_speed = 0.0f;
            entity::Entity entity;
            entity.x = 40.0 + 40.0 * (i % steps) + double(i % steps) / steps;
            entity.y = 40.0 + 40.0 * (i / steps) + double(i / steps) / steps;
            entity.add_thinker(std::move(star));
            scene.add_entity(std::move(entity));
        }
        gameloop::LoopContext context;
        scene.think(context);  // the stars join the scene
        const auto frame = r.draw(scene, true);
        ASSERT_TRUE(frame.has_value());
        double dimmest = 1e9;
        double brightest = 0.0;
        for (int i = 0; i < steps * steps; ++i) {
            const double light = light_around(*frame, 40 + 40 * (i % steps), 40 + 40 * (i / steps), 8);
            dimmest = std::min(dimmest, light);
            brightest = std::max(brightest, light);
        }
        std::printf("star %.0f px: light %.3f to %.3f, ratio %.2f\n", size, dimmest, brightest, brightest / dimmest);
        ASSERT_GT(dimmest, 0.0) << "a " << size << " px star vanished";
        EXPECT_LE(brightest / dimmest, 1.5) << "a " << size << " px star changes its brightness with its position";
    }
}

}  // namespace
