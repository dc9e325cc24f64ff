// Golden pictures: scene moments played from a fixed seed and drawn by the real renderer on the
// offscreen driver must match the committed reference images. The references were made before
// the renderer's speed work, so this holds the picture still while the drawing path changes.
// QUILLOW_GOLDEN_UPDATE=1 rewrites the references instead of comparing.

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quillow/sheet/regions.hpp"
#include "quillow/src/draw.hpp"
#include "tests/support/moments.hpp"
#include "ostrel/src/renderer/gl.hpp"
#include "ostrel/src/renderer/pipeline.hpp"
#include "ostrel/src/renderer/renderer.hpp"
#include "ostrel/src/renderer/sheet.hpp"
#include "tests/ostrel/renderer/gl_fixture.hpp"
#include "tests/ostrel/renderer/png_fixture.hpp"

namespace {

using namespace ostrel;

constexpr int width = 640;
constexpr int height = 360;
constexpr int tolerance = 2;  // per channel

const std::filesystem::path golden_dir = std::filesystem::path(QUILLOW_SOURCE_DIR) / "tests/ostrel/renderer/golden";

std::string file_name(std::string name)
{
    for (char& c : name) {
        if (c == '@' || c == '+') c = '_';
    }
    return name + ".png";
}

// The framebuffer as RGBA rows from the top.
test::Bytes read_frame()
{
    test::Bytes rows(static_cast<std::size_t>(width * height * 4));
    renderer::gl::api.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    test::Bytes flipped(rows.size());
    const std::size_t stride = width * 4;
    for (int y = 0; y < height; ++y) {
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                    flipped.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * stride));
    }
    return flipped;
}

test::Bytes decode(const std::filesystem::path& path, std::uint32_t& w, std::uint32_t& h)
{
    std::ifstream in(path, std::ios::binary);
    const test::Bytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_buffer(context, png.data(), png.size());
    spng_ihdr header{};
    std::size_t size = 0;
    test::Bytes rgba;
    if (spng_get_ihdr(context, &header) == 0 && spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size) == 0) {
        rgba.resize(size);
        if (spng_decode_image(context, rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0) rgba.clear();
    }
    spng_ctx_free(context);
    w = header.width;
    h = header.height;
    return rgba;
}

void write_file(const std::filesystem::path& path, const test::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

quillow::moments::Moment moment(const std::string& name)
{
    for (auto& m : quillow::moments::all()) {
        if (m.name == name) return m;
    }
    return {};
}

// Within `tolerance` on every channel of every pixel; otherwise the drawn frame is left in the
// build directory for a look.
testing::AssertionResult matches_reference(const test::Bytes& frame, const std::string& name)
{
    const auto reference = golden_dir / file_name(name);
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    const test::Bytes expected = decode(reference, w, h);
    if (expected.empty() || w != static_cast<std::uint32_t>(width) || h != static_cast<std::uint32_t>(height)) {
        return testing::AssertionFailure() << "cannot read a " << width << " x " << height << " picture from "
                                           << reference;
    }
    std::size_t differing = 0;
    int worst = 0;
    std::size_t worst_at = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const int d = std::abs(int(frame[i]) - int(expected[i]));
        if (d > tolerance) ++differing;
        if (d > worst) {
            worst = d;
            worst_at = i / 4;
        }
    }
    if (differing == 0) return testing::AssertionSuccess();
    const auto actual = std::filesystem::path(QUILLOW_BINARY_DIR) / ("actual_" + file_name(name));
    write_file(actual, test::encode_png(width, height, frame));
    return testing::AssertionFailure() << name << ": " << differing << " channel values differ by more than "
                                       << tolerance << "; worst " << worst << " at pixel (" << worst_at % width
                                       << ", " << worst_at / width << " from the top); drawn: " << actual;
}

