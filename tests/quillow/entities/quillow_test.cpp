/*
 * Checks the flower head in two ways: by the sprites it emits and by the state it keeps between
 * ticks. The drawing tests set a Quillow's public fields, call draw_head on a recording sink and
 * compare the captured sprite instances with values worked out by hand. Petals are recorded before
 * the head, so the last record is the head itself, and the tests index by that order. The entity
 * tests drive the same fields through think and handle_message, with a fixture supplying the scene
 * and entity.
 */
#include "quillow/src/entities/quillow.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "ostrel/src/renderer/batch.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/messages.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using ostrel::renderer::RecordingSink;
using ostrel::renderer::RendererState;
using ostrel::renderer::SpriteInstance;
using quillow::entities::quillow::Quillow;
using quillow::messages::Message;
namespace msg = quillow::messages;

// What one sprite record should hold, apart from its alpha, which expect_record takes to be 1.
struct Expected {
    std::array<float, 6> columns;  // col1, col2, col3 (x, y each)
    std::array<float, 2> offset;
    std::array<float, 4> tex;
    std::array<float, 3> color;
};

void expect_record(const SpriteInstance& got, const Expected& want, int index)
{
    // A failure in this helper reports the helper's own line, so the trace adds which record was
    // at fault. The name is qualified because plain Message is the game's message type here.
    SCOPED_TRACE(::testing::Message() << "record " << index);
    const std::array<float, 6> columns = {got.transform_col1[0], got.transform_col1[1], got.transform_col2[0],
                                          got.transform_col2[1], got.transform_col3[0], got.transform_col3[1]};
    // The columns hold sines and cosines of float angles times the scale, so a nominal 0 comes out
    // as a small residue that only an absolute tolerance accepts.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(columns[i], want.columns[i], 1e-4f) << "column value " << i;
    EXPECT_NEAR(got.transform_offset[0], want.offset[0], 1e-6f);
    EXPECT_NEAR(got.transform_offset[1], want.offset[1], 1e-6f);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got.tex_coords[i], want.tex[i]);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(got.color[i], want.color[i]);
    EXPECT_FLOAT_EQ(got.alpha, 1.0f);
}

// Runs draw_head without an entity or scene and joins the batches in order, so the result is in
// drawing order however many batches came out.
std::vector<SpriteInstance> draw(const Quillow& head, const ostrel::math::Mat3& m)
{
    RecordingSink sink;
    RendererState state(sink);
    head.draw_head(state, m);
    // Drawn sprites can still wait in the state's buffers; the sink's batches are complete only
    // after this flush.
    state.flush_buffers();
    std::vector<SpriteInstance> records;
    for (const auto& batch : sink.batches) {
        EXPECT_TRUE(batch.textured);
        records.insert(records.end(), batch.records.begin(), batch.records.end());
    }
    return records;
}

// Two petals on a head turned a quarter turn and stretched (10, 20), placed at (100, 50):
// H = T(100, 50) R(pi/2) S(10, 20) has columns (0, 10), (-20, 0), (100, 50). Petal 0 points along
// the head's own axis, H S(0.6, 1.2); petal 1 is turned half around, H R(pi) S(0.6, 1.2). The
// ripple offsets are sin(3a - 0.3) * 0.1 - 0.87 for a = 0 and pi.
TEST(QuillowDrawHead, PetalsThenHeadWithHandComputedTransforms)
{
    Quillow head;
    head.scale = {10.0f, 20.0f};
    head.rotation = std::numbers::pi_v<float> / 2.0f;
    head.petal_count = 2;
    head.wave_count = 3;
    head.wave = 0.1f;
    head.phase = 0.3f;
    head.figure = quillow::sheet::space_figure;
    head.center_color = {0.9f, 0.8f, 0.7f};
    head.petal_color = {0.1f, 0.2f, 0.3f};

    const auto records = draw(head, ostrel::math::translate(ostrel::math::Mat3(1.0f), {100.0f, 50.0f}));
    ASSERT_EQ(records.size(), 3u);
    // sin(3a - 0.3) is -sin(0.3) for a = 0 and sin(3 pi - 0.3) = sin(0.3) for a = pi, so the two
    // petals shift by opposite amounts, about 0.03 each.
    const float ripple = std::sin(0.3f) * 0.1f;
    const std::array<float, 4> petal_tex = quillow::sheet::space_petal;
    expect_record(records[0], {{0, 6, -24, 0, 100, 50}, {-0.5f, -ripple - 0.87f}, petal_tex, head.petal_color}, 0);
    expect_record(records[1], {{0, -6, 24, 0, 100, 50}, {-0.5f, ripple - 0.87f}, petal_tex, head.petal_color}, 1);
    expect_record(records[2], {{0, 10, -20, 0, 100, 50}, {-0.5f, -0.5f}, quillow::sheet::space_head, head.center_color},
                  2);
}

