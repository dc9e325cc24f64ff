// The renderer on a real GL context: colour encoding, draw order, batching, letterbox, sheet.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ostrel/renderer/gl_fixture.hpp"

namespace ostrel::test {
namespace {

using math::Mat3;
using renderer::RendererState;
using renderer::SpriteDrawInfo;

// A white sprite covering the game rectangle (x, y, w, h), tinted `color`.
[[maybe_unused]] SpriteDrawInfo rect_sprite(const Mat3& view, float x, float y, float w, float h, std::array<float, 3> color,
                           float alpha = 1.0f)
{
    SpriteDrawInfo s;
    s.transform = math::scale(math::translate(view, {x, y}), {w, h});
    s.transform_offset = {0.0f, 0.0f};
    s.tex_coords = {0.25f, 0.25f, 0.5f, 0.5f};
    s.color = color;
    s.alpha = alpha;
    return s;
}

TEST_F(GlTest, LinearHalfGreyIsStoredSrgbEncoded)
{
    auto r = make_renderer();
    ASSERT_TRUE(r);
    auto scene = drawing_scene([](RendererState& state, Mat3&) { state.draw_background_color({0.5f, 0.5f, 0.5f, 1.0f}); });
    r->draw(*scene);
    EXPECT_TRUE(rgb_near(pixel(640, 360), 187, 187, 187));
}

}  // namespace
}  // namespace ostrel::test

namespace ostrel::test {
namespace {

struct LetterboxCase {
    int width, height;
    renderer::PixelRect scissor;
};

// The offscreen driver's surface keeps the size the window was created with, so each case opens
// its window at that size; a resize away and back must then restore exactly the same letterbox.
TEST_F(GlTest, LetterboxFollowsTheWindowWithBlackBars)
{
    const LetterboxCase cases[] = {
        {1280, 720, {0, 0, 1280, 720}},  {1000, 1000, {0, 219, 1000, 562}}, {2560, 1080, {320, 0, 1920, 1080}},
        {800, 600, {0, 75, 800, 450}},   {1281, 720, {0, 0, 1280, 720}},
    };
    auto scene = drawing_scene([](RendererState& state, Mat3&) { state.draw_background_color({1, 1, 1, 1}); });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto r = make_renderer(static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->letterbox().scissor, c.scissor);
        SDL_SetWindowSize(r->window(), 1920, 1080);
        r->resize();
        EXPECT_EQ(r->letterbox().scissor, (renderer::PixelRect{0, 0, 1920, 1080}));
        SDL_SetWindowSize(r->window(), c.width, c.height);
        r->resize();
        EXPECT_EQ(r->letterbox().scissor, c.scissor);
        EXPECT_EQ(r->target(), (renderer::PixelRect{0, 0, static_cast<std::uint16_t>(c.width),
                                                      static_cast<std::uint16_t>(c.height)}));
        r->draw(*scene);
        const auto& s = c.scissor;
        const int left = s.x, right = s.x + s.width - 1, bottom = s.y, top = s.y + s.height - 1;
        EXPECT_TRUE(rgb_near(pixel(left, bottom), 255, 255, 255));
        EXPECT_TRUE(rgb_near(pixel(right, top), 255, 255, 255));
        if (left > 0) {
            EXPECT_TRUE(rgb_near(pixel(left - 1, bottom), 0, 0, 0));
        }
        if (right < c.width - 1) {
            EXPECT_TRUE(rgb_near(pixel(right + 1, top), 0, 0, 0));
        }
        if (bottom > 0) {
            EXPECT_TRUE(rgb_near(pixel(left, bottom - 1), 0, 0, 0));
        }
        if (top < c.height - 1) {
            EXPECT_TRUE(rgb_near(pixel(right, top + 1), 0, 0, 0));
        }
    }
}

}  // namespace
}  // namespace ostrel::test

