// Sprite batching over the recording sink: when batches break, and what each record holds.

#include <gtest/gtest.h>

#include "ostrel/src/renderer/batch.hpp"

namespace ostrel::renderer {
namespace {

SpriteDrawInfo numbered_sprite(float n)
{
    SpriteDrawInfo s;
    s.transform = Mat3(1.0f);
    s.transform[2] = {n, 0.0f, 1.0f};
    return s;
}

TEST(Batch, FullBatchFlushesBeforeTheNextSprite)
{
    RecordingSink sink;
    RendererState state(sink);
    for (std::uint32_t i = 0; i < RendererState::max_instances; ++i) state.draw_sprite(numbered_sprite(float(i)));
    EXPECT_TRUE(sink.batches.empty());
    EXPECT_EQ(state.instance_count, 65535u);

    state.draw_sprite(numbered_sprite(65535.0f));
    ASSERT_EQ(sink.batches.size(), 1u);
    EXPECT_EQ(sink.batches[0].records.size(), 65535u);
    EXPECT_EQ(sink.batches[0].records.back().transform_col3[0], 65534.0f);
    EXPECT_EQ(state.instance_count, 1u);

    state.flush_buffers();
    ASSERT_EQ(sink.batches.size(), 2u);
    EXPECT_EQ(sink.batches[1].records.size(), 1u);
    EXPECT_EQ(sink.batches[1].records[0].transform_col3[0], 65535.0f);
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
    EXPECT_EQ(sink.batches[3].records[0].transform_col3[0], 2.0f);
}

TEST(Batch, FirstBackgroundOfARunStartsASolidBatchWithoutAnEmptyFlush)
{
    RecordingSink sink;
    RendererState state(sink);
    ASSERT_TRUE(state.textured);
    state.draw_background_color({0.25f, 0.5f, 0.75f, 0.125f});
    state.draw_background_color({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(sink.batches.empty());
    EXPECT_FALSE(state.textured);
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
    s.transform = Mat3(1, 2, 3, 4, 5, 6, 7, 8, 9);  // columns (1,2,3), (4,5,6), (7,8,9)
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
    EXPECT_EQ(r.transform_col3, (std::array<float, 2>{7, 8}));
    EXPECT_EQ(r.transform_offset, (std::array<float, 2>{-0.5f, -0.5f}));
    EXPECT_EQ(r.tex_coords, (std::array<float, 4>{0.1f, 0.2f, 0.0f, 0.0f}));
    EXPECT_EQ(r.color, (std::array<float, 3>{2.0f, -1.0f, 0.5f}));
    EXPECT_EQ(r.alpha, 0.0f);
}

}  // namespace
}  // namespace ostrel::renderer
