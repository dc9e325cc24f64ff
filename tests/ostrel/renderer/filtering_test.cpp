// How the renderer filters the sheet, on a real GL context: sprites drawn at or above their
// picture's size read the sheet as it is, smaller ones the average of what each pixel covers,
// without dark fringes and without their neighbours on the sheet; and any sheet size works.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ostrel/renderer/gl_fixture.hpp"

namespace ostrel::test {
namespace {

using math::Mat3;
using renderer::RendererState;
using renderer::SpriteDrawInfo;

// The sheet rectangle `rect` drawn over the game rectangle (x, y, w, h).
SpriteDrawInfo picture(const Mat3& view, std::array<float, 4> rect, float x, float y, float w, float h)
{
    SpriteDrawInfo s;
    s.transform = math::scale(math::translate(view, {x, y}), {w, h});
    s.transform_offset = {0.0f, 0.0f};
    s.tex_coords = rect;
    return s;
}

// A white background, then `sprite`.
std::unique_ptr<scene::Scene> on_white(SpriteDrawInfo sprite)
{
    return drawing_scene([sprite](RendererState& state, Mat3& view) {
        state.draw_background_color({1.0f, 1.0f, 1.0f, 1.0f});
        SpriteDrawInfo s = sprite;
        s.transform = view * sprite.transform;
        state.draw_sprite(s);
    });
}

// Pixel (x, y) of a captured game area, counted from the top-left.
Rgba at(const renderer::FramePixels& frame, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* p = frame.rgba.get() + (std::size_t{frame.height - 1 - y} * frame.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

double srgb_to_linear(int s)
{
    const double v = s / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int linear_to_srgb(double l)
{
    return static_cast<int>(std::lround(255.0 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055)));
}

// An 8 x 8 sheet of strong colours whose smaller levels look nothing like any texel: a sprite
// that read them would show it.
Bytes patterned_sheet()
{
    Bytes rgba;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool odd = (x + y) % 2 != 0;
            rgba.insert(rgba.end(), {std::uint8_t(odd ? 255 : 0), std::uint8_t(x * 36), std::uint8_t(odd ? 0 : 255), 255});
        }
    }
    return rgba;
}

TEST_F(GlTest, SpritesAtOrAboveTheirPictureSizeReadTheSheetAlone)
{
    const Bytes sheet = patterned_sheet();
    scratch_.write_sheet(encode_png(8, 8, sheet));
    auto r = try_renderer();
    ASSERT_TRUE(r.has_value()) << r.error();
    const auto texel = [&](int x, int y, int c) { return srgb_to_linear(sheet[std::size_t((y * 8 + x) * 4 + c)]); };
    for (const int zoom : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "drawn " << zoom << " times the picture's size");
        auto scene = drawing_scene([zoom](RendererState& state, Mat3& view) {
            state.draw_sprite(picture(view, {0, 0, 1, 1}, 100, 100, 8.0f * float(zoom), 8.0f * float(zoom)));
        });
        const auto frame = (*r)->draw(*scene, true);
        ASSERT_TRUE(frame.has_value());
        for (int py = 0; py < 8 * zoom; ++py) {
            for (int px = 0; px < 8 * zoom; ++px) {
                // Bilinear between the four nearest texels of the sheet, edges clamped.
                const double u = (px + 0.5) / zoom - 0.5;
                const double v = (py + 0.5) / zoom - 0.5;
                const int x0 = static_cast<int>(std::floor(u));
                const int y0 = static_cast<int>(std::floor(v));
                const double fx = u - x0;
                const double fy = v - y0;
                const auto clamped = [](int i) { return std::clamp(i, 0, 7); };
                const Rgba p = at(*frame, std::uint32_t(100 + px), std::uint32_t(100 + py));
                for (int c = 0; c < 3; ++c) {
                    const double l = (1 - fy) * ((1 - fx) * texel(clamped(x0), clamped(y0), c) +
                                                 fx * texel(clamped(x0 + 1), clamped(y0), c)) +
                                     fy * ((1 - fx) * texel(clamped(x0), clamped(y0 + 1), c) +
                                           fx * texel(clamped(x0 + 1), clamped(y0 + 1), c));
                    ASSERT_NEAR(p[std::size_t(c)], linear_to_srgb(l), 1) << "pixel " << px << ", " << py << " channel " << c;
                }
            }
        }
    }
}

// A fine black-and-white checker drawn eight times smaller is an even grey of half the light,
// not a scatter of black and white pixels.
TEST_F(GlTest, MinifiedSpritesAverageWhatEachPixelCovers)
{
    Bytes checker;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t v = (x + y) % 2 != 0 ? 255 : 0;
            checker.insert(checker.end(), {v, v, v, 255});
        }
    }
    scratch_.write_sheet(encode_png(64, 64, checker));
    auto r = try_renderer();
    ASSERT_TRUE(r.has_value()) << r.error();
    // Turned too, so that no pixel lines up with the texels.
    for (const float turn : {0.0f, 0.3f}) {
        SCOPED_TRACE(testing::Message() << "turned " << turn);
        auto scene = drawing_scene([turn](RendererState& state, Mat3& view) {
            SpriteDrawInfo s;
            s.transform = math::scale(math::rotate(math::translate(view, {300.3f, 200.7f}), turn), {8, 8});
            s.tex_coords = {0, 0, 1, 1};
            state.draw_sprite(s);
        });
        const auto frame = (*r)->draw(*scene, true);
        ASSERT_TRUE(frame.has_value());
        for (std::uint32_t y = 198; y <= 203; ++y) {
            for (std::uint32_t x = 298; x <= 302; ++x) {
                EXPECT_TRUE(rgb_near(at(*frame, x, y), 188, 188, 188)) << "pixel " << x << ", " << y;
            }
        }
    }
}