namespace ostrel::test {
namespace {

// Background, sprite, overlay: three pipeline switches, three draws, painted in call order.
TEST_F(GlTest, CallsPaintInOrderAcrossPipelineSwitches)
{
    auto r = make_renderer();
    ASSERT_TRUE(r);
    auto scene = drawing_scene([](RendererState& state, Mat3& view) {
        state.draw_background_color({1, 0, 0, 1});
        state.draw_sprite(rect_sprite(view, 0, 0, 640, 720, {0, 1, 0}));
        state.draw_background_color({0, 0, 1, 0.5f});
    });
    const auto before = r->draw_count();
    r->draw(*scene);
    EXPECT_EQ(r->draw_count() - before, 3u);
    EXPECT_TRUE(rgb_near(pixel(320, 360), 0, 187, 187));   // green under the half-blue overlay
    EXPECT_TRUE(rgb_near(pixel(960, 360), 187, 0, 187));   // red under it
}

TEST_F(GlTest, FullBatchIsOneDrawAndEmptyFrameOnlyClears)
{
    auto r = make_renderer();
    ASSERT_TRUE(r);
    std::uint32_t sprites = RendererState::max_instances;
    auto scene = drawing_scene([&](RendererState& state, Mat3& view) {
        for (std::uint32_t i = 0; i < sprites; ++i) state.draw_sprite(rect_sprite(view, 0, 0, 1, 1, {1, 1, 1}));
    });
    auto before = r->draw_count();
    r->draw(*scene);
    EXPECT_EQ(r->draw_count() - before, 1u);

    sprites += 1;
    before = r->draw_count();
    r->draw(*scene);
    EXPECT_EQ(r->draw_count() - before, 2u);

    auto empty = drawing_scene([](RendererState&, Mat3&) {});
    auto white = drawing_scene([](RendererState& state, Mat3&) { state.draw_background_color({1, 1, 1, 1}); });
    r->draw(*white);
    before = r->draw_count();
    r->draw(*empty);
    EXPECT_EQ(r->draw_count(), before);
    EXPECT_TRUE(rgb_near(pixel(640, 360), 0, 0, 0));
}

// In a square window the base area is the middle band; what lies above it is cut at the bar.
TEST_F(GlTest, SpriteOutsideTheBaseAreaIsCutAtTheBar)
{
    auto r = make_renderer(1000, 1000);
    ASSERT_TRUE(r);
    auto scene = drawing_scene([](RendererState& state, Mat3& view) {
        state.draw_sprite(rect_sprite(view, 600, -100, 100, 200, {1, 1, 1}));
    });
    r->draw(*scene);
    // Game x 650 is window x 508; game y 0 is window row 780 from the bottom.
    EXPECT_TRUE(rgb_near(pixel(508, 779), 255, 255, 255));
    EXPECT_TRUE(rgb_near(pixel(508, 781), 0, 0, 0));
    EXPECT_TRUE(rgb_near(pixel(508, 820), 0, 0, 0));
}

// A screenshot is the letterboxed game area at the drawable's size, bars left out, in the sRGB
// values the player sees, rows from the bottom; a frame without one returns nothing.
TEST_F(GlTest, CaptureIsTheGameAreaAsShown)
{
    auto r = make_renderer(1000, 1000);
    ASSERT_TRUE(r);
    auto scene = drawing_scene([](RendererState& state, Mat3& view) {
        state.draw_background_color({0.5f, 0.5f, 0.5f, 1.0f});
        state.draw_sprite(rect_sprite(view, 0, 0, 128, 72, {1, 0, 0}));
    });
    EXPECT_FALSE(r->draw(*scene));
    const auto pixels = r->draw(*scene, true);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->width, 1000u);
    ASSERT_EQ(pixels->height, 562u);
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = pixels->rgba.get() + (std::size_t{y} * pixels->width + x) * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    // Grey on every edge, so no bar row or column was read; red in the game's top-left corner.
    for (const auto& [x, y] : {std::pair{0u, 0u}, {999u, 0u}, {500u, 0u}, {999u, 561u}, {500u, 561u}, {0u, 300u}}) {
        EXPECT_TRUE(rgb_near(at(x, y), 187, 187, 187)) << x << ", " << y;
    }
    EXPECT_TRUE(rgb_near(at(5, 560), 255, 0, 0));
    EXPECT_TRUE(rgb_near(at(90, 520), 255, 0, 0));
}

// The sheet is sampled as sRGB: a 188 texel (linear ~0.5) drawn unchanged comes back as 188.
TEST_F(GlTest, SheetTexelsRoundTripThroughLinearLight)
{
    scratch_.write_sheet(solid_png(4, 4, {188, 100, 30, 255}));
    auto r = try_renderer();
    ASSERT_TRUE(r.has_value()) << r.error();
    auto scene = drawing_scene([](RendererState& state, Mat3& view) {
        state.draw_sprite(rect_sprite(view, 0, 0, 1280, 720, {1, 1, 1}));
    });
    (*r)->draw(*scene);
    EXPECT_TRUE(rgb_near(pixel(640, 360), 188, 100, 30));
}

// The pictures a program names are fitted as the sheet loads. Past the table's room a picture is
// said once and drawn as its whole square, not with another picture's shape.
TEST_F(GlTest, NamedPicturesAreFittedAtLoadAndOnesPastTheTableAreDrawnWhole)
{
    // 64 x 64 texels: the left half opaque white, the right half transparent.
    Bytes rgba(64 * 64 * 4, 0);
    for (std::size_t y = 0; y < 64; ++y) {
        for (std::size_t x = 0; x < 32; ++x) std::fill_n(rgba.begin() + std::ptrdiff_t((y * 64 + x) * 4), 4, 255);
    }
    scratch_.write_sheet(encode_png(64, 64, rgba));
    // Empty cells of the right half fill the table; the left half comes one too late.
    std::vector<std::array<float, 4>> named;
    for (int i = 0; named.size() + 1 < renderer::PictureFits::max_shapes; ++i) {
        named.push_back({0.5f + 0.0004f * float(i % 1000), 0.0004f * float(i / 1000), 0.01f, 0.01f});
    }
    constexpr std::array left_half{0.0f, 0.0f, 0.5f, 1.0f};
    named.push_back(left_half);

    testing::internal::CaptureStdout();
    auto r = try_renderer(1280, 720, named);
    const auto before_draw = r ? (*r)->fits().shapes().size() : 0;
    auto scene = drawing_scene([&](RendererState& state, Mat3& view) {
        SpriteDrawInfo s = rect_sprite(view, 320, 180, 640, 360, {1, 1, 1});
        s.tex_coords = left_half;
        state.draw_sprite(s);
    });
    if (r) {
        for (int frame = 0; frame < 3; ++frame) (*r)->draw(*scene);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(before_draw, renderer::PictureFits::max_shapes);

    const std::string line = "The renderer's table of 1024 picture shapes is full: the picture at (0, 0, 0.5, 1) "
                             "on the sheet and every later new one are drawn as whole squares\n";
    const auto said = out.find(line);
    EXPECT_NE(said, std::string::npos) << out;
    EXPECT_EQ(out.find("is full", said + line.size()), std::string::npos) << "said more than once:\n" << out;

    // White to every corner of the square (window rows from the bottom; the last texel column fades
    // into the transparent one beside it over the 10 pixels at the right), black around it.
    for (const auto& [x, y] : {std::pair{323, 183}, {945, 183}, {323, 536}, {945, 536}, {640, 360}}) {
        EXPECT_TRUE(rgb_near(pixel(x, y), 255, 255, 255)) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{316, 360}, {964, 360}, {640, 176}, {640, 544}}) {
        EXPECT_TRUE(rgb_near(pixel(x, y), 0, 0, 0)) << x << ", " << y;
    }
}

struct SheetFailure {
    const char* name;
    std::function<void(const ScratchDir&)> prepare;
    const char* error;
};

TEST_F(GlTest, UnreadableSheetFailsStartUpWithItsReason)
{
    const Bytes good = solid_png(2, 2, {255, 255, 255, 255});
    Bytes bad_crc = good;
    bad_crc[17] ^= 0x01;  // a width byte, so the header's CRC no longer matches
    // Each names the sheet by its absolute path, and why.
    const SheetFailure cases[] = {
        {"missing", [](const ScratchDir&) {}, "Could not load \"%\": No such file or directory (os error 2)"},
        {"not a PNG", [](const ScratchDir& d) { d.write_sheet(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}); },
         "Failed to read PNG \"%\": "},
        {"damaged header", [&](const ScratchDir& d) { d.write_sheet(bad_crc); }, "Failed to read PNG \"%\": "},
        {"too many pixels", [&](const ScratchDir& d) { d.write_sheet(with_header_size(good, 8193, 8192)); },
         "Failed to read PNG \"%\": image of 8193x8192 pixels exceeds the limit of 67108864 pixels"},
        {"damaged pixels", [](const ScratchDir& d) { d.write_sheet(png_with_truncated_pixels()); },
         "Failed to decode PNG \"%\": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        c.prepare(dir);
        auto r = try_renderer();
        ASSERT_FALSE(r.has_value());
        std::string error = std::string("Renderer initialization failed: ") + c.error;
        error.replace(error.find('%'), 1, (std::filesystem::current_path() / sheet_file).string());
        EXPECT_TRUE(r.error().starts_with(error)) << r.error();
        EXPECT_GT(r.error().size(), error.size() - (error.ends_with(": ") ? 0 : 1)) << "no reason";
    }
}

}  // namespace
}  // namespace ostrel::test