// Four petals without ripple point at 0, 90, 180 and 270 degrees and sit still at -0.87.
TEST(QuillowDrawHead, PetalAnglesGoRoundTheRing)
{
    Quillow head;
    head.scale = {10.0f, 10.0f};
    head.petal_count = 4;
    head.wave_count = 2;
    const auto records = draw(head, ostrel::math::Mat3(1.0f));
    ASSERT_EQ(records.size(), 5u);
    // Each row is col1 then col2 of petal i, turned by i * 90 degrees: 6 (cos, sin) and 12 (-sin,
    // cos), from the petal size (0.6, 1.2) times the scale 10. For i = 1 that gives (0, 6) and
    // (-12, 0).
    const std::array<std::array<float, 4>, 4> columns = {{
        {6.0f, 0.0f, 0.0f, 12.0f},
        {0.0f, 6.0f, -12.0f, 0.0f},
        {-6.0f, 0.0f, 0.0f, -12.0f},
        {0.0f, -6.0f, 12.0f, 0.0f},
    }};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(records[i].transform_col1[0], columns[i][0], 1e-5f);
        EXPECT_NEAR(records[i].transform_col1[1], columns[i][1], 1e-5f);
        EXPECT_NEAR(records[i].transform_col2[0], columns[i][2], 1e-5f);
        EXPECT_NEAR(records[i].transform_col2[1], columns[i][3], 1e-5f);
        EXPECT_FLOAT_EQ(records[i].transform_offset[1], -0.87f);
    }
}

// A head smaller on screen than a few pixels is drawn at the smallest size with its light spread
// over it: every sprite grows by the same factor and its alpha shrinks by the area it gained.
TEST(QuillowDrawHead, TinyHeadsKeepTheirLightInASoftFootprint)
{
    struct Case {
        float scale, view;  // the head's size, and how many game units one world unit spans
        float drawn, alpha;  // the head's quad side in game units, and every sprite's alpha
    };
    // The side on screen is scale * view, held to at least 3; below that, alpha is (side / 3)
    // squared. A scale of 4 in a view of 0.5 gives 2, so the head is drawn at 3 with alpha 4/9,
    // while a side of exactly 3 keeps full alpha.
    for (const Case& c : {Case{10.0f, 1.0f, 10.0f, 1.0f}, Case{3.0f, 1.0f, 3.0f, 1.0f}, Case{1.5f, 1.0f, 3.0f, 0.25f},
                          Case{1.0f, 1.0f, 3.0f, 1.0f / 9.0f}, Case{4.0f, 0.5f, 3.0f, 4.0f / 9.0f}}) {
        SCOPED_TRACE(std::to_string(c.scale) + " in a view of " + std::to_string(c.view));
        Quillow head;
        head.scale = {c.scale, c.scale};
        head.petal_count = 8;
        const auto records = draw(head, ostrel::math::scale(ostrel::math::Mat3(1.0f), {c.view, c.view}));
        ASSERT_EQ(records.size(), 9u);
        EXPECT_NEAR(records.back().transform_col1[0], c.drawn, 1e-4f);
        for (const auto& r : records) EXPECT_NEAR(r.alpha, c.alpha, 1e-6f);
    }
}

TEST(QuillowDrawHead, NoPetalsDrawsTheHeadAlone)
{
    // A negative count must act like zero and still leave the head's own sprite.
    for (const std::int16_t count : {std::int16_t{0}, std::int16_t{-3}}) {
        Quillow head;
        head.petal_count = count;
        const auto records = draw(head, ostrel::math::Mat3(1.0f));
        ASSERT_EQ(records.size(), 1u) << count;
        EXPECT_EQ(records[0].tex_coords, quillow::sheet::head);
    }
}

class QuillowEntity : public quillow::testing::GameFixture {
protected:
    ostrel::scene::Scene scene;
    ostrel::entity::Entity entity;
    Quillow head;

    // Hands the message straight to the head rather than through the scene, so no tick changes the
    // state in between.
    void deliver(const Message& message) { head.handle_message(message, entity, scene, context); }
};