// Two pictures side by side: a white square with a soft, see-through edge on transparent black,
// and beside it a solid green one. Drawn small over white, the white picture leaves the white
// untouched: no dark ring from its transparent texels, no green from its neighbour.
TEST_F(GlTest, MinifiedSpritesHaveNoDarkFringesAndStayInTheirRectangle)
{
    Bytes sheet;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (x >= 64) {
                sheet.insert(sheet.end(), {0, 255, 0, 255});
                continue;
            }
            const double d = std::max(std::abs(x - 31.5), std::abs(y - 31.5));
            const auto alpha = static_cast<std::uint8_t>(std::clamp((28.0 - d) * 40.0, 0.0, 255.0));
            sheet.insert(sheet.end(), {alpha != 0 ? std::uint8_t(255) : std::uint8_t(0), alpha != 0 ? std::uint8_t(255) : std::uint8_t(0),
                                       alpha != 0 ? std::uint8_t(255) : std::uint8_t(0), alpha});
        }
    }
    scratch_.write_sheet(encode_png(128, 64, sheet));
    auto r = try_renderer();
    ASSERT_TRUE(r.has_value()) << r.error();
    for (const float size : {32.0f, 8.0f, 3.0f}) {
        // Placed so that pixel centres fall near the picture's edges, or not.
        for (const float offset : {0.25f, 0.9f}) {
            SCOPED_TRACE(testing::Message() << "drawn " << size << " px wide at " << offset);
            auto scene = on_white(picture(Mat3(1.0f), {0, 0, 0.5f, 1}, 400.0f + offset, 300.0f + offset, size, size));
            const auto frame = (*r)->draw(*scene, true);
            ASSERT_TRUE(frame.has_value());
            for (std::uint32_t y = 298; y < 340; ++y) {
                for (std::uint32_t x = 398; x < 440; ++x) {
                    ASSERT_TRUE(rgb_near(at(*frame, x, y), 255, 255, 255)) << "pixel " << x << ", " << y;
                }
            }
        }
    }
}

// Whatever size the loader accepts, the chain of levels is complete: a one-colour sheet drawn
// small shows its colour.
TEST_F(GlTest, EverySheetSizeFiltersMinifiedSprites)
{
    struct Size {
        std::uint32_t width, height;
    };
    for (const Size size : {Size{1, 1}, Size{3, 5}, Size{2000, 1}, Size{125, 62}, Size{1024, 1024}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        scratch_.write_sheet(solid_png(size.width, size.height, {188, 100, 30, 255}));
        auto r = try_renderer();
        ASSERT_TRUE(r.has_value()) << r.error();
        auto scene = drawing_scene([](RendererState& state, Mat3& view) {
            state.draw_sprite(picture(view, {0, 0, 1, 1}, 10, 10, 4, 4));
        });
        const auto frame = (*r)->draw(*scene, true);
        ASSERT_TRUE(frame.has_value());
        EXPECT_TRUE(rgb_near(at(*frame, 12, 12), 188, 100, 30));
        EXPECT_EQ(renderer::gl::api.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

}  // namespace
}  // namespace ostrel::test