class GoldenTest : public testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        test::use_offscreen_video();
        auto core = sdl::Core::init();
        ASSERT_TRUE(core.has_value()) << core.error();
        core_ = *core;
        auto video = sdl::Subsystem::init(core_, SDL_INIT_VIDEO);
        ASSERT_TRUE(video.has_value()) << video.error();
        renderer::WindowRequest request;
        request.title = "golden";
        request.width = width;
        request.height = height;
        auto created = renderer::Renderer::create(std::move(*video), request, math::Vec2(quillow::draw::screen_width, quillow::draw::screen_height),
                                                  quillow::sheet::file, quillow::sheet::pictures);  // the shipped sheet
        ASSERT_TRUE(created.has_value()) << created.error();
        renderer_ = std::move(*created);
    }
    static void TearDownTestSuite()
    {
        renderer_.reset();
        core_.reset();
    }

    // A sink of its own beside the renderer's, drawing the shipped sheet into the window's
    // framebuffer over the renderer's letterbox, for what `driver` offers.
    struct OwnSink {
        std::unique_ptr<renderer::GlSink> sink;
        renderer::Sheet sheet;
        std::unique_ptr<renderer::PictureFits> fits;  // the sheet's shapes, found as the sink draws them
    };
    static testing::AssertionResult make_sink(const renderer::DriverInfo& driver, OwnSink& own)
    {
        auto sink = renderer::GlSink::create(driver);
        if (!sink) return testing::AssertionFailure() << sink.error();
        auto image = png::load(quillow::sheet::file);
        if (!image) return testing::AssertionFailure() << image.error().text;
        auto sheet = renderer::create_sheet(*image);
        if (!sheet) return testing::AssertionFailure() << sheet.error();
        own.sink = std::move(*sink);
        own.sheet = std::move(*sheet);
        own.fits = std::make_unique<renderer::PictureFits>(*image);
        own.sink->use_sheet(own.sheet.texture.get());
        own.sink->set_viewport(renderer_->target());
        own.sink->set_scissor(renderer_->letterbox().scissor);
        return testing::AssertionSuccess();
    }
    // Clears the window's framebuffer to black, as the renderer does before a frame.
    static void clear_window()
    {
        renderer::gl::api.BindFramebuffer(GL_FRAMEBUFFER, 0);
        renderer::gl::api.Viewport(0, 0, width, height);
        renderer::gl::api.Disable(GL_SCISSOR_TEST);
        renderer::gl::api.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        renderer::gl::api.Clear(GL_COLOR_BUFFER_BIT);
    }

    static inline std::shared_ptr<sdl::Core> core_;
    static inline std::unique_ptr<renderer::Renderer> renderer_;
};

class RingTest : public GoldenTest {};
class CullTest : public GoldenTest {};
class FittingTest : public GoldenTest {};

TEST_P(GoldenTest, DrawsTheReferencePicture)
{
    ASSERT_NE(renderer_, nullptr);
    ASSERT_EQ(renderer_->target().width, width);
    ASSERT_EQ(renderer_->target().height, height);
    const auto moment = ::moment(GetParam());
    ASSERT_TRUE(moment.reach) << "no moment " << GetParam();
    auto player = moment.reach();
    renderer_->draw(*player->scene);
    const test::Bytes frame = read_frame();
    const auto reference = golden_dir / file_name(moment.name);

    if (const char* update = std::getenv("QUILLOW_GOLDEN_UPDATE"); update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(golden_dir);
        write_file(reference, test::encode_png(width, height, frame));
        GTEST_SKIP() << "wrote " << reference;
    }

    EXPECT_TRUE(matches_reference(frame, moment.name));
}

// Enough frames of the same moment to go round the ring of records more than once.
TEST_F(RingTest, WrappingTheRingKeepsThePicture)
{
    ASSERT_NE(renderer_, nullptr);
    auto player = moment("growing@end").reach();
    OwnSink own;
    ASSERT_TRUE(make_sink(renderer_->driver(), own));
    renderer::RendererState state(*own.sink, renderer_->state().culls_unseen(), own.fits.get());
    const math::Mat3 view = renderer::view_transform(renderer_->letterbox());

    renderer::RecordingSink recording;
    renderer::RendererState counting(recording);
    player->scene->draw(counting, view);
    counting.flush_buffers();
    std::size_t records = 0;
    for (const auto& batch : recording.batches) records += batch.records.size();
    ASSERT_GT(records, 0u);
    const std::size_t frames = renderer::ring_records / records + 2;

    // Framed as the renderer frames them, so the backdrop colour waits for the sprites over it
    // while the ring wraps under both.
    for (std::size_t i = 0; i < frames; ++i) {
        clear_window();
        own.sink->begin_frame();
        state.set_base_transform(view);
        player->scene->draw(state, view);
        state.flush_buffers();
        own.sink->end_frame();
    }
    EXPECT_TRUE(matches_reference(read_frame(), "growing@end"));
}

// A flat colour waits for the batch after it. When that batch finds no room left in the ring, the
// colour must be drawn before the ring's storage is orphaned: sprites (off screen, so only the
// colours show) fill the ring up to the last full batch's room, two colours take the first of
// it, and the full batch of sprites after them takes the ring round just after they were sent.
TEST_F(RingTest, AColourWaitingWhenTheRingWrapsIsDrawnFromItsOwnRecords)
{
    ASSERT_NE(renderer_, nullptr);
    OwnSink own;
    ASSERT_TRUE(make_sink(renderer_->driver(), own));
    renderer::RendererState state(*own.sink);
    const math::Mat3 view = renderer::view_transform(renderer_->letterbox());
    renderer::SpriteDrawInfo away;
    away.transform = math::scale(math::translate(view, {-5000.0f, -5000.0f}), {4.0f, 4.0f});
    constexpr std::size_t full = renderer::RendererState::max_instances;
    clear_window();
    own.sink->begin_frame();
    for (std::size_t i = 0; i < renderer::ring_records - full; ++i) state.draw_sprite(away);
    state.draw_background_color({0.2f, 0.4f, 0.6f, 1.0f});
    state.draw_background_color({1.0f, 1.0f, 1.0f, 0.5f});
    for (std::size_t i = 0; i < full; ++i) state.draw_sprite(away);
    state.flush_buffers();
    own.sink->end_frame();
    const test::Bytes frame = read_frame();
    // Half white over (0.2, 0.4, 0.6) in linear light is (0.6, 0.7, 0.8), stored as sRGB.
    const std::size_t middle = (std::size_t{height / 2} * width + width / 2) * 4;
    EXPECT_NEAR(frame[middle], 204, 1);
    EXPECT_NEAR(frame[middle + 1], 218, 1);
    EXPECT_NEAR(frame[middle + 2], 231, 1);
}