TEST_F(QuillowEntity, ThinkTurnsRipplesAndDrifts)
{
    head.spin = 0.25f;
    head.wave = 0.5f;
    head.velocity = {3.0, -4.0};
    entity.x = 10.0;
    entity.y = 20.0;
    // A tick adds spin to rotation, wave to phase and velocity to the position: x goes to 10 + 4 *
    // 3 = 22 and y to 20 - 4 * 4 = 4. So wave is both the ripple's amplitude in draw_head and its
    // phase step here.
    for (int i = 0; i < 4; ++i) head.think(entity, scene, context);
    EXPECT_FLOAT_EQ(head.rotation, 1.0f);
    EXPECT_FLOAT_EQ(head.phase, 2.0f);
    EXPECT_DOUBLE_EQ(entity.x, 22.0);
    EXPECT_DOUBLE_EQ(entity.y, 4.0);
}

TEST_F(QuillowEntity, DrawPlacesTheFigureAtTheEntity)
{
    entity.x = 30.0;
    entity.y = -40.0;
    const auto batches = quillow::testing::draw_thinker(
        head, entity, ostrel::math::scale(ostrel::math::Mat3(1.0f), {2.0f, 2.0f}));
    ASSERT_EQ(batches.size(), 1u);
    // The entity's position is applied inside the caller's transform, so the scale of 2 doubles
    // it; a translation applied outside the scale would leave 30 and -40.
    EXPECT_FLOAT_EQ(batches[0].records.back().transform_col3[0], 60.0f);
    EXPECT_FLOAT_EQ(batches[0].records.back().transform_col3[1], -80.0f);
}

// Counts are truncated toward zero, never rounded; values beyond 16 bits saturate.
TEST_F(QuillowEntity, HeadShapeTruncatesCounts)
{
    struct Case {
        double petals, waves;
        std::int16_t want_petals, want_waves;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Truncation shows in -2.5, which becomes -2 where rounding down would give -3. NaN must come
    // out as 0, since casting it directly to an integer is undefined behaviour in C++.
    for (const Case c : {Case{15.9, -2.5, 15, -2}, Case{7.9, 3.0, 7, 3}, Case{-0.9, 0.99, 0, 0},
                         Case{1e9, -1e9, 32767, -32768}, Case{nan, nan, 0, 0}}) {
        SCOPED_TRACE(c.petals);
        // The message carries neither angle nor phase, so a new shape must leave both alone, or
        // the head would jump in mid-turn.
        head.rotation = 1.5f;
        head.phase = 0.7f;
        deliver(Message{msg::HeadShape{c.petals, 0.04, c.waves, 0.003}});
        EXPECT_EQ(head.petal_count, c.want_petals);
        EXPECT_EQ(head.wave_count, c.want_waves);
        EXPECT_FLOAT_EQ(head.wave, 0.04f);
        EXPECT_FLOAT_EQ(head.spin, 0.003f);
        EXPECT_FLOAT_EQ(head.rotation, 1.5f);
        EXPECT_FLOAT_EQ(head.phase, 0.7f);
    }
}

TEST_F(QuillowEntity, ColoursResetSpinAndOtherKinds)
{
    deliver(Message{msg::HeadCenterColor{0.1, 0.2, 0.3}});
    deliver(Message{msg::HeadPetalColor{0.4, 0.5, 0.6}});
    EXPECT_EQ(head.center_color, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(head.petal_color, (std::array<float, 3>{0.4f, 0.5f, 0.6f}));

    head.rotation = 2.0f;
    head.spin = 0.01f;
    // Rotation, spin and centre colour are nonzero by now, so a handler that cleared them on an
    // unrelated message would be caught.
    const Quillow before = head;
    const std::initializer_list<Message> others = {msg::EndScene{}, msg::PetalWind{3.0}, msg::LiftoffCharge{0.5},
                                                   msg::Liftoff{}, msg::FlowerBloomed{}};
    for (const Message& ignored : others) {
        deliver(ignored);
    }
    EXPECT_EQ(head.rotation, before.rotation);
    EXPECT_EQ(head.spin, before.spin);
    EXPECT_EQ(head.petal_count, before.petal_count);
    EXPECT_EQ(head.center_color, before.center_color);

    deliver(Message{msg::HeadResetSpin{}});
    // Both must be cleared: with spin left over, the next think would turn the head away from 0
    // again.
    EXPECT_EQ(head.rotation, 0.0f);
    EXPECT_EQ(head.spin, 0.0f);
}

}  // namespace
