// Sprite batching over the recording sink: when batches break, and what each record holds.

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/renderer/pipeline.hpp"

namespace ostrel::renderer {
namespace {

using namespace math;

// An on-screen sprite that carries its number in the first texture coordinate.
SpriteDrawInfo numbered_sprite(float n)
{
    SpriteDrawInfo s;
    s.tex_coords = {n, 0.0f, 0.0f, 0.0f};
    return s;
}

TEST(Batch, FullBatchFlushesBeforeTheNextSprite)
{
    RecordingSink sink;
    RendererState state(sink);
    for (std::uint32_t i = 0; i < RendererState::max_instances; ++i) state.draw_sprite(numbered_sprite(float(i)));
    EXPECT_TRUE(sink.batches.empty());
    EXPECT_EQ(state.instance_count(), 65535u);

    state.draw_sprite(numbered_sprite(65535.0f));
    ASSERT_EQ(sink.batches.size(), 1u);
    EXPECT_EQ(sink.batches[0].records.size(), 65535u);
    EXPECT_EQ(sink.batches[0].records.back().tex_coords[0], 65534.0f);
    EXPECT_EQ(state.instance_count(), 1u);

    state.flush_buffers();
    ASSERT_EQ(sink.batches.size(), 2u);
    EXPECT_EQ(sink.batches[1].records.size(), 1u);
    EXPECT_EQ(sink.batches[1].records[0].tex_coords[0], 65535.0f);
}

TEST(Batch, AlternatingCallsGiveOneBatchEachInCallOrder)
{
    RecordingSink sink;
    RendererState state(sink);
    state.draw_background_color({0.1f, 0.2f, 0.3f, 0.4f});
    state.draw_sprite(numbered_sprite(1.0f));
    state.draw_background_color({0.5f, 0.5f, 0.5f, 1.0f});
    state.draw_sprite(numbered_sprite(2.0f));
    state.flush_buffers();
    state.flush_buffers();  // nothing queued: nothing submitted

    ASSERT_EQ(sink.batches.size(), 4u);
    const bool textured[] = {false, true, false, true};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sink.batches[i].textured, textured[i]) << i;
        EXPECT_EQ(sink.batches[i].records.size(), 1u) << i;
    }
    EXPECT_EQ(sink.batches[3].records[0].tex_coords[0], 2.0f);
}