// The renderer sends nothing for a sprite that cannot reach the screen, and still sends one that
// touches its edge.
TEST_F(CullTest, SpriteWhollyOffScreenCostsNoDraw)
{
    ASSERT_NE(renderer_, nullptr);
    struct Case {
        float x;
        std::uint64_t draws;
    };
    for (const Case c : {Case{1480.0f, 0}, Case{1330.0f, 1}, Case{-50.0f, 1}, Case{-51.0f, 0}}) {
        scene::Scene scene;
        scene.add_thinker(std::make_unique<test::DrawThinker>([&](renderer::RendererState& state, math::Mat3& view) {
            renderer::SpriteDrawInfo sprite;
            // 100 x 100, centred on (x, 360): at 1330 and -50 it just touches the edge.
            sprite.transform = math::scale(math::translate(view, {c.x, 360.0f}), {100.0f, 100.0f});
            state.draw_sprite(sprite);
        }));
        const auto before = renderer_->draw_count();
        renderer_->draw(scene);
        EXPECT_EQ(renderer_->draw_count() - before, c.draws) << "sprite centred at x = " << c.x;
    }
}

// A background colour drawn opaque over sprites covers them all, so they are never sent; one that
// lets them show through does not.
TEST_F(CullTest, SpritesUnderAnOpaqueBackgroundCostNoDraw)
{
    ASSERT_NE(renderer_, nullptr);
    for (const auto& [alpha, draws] : {std::pair{1.0f, 1u}, std::pair{0.99f, 2u}}) {
        scene::Scene scene;
        scene.add_thinker(std::make_unique<test::DrawThinker>([&](renderer::RendererState& state, math::Mat3& view) {
            for (int i = 0; i < 3; ++i) {
                renderer::SpriteDrawInfo sprite;
                sprite.transform = math::scale(math::translate(view, {300.0f * i, 360.0f}), {100.0f, 100.0f});
                state.draw_sprite(sprite);
            }
            state.draw_background_color({1.0f, 1.0f, 1.0f, alpha});
        }));
        const auto before = renderer_->draw_count();
        renderer_->draw(scene);
        EXPECT_EQ(renderer_->draw_count() - before, std::uint64_t{draws}) << "background alpha " << alpha;
    }
}

// Every moment as the renderer draws it (each sprite fitted to what its picture covers, nothing
// sent that no pixel shows) and drawn plainly (every record the scene makes, each as its whole
// quad): the same picture. A pixel may differ by one level where the two draw it from different
// triangles, whose interpolated texture coordinates differ in the last bits and so round the
// filtered colour the other way; a fragment left out that should have shown would differ by more.
TEST_F(FittingTest, LeavingOutWhatCannotShowLeavesEveryMomentAsDrawnPlainly)
{
    ASSERT_NE(renderer_, nullptr);
    OwnSink own;
    ASSERT_TRUE(make_sink(renderer_->driver(), own));
    renderer::RendererState plain(*own.sink);
    const math::Mat3 view = renderer::view_transform(renderer_->letterbox());
    const std::uint64_t hidden_before = renderer_->hiding_count();

    for (const auto& moment : quillow::moments::all()) {
        SCOPED_TRACE(moment.name);
        auto player = moment.reach();
        clear_window();
        plain.set_base_transform(view);
        player->scene->draw(plain, view);
        plain.flush_buffers();
        const test::Bytes whole = read_frame();
        renderer_->draw(*player->scene);
        const test::Bytes drawn = read_frame();

        int worst = 0;
        std::size_t worst_at = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const int d = std::abs(int(whole[i]) - int(drawn[i]));
            if (d > worst) worst = d, worst_at = i / 4;
        }
        EXPECT_LE(worst, 1) << "at pixel (" << worst_at % width << ", " << worst_at / width << " from the top)";
    }
    EXPECT_GT(renderer_->fits().shapes().size(), 5u) << "the moments' pictures were not fitted";
    // The moments under a cloud of opaque heads (the intro's start, space) are where covered
    // fragments are left out; if no batch hid, the comparison above never saw that path.
    EXPECT_GT(renderer_->hiding_count() - hidden_before, 0u) << "no moment's batch hid what it covers";
}

INSTANTIATE_TEST_SUITE_P(Moments, GoldenTest,
                         testing::Values("intro@120", "space@600", "growing@end", "petalflight@800", "liftoff@launch"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (c == '@' || c == '+') c = '_';
                             }
                             return name;
                         });

}  // namespace
