// Small pictures as the player sees them, drawn from the shipped sheet by the real renderer. Stars
// at the few pixels most of them have on screen: one that moves by fractions of a pixel (they
// orbit) must keep its brightness, or the sky twinkles at random. The intro's pale heads at 10-30
// px: they must read as pale flowers, not as grey-ringed buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ostrel/src/entity.hpp"
#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/renderer.hpp"
#include "ostrel/src/scene.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/entities/quillow.hpp"
#include "quillow/src/entities/sky.hpp"
#include "tests/ostrel/renderer/gl_fixture.hpp"

namespace {

using namespace ostrel;

// The captured pixel at (x, y), y running down as in the game.
const std::uint8_t* pixel(const renderer::FramePixels& frame, int x, int y)
{
    return frame.rgba.get() + (std::size_t(frame.height - 1 - std::size_t(y)) * frame.width + std::size_t(x)) * 4;
}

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
            const std::uint8_t* p = pixel(frame, x, y);
            sum += 0.2126 * linear[p[0]] + 0.7152 * linear[p[1]] + 0.0722 * linear[p[2]];
        }
    }
    return sum;
}

// A renderer of the game's size over the shipped sheet, shared by the tests.
class SmallPictures : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::use_offscreen_video();
        auto core = sdl::Core::init();
        ASSERT_TRUE(core.has_value()) << core.error();
        auto video = sdl::Subsystem::init(*core, SDL_INIT_VIDEO);
        ASSERT_TRUE(video.has_value()) << video.error();
        renderer::WindowRequest request;
        request.title = "small pictures";
        request.width = quillow::draw::screen_width;
        request.height = quillow::draw::screen_height;
        auto created = renderer::Renderer::create(
            std::move(*video), request, math::Vec2(quillow::draw::screen_width, quillow::draw::screen_height),
            quillow::sheet::file, quillow::sheet::pictures);  // the shipped sheet
        ASSERT_TRUE(created.has_value()) << created.error();
        renderer_ = std::move(*created);
        core_ = *core;
    }
    static void TearDownTestSuite()
    {
        renderer_.reset();
        core_.reset();
    }

    static inline std::shared_ptr<sdl::Core> core_;
    static inline std::unique_ptr<renderer::Renderer> renderer_;
};

TEST_F(SmallPictures, StarsKeepTheirBrightnessAsTheyMoveByFractionsOfAPixel)
{
    ASSERT_TRUE(renderer_);
    renderer::Renderer& r = *renderer_;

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

// The intro's drifting heads whose centre is white (a brightness of 1.2 or more lifts it past
// white; their petals are tinted (0.7, 0.7, 0.8) times it), drawn 10 to 30 px across over the
// intro's pale field with 8 and with 15 petals: just outside the disc, where the petals start,
// no pixel is grey, and the petals still show against the field.
TEST_F(SmallPictures, PaleHeadsReadAsPaleFlowers)
{
    ASSERT_TRUE(renderer_);
    constexpr std::array<float, 3> field{0.895f, 0.92f, 0.96f};  // the intro's background
    struct Head {
        float size, brightness;
        std::int16_t petals;
        float x, y;
    };
    std::vector<Head> heads;
    float x = 40.0f, y = 40.0f;
    for (const float size : {10.0f, 14.0f, 20.0f, 30.0f})
        for (const float brightness : {1.2f, 1.5f})
            for (const std::int16_t petals : {std::int16_t{8}, std::int16_t{15}}) {
                heads.push_back({size, brightness, petals, x + 0.3f, y + 0.6f});
                x += 80.0f;
                if (x > 1200.0f) x = 40.0f, y += 80.0f;
            }
    auto scene = test::drawing_scene([&](renderer::RendererState& state, math::Mat3& transform) {
        state.draw_background_color({field[0], field[1], field[2], 1.0f});
        for (const Head& h : heads) {
            quillow::entities::quillow::Quillow head;
            head.scale = {h.size, h.size};
            head.center_color = {0.9f * h.brightness, 0.9f * h.brightness, 0.95f * h.brightness};
            head.petal_color = {0.7f * h.brightness, 0.7f * h.brightness, 0.8f * h.brightness};
            head.petal_count = h.petals;
            head.rotation = 0.3;
            head.draw_head(state, math::translate(transform, math::Vec2(h.x, h.y)));
        }
    });
    const auto frame = renderer_->draw(*scene, true);
    ASSERT_TRUE(frame.has_value());
    const std::uint8_t* background = pixel(*frame, 2, 2);
    for (const Head& h : heads) {
        SCOPED_TRACE(std::to_string(int(h.size)) + " px, brightness " + std::to_string(h.brightness) + ", " +
                     std::to_string(h.petals) + " petals");
        // Pixels by their centre's distance from the head's centre, in head sizes.
        double darkest = 255.0, off = 0.0;
        int petal_pixels = 0;
        const int reach = int(h.size) + 2;
        for (int py = int(h.y) - reach; py <= int(h.y) + reach; ++py)
            for (int px = int(h.x) - reach; px <= int(h.x) + reach; ++px) {
                const float d = std::hypot(float(px) + 0.5f - h.x, float(py) + 0.5f - h.y) / h.size;
                const std::uint8_t* p = pixel(*frame, px, py);
                if (d >= 0.52f && d <= 0.62f) darkest = std::min(darkest, (p[0] + p[1] + p[2]) / 3.0);
                if (d >= 0.55f && d <= 0.95f) {
                    int most = 0;
                    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(p[c] - background[c]));
                    off += most;
                    ++petal_pixels;
                }
            }
        off /= petal_pixels;
        std::printf("%2.0f px, brightness %.1f, %2d petals: darkest just outside the disc %.0f, petals %.1f levels "
                    "off the field\n",
                    h.size, h.brightness, h.petals, darkest, off);
        EXPECT_GE(darkest, 228.0) << "a grey ring around the disc";
        EXPECT_GE(off, 4.0) << "the petals vanish into the field";
    }
}

}  // namespace