TEST(Batch, FirstBackgroundOfARunStartsASolidBatchWithoutAnEmptyFlush)
{
    RecordingSink sink;
    RendererState state(sink);
    ASSERT_TRUE(state.textured());
    state.draw_background_color({0.25f, 0.5f, 0.75f, 0.125f});
    state.draw_background_color({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(sink.batches.empty());
    EXPECT_FALSE(state.textured());
    state.flush_buffers();

    ASSERT_EQ(sink.batches.size(), 1u);
    EXPECT_FALSE(sink.batches[0].textured);
    ASSERT_EQ(sink.batches[0].records.size(), 2u);
    const SpriteInstance& r = sink.batches[0].records[0];
    // The unit quad stretched over the whole clip square, untouched by any view transform.
    EXPECT_EQ(r.transform_col1, (std::array<float, 2>{2.0f, 0.0f}));
    EXPECT_EQ(r.transform_col2, (std::array<float, 2>{0.0f, 2.0f}));
    EXPECT_EQ(r.transform_col3, (std::array<float, 2>{-1.0f, -1.0f}));
    EXPECT_EQ(r.transform_offset, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(r.tex_coords, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(r.color, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(r.alpha, 0.125f);
}

TEST(Batch, SpriteRecordTakesRowsZeroAndOneOfEachColumnUnclamped)
{
    RecordingSink sink;
    RendererState state(sink);
    SpriteDrawInfo s;
    s.transform = Mat3(1, 2, 3, 4, 5, 6, -2, -3, 9);  // columns (1,2,3), (4,5,6), (-2,-3,9); on screen
    s.transform_offset = {-0.5f, -0.5f};
    s.tex_coords = {0.1f, 0.2f, 0.0f, 0.0f};
    s.color = {2.0f, -1.0f, 0.5f};
    s.alpha = 0.0f;
    state.draw_sprite(s);
    state.flush_buffers();

    ASSERT_EQ(sink.batches.size(), 1u);
    const SpriteInstance& r = sink.batches[0].records.at(0);
    EXPECT_EQ(r.transform_col1, (std::array<float, 2>{1, 2}));
    EXPECT_EQ(r.transform_col2, (std::array<float, 2>{4, 5}));
    EXPECT_EQ(r.transform_col3, (std::array<float, 2>{-2, -3}));
    EXPECT_EQ(r.transform_offset, (std::array<float, 2>{-0.5f, -0.5f}));
    EXPECT_EQ(r.tex_coords, (std::array<float, 4>{0.1f, 0.2f, 0.0f, 0.0f}));
    EXPECT_EQ(r.color, (std::array<float, 3>{2.0f, -1.0f, 0.5f}));
    EXPECT_EQ(r.alpha, 0.0f);
}

// The unit quad at (x, y) in clip space, scaled by (sx, sy) about its corner after the offset.
SpriteDrawInfo placed(float x, float y, float sx = 1.0f, float sy = 1.0f, float turn = 0.0f,
                      std::array<float, 2> offset = {-0.5f, -0.5f})
{
    SpriteDrawInfo s;
    s.transform = scale(rotate(translate(Mat3(1.0f), Vec2(x, y)), turn), Vec2(sx, sy));
    s.transform_offset = offset;
    return s;
}

TEST(Batch, SpritesWhollyOutsideTheClipSquareAreNotQueued)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        SpriteDrawInfo sprite;
        bool queued;
    };
    const Case cases[] = {
        {"centre", placed(0, 0), true},
        {"touching the right edge", placed(1.5f, 0), true},
        {"just right of it", placed(1.51f, 0), false},
        {"touching the left edge", placed(-1.5f, 0), true},
        {"just left of it", placed(-1.51f, 0), false},
        {"touching the top", placed(0, 1.5f), true},
        {"above", placed(0, 1.51f), false},
        {"touching the bottom", placed(0, -1.5f), true},
        {"below", placed(0, -1.51f), false},
        {"beyond a corner only", placed(1.6f, 1.6f), false},
        {"overlapping a corner", placed(1.4f, -1.4f), true},
        {"mirrored, reaching in from the right", placed(1.4f, 0, -1.0f, 1.0f), true},
        {"mirrored, wholly left", placed(-1.6f, 0, -1.0f, 1.0f), false},
        {"huge, covering the square from outside its centre", placed(50, 50, 200, 200), true},
        {"turned so a corner reaches in", placed(1.65f, 0, 1.0f, 1.0f, 0.7853982f), true},
        {"turned and out", placed(1.75f, 0, 1.0f, 1.0f, 0.7853982f), false},
        {"stem offset: foot below, body reaching up into view", placed(0, -1.8f, 1.0f, 1.0f, 0, {-0.5f, 0.0f}), true},
        {"stem offset: wholly below", placed(0, -2.1f, 1.0f, 1.0f, 0, {-0.5f, 0.0f}), false},
        {"NaN transform is left to the GPU", placed(nan, 0), true},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        RendererState state(sink, true);
        state.draw_sprite(c.sprite);
        state.flush_buffers();
        EXPECT_EQ(sink.batches.size(), c.queued ? 1u : 0u) << c.what;

        RecordingSink all;
        RendererState uncut(all);  // culling is off unless asked for
        uncut.draw_sprite(c.sprite);
        uncut.flush_buffers();
        EXPECT_EQ(all.batches.size(), 1u) << c.what << ": queued with culling off";
    }
}

// A dropped sprite leaves no trace: no pipeline switch, no gap, the rest in call order.
TEST(Batch, DroppedSpriteNeitherSwitchesPipelinesNorReordersTheRest)
{
    RecordingSink sink;
    RendererState state(sink, true);
    state.draw_background_color({1, 0, 0, 1});
    state.draw_sprite(placed(5, 5));
    state.draw_background_color({0, 1, 0, 0.5f});
    state.draw_sprite(numbered_sprite(1.0f));
    state.draw_sprite(placed(-5, 0));
    state.draw_sprite(numbered_sprite(2.0f));
    state.flush_buffers();

    ASSERT_EQ(sink.batches.size(), 2u);
    EXPECT_FALSE(sink.batches[0].textured);
    EXPECT_EQ(sink.batches[0].records.size(), 2u);
    ASSERT_EQ(sink.batches[1].records.size(), 2u);
    EXPECT_EQ(sink.batches[1].records[0].tex_coords[0], 1.0f);
    EXPECT_EQ(sink.batches[1].records[1].tex_coords[0], 2.0f);
}

// An opaque background colour covers all that came before it in the frame; while culling, what is
// still queued is dropped rather than drawn and covered. A translucent one lets it show.
TEST(Batch, OpaqueBackgroundDropsWhatItCovers)
{
    struct Case {
        bool cull;
        float alpha;
        std::size_t batches;
    } cases[] = {{true, 1.0f, 1}, {true, 0.5f, 2}, {false, 1.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cull " << c.cull << ", alpha " << c.alpha);
        RecordingSink sink;
        RendererState state(sink, c.cull);
        state.draw_sprite(numbered_sprite(1.0f));
        state.draw_sprite(numbered_sprite(2.0f));
        state.draw_background_color({1, 1, 1, c.alpha});
        state.flush_buffers();
        ASSERT_EQ(sink.batches.size(), c.batches);
        EXPECT_FALSE(sink.batches.back().textured);
        ASSERT_EQ(sink.batches.back().records.size(), 1u);
        EXPECT_EQ(sink.batches.back().records[0].alpha, c.alpha);
    }
}

// A 64 x 32 sheet of two pictures: the left half fully opaque, the right half half transparent.
png::Image half_opaque_sheet()
{
    png::Image sheet{64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 0)};
    for (std::size_t i = 0; i < 64 * 32; ++i) sheet.rgba[i * 4 + 3] = (i % 64) < 32 ? 255 : 128;
    return sheet;
}
constexpr std::array<float, 4> opaque{0.0f, 0.0f, 0.5f, 1.0f};
constexpr std::array<float, 4> translucent{0.5f, 0.0f, 0.5f, 1.0f};

// A record carries the shape its sprite is drawn as: its picture's where the state fits, the whole
// quad where it does not and for a flat colour, whatever the region held before.
TEST(Batch, EachRecordCarriesTheShapeItIsDrawnAs)
{
    PictureFits fits(half_opaque_sheet());
    RecordingSink sink;
    SpriteDrawInfo sprite;
    RendererState fitting(sink, false, &fits);
    for (const auto& picture : {opaque, translucent}) {
        sprite.tex_coords = picture;
        fitting.draw_sprite(sprite);
    }
    fitting.flush_buffers();
    RendererState plain(sink);
    plain.draw_sprite(sprite);
    plain.draw_background_color({1, 1, 1, 0.5f});
    plain.flush_buffers();

    ASSERT_EQ(sink.batches.size(), 3u);
    const auto& fitted = sink.batches[0].records;
    EXPECT_EQ(fitted[0].shape, fits.shape_of(opaque));
    EXPECT_EQ(fitted[1].shape, fits.shape_of(translucent));
    EXPECT_NE(fitted[0].shape, PictureFits::whole_quad);
    EXPECT_NE(fitted[1].shape, fitted[0].shape);
    EXPECT_EQ(sink.batches[1].records[0].shape, PictureFits::whole_quad);
    EXPECT_EQ(sink.batches[2].records[0].shape, PictureFits::whole_quad);
}

// A batch says whether its pictures' opaque parts cover enough of the screen to be worth marking
// first, so that what they cover can be left out.
TEST(Batch, ABatchSaysWhetherItsOpaquePartsAreWorthHidingWith)
{
    PictureFits fits(half_opaque_sheet());
    struct Drawn {
        std::array<float, 4> picture;
        float size;  // of the quad in clip space: 2 is as wide as the screen
        float alpha;
    };
    struct Case {
        const char* what;
        std::vector<Drawn> sprites;
        bool hides;
    } cases[] = {
        // Its opaque box is half the quad: drawn at half as wide again as the screen, it covers more.
        {"an opaque picture over the screen", {{opaque, 3.0f, 1.0f}}, true},
        {"the same picture faded", {{opaque, 3.0f, 0.9f}}, false},
        {"a translucent picture", {{translucent, 3.0f, 1.0f}}, false},
        {"an opaque picture a third of the screen wide", {{opaque, 0.7f, 1.0f}}, false},
        {"a translucent one over an opaque one", {{opaque, 3.0f, 1.0f}, {translucent, 3.0f, 1.0f}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        RendererState state(sink, false, &fits);
        for (const Drawn& d : c.sprites) {
            SpriteDrawInfo sprite;
            sprite.transform = scale(Mat3(1.0f), {d.size, d.size});
            sprite.tex_coords = d.picture;
            sprite.alpha = d.alpha;
            state.draw_sprite(sprite);
        }
        state.flush_buffers();
        ASSERT_EQ(sink.batches.size(), 1u);
        EXPECT_EQ(GlSink::worth_hiding(sink.batches[0].covered, std::uint32_t(c.sprites.size())), c.hides);
    }
}

}  // namespace
}  // namespace ostrel::renderer
