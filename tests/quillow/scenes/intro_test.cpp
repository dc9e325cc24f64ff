/*
 * Checks the intro scene against values worked out independently in the tests. listed_field builds
 * the expected position and state of 1120 heads, and expect_head compares each with the matching
 * entity while the scene has not yet ticked. The later tests step the scene to check ring sizes,
 * the music request, the camera's zoom and the first drawn frame. Entity indices are part of the
 * contract: the scattered heads come first, then the rings, the central head at 1120 and the title
 * at 1121.
 */
#include "quillow/src/scenes/intro.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ostrel/src/renderer/batch.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/entities/cards.hpp"
#include "quillow/src/entities/quillow.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::entities::quillow::Quillow;
using quillow::random::Random;
using quillow::scenes::intro::IntroSceneThinker;
using quillow::testing::entity_thinker;
using quillow::testing::scene_thinker;

// Position sits beside the Quillow because the entity holds x and y, while the thinker holds the
// rest.
struct Head {
    double x, y;
    Quillow q;
};

// The field as the intro lists it, drawn from a generator with the same seed: every quantity in
// its listed order, so any reordering of the draws shows up as a mismatch.
std::vector<Head> listed_field(std::uint64_t seed)
{
    Random rng(seed);
    std::vector<Head> heads;
    for (int i = 0; i < 800; ++i) {
        Head h{};
        // One brightness factor scales all six colour channels, so a head keeps its tint; at 1.5 a
        // channel passes 1, as 0.9 * 1.5 = 1.35.
        const float b = rng.f32(0.9f, 1.5f);
        const double r = rng.f64(1000.0, 200000.0);
        const double a = rng.f64(0.0, 2.0 * std::numbers::pi);
        h.q.center_color = {0.9f * b, 0.9f * b, 0.95f * b};
        h.q.petal_color = {0.7f * b, 0.7f * b, 0.8f * b};
        h.x = r * std::cos(a);
        h.y = r * std::sin(a);
        // Squaring the draw favours small heads: 3 to 70 becomes a scale of 9 to 4900.
        const float s = rng.f32(3.0f, 70.0f);
        h.q.scale = {s * s, s * s};
        h.q.spin = rng.f32(0.0f, 0.01f);
        const double v = rng.f64(0.0, 40.0);
        // The angle of the position is used again, so each scattered head drifts straight away
        // from the origin.
        h.q.velocity = {v * std::cos(a), v * std::sin(a)};
        h.q.rotation = rng.f32(0.0f, 2.0f * std::numbers::pi_v<float>);
        // The top three bits of a 32-bit word give 0 to 7, hence 8 to 15 petals. The whole word is
        // spent, so this counts as one draw in the order.
        h.q.petal_count = static_cast<std::int16_t>(8 + (rng.bits() >> 29));
        h.q.wave = rng.f32(0.0f, 0.05f);
        h.q.wave_count = (rng.bits() >> 31) != 0 ? 4 : 2;
        heads.push_back(h);
    }
    // Eighty rings of four heads give 320 entries after the 800 scattered ones. The radius grows
    // with the cube of c, from 16^3 = 4096 at c = 20 to about 496793 at c = 99.
    for (int c = 20; c <= 99; ++c) {
        const double radius = std::pow(0.8 * c, 3.0);
        const double offset = std::pow(0.1 * c, 1.2);
        // The sine runs through 0, 1, 0, -1 as c rises, which gives the factors 1.0, 1.2, 1.0,
        // 0.8. It is computed in float because expect_head compares scales exactly, and a double
        // result could differ in the last bits.
        const float k = (std::sin(static_cast<float>(c) * std::numbers::pi_v<float> / 2.0f) * 0.2f + 1.0f) *
                        (static_cast<float>(radius) * 0.1f);
        for (int q = 0; q < 4; ++q) {
            Head h{};
            h.q.center_color = {rng.f32(0.5f, 0.8f), 0, 0};
            h.q.center_color[1] = rng.f32(0.5f, 0.8f);
            h.q.center_color[2] = rng.f32(0.5f, 0.8f);
            h.q.petal_color[0] = rng.f32(0.3f, 0.5f);
            h.q.petal_color[1] = rng.f32(0.3f, 0.5f);
            h.q.petal_color[2] = rng.f32(0.3f, 0.5f);
            // The four heads stand a quarter turn apart, and the offset, about 2.3 radians at c =
            // 20, grows with c and twists the rings into spiral arms.
            const double theta = q * std::numbers::pi / 2.0 + offset;
            h.x = radius * std::cos(theta);
            h.y = radius * std::sin(theta);
            h.q.spin = rng.f32(0.0f, 0.01f);
            h.q.rotation = rng.f32(0.0f, 2.0f * std::numbers::pi_v<float>);
            h.q.petal_count = static_cast<std::int16_t>(8 + (rng.bits() >> 29));
            h.q.wave = rng.f32(0.0f, 0.05f);
            h.q.wave_count = (rng.bits() >> 31) != 0 ? 4 : 2;
            // Size comes from the ring and uses no draw, so its place among these lines does not
            // affect the sequence.
            h.q.scale = {k, k};
            heads.push_back(h);
        }
    }
    return heads;
}

// Compares floats exactly, since both sides must run the same arithmetic on the same draws. A
// failed ASSERT leaves only this function, so a caller that wants to stop has to test HasFailure
// itself.
void expect_head(const ostrel::entity::Entity& entity, const Head& want, std::size_t index)
{
    SCOPED_TRACE(::testing::Message() << "entity " << index);
    ASSERT_EQ(entity.thinker_count(), 1u);
    const Quillow& got = entity_thinker<Quillow>(entity);
    EXPECT_EQ(entity.x, want.x);
    EXPECT_EQ(entity.y, want.y);
    EXPECT_EQ(got.velocity, want.q.velocity);
    EXPECT_EQ(got.scale, want.q.scale);
    EXPECT_EQ(got.rotation, want.q.rotation);
    EXPECT_EQ(got.spin, want.q.spin);
    EXPECT_EQ(got.center_color, want.q.center_color);
    EXPECT_EQ(got.petal_color, want.q.petal_color);
    EXPECT_EQ(got.wave, want.q.wave);
    EXPECT_EQ(got.petal_count, want.q.petal_count);
    EXPECT_EQ(got.wave_count, want.q.wave_count);
    EXPECT_EQ(got.figure.head, quillow::sheet::head);
    EXPECT_EQ(got.figure.petal, quillow::sheet::petal);
    EXPECT_EQ(got.phase, 0.0f);
}

class Intro : public quillow::testing::GameFixture {};

TEST_F(Intro, Holds1122EntitiesInTheListedOrder)
{
    const auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::intro, audio);
    ASSERT_EQ(scene->thinker_count(), 2u);
    const auto& intro = scene_thinker<IntroSceneThinker>(*scene, 0);
    EXPECT_EQ(intro.frames, 0u);
    EXPECT_EQ(intro.zoom, 1.0f);
    const auto& fade = scene_thinker<quillow::scenes::fadethinker::FadeThinker>(*scene, 1);
    EXPECT_EQ(fade.next_scene, 1);
    EXPECT_TRUE(fade.fade_music);
    EXPECT_EQ(fade.level, 1.0f);

    // Entities wait until the first tick, so this sees them as built: 800 + 320 + 1 + 1 = 1122.
    ASSERT_EQ(scene->waiting_entity_count(), 1122u);
    const auto field = listed_field(seed);
    for (std::size_t i = 0; i < field.size(); ++i) {
        expect_head(scene->waiting_entity(i), field[i], i);
        // One draw out of order shifts all that follow, so the first mismatch ends the test
        // instead of repeating itself for hundreds of heads.
        if (HasFailure()) return;
    }

    Head central{};
    central.q.scale = {20000.0f, 20000.0f};
    central.q.spin = 0.002f;
    central.q.center_color = {0.4f, 0.6f, 0.8f};
    central.q.petal_color = {0.2f, 0.2f, 0.6f};
    central.q.wave = 0.03f;
    central.q.petal_count = 12;
    central.q.wave_count = 4;
    expect_head(scene->waiting_entity(1120), central, 1120);

    const auto& title_entity = scene->waiting_entity(1121);
    ASSERT_EQ(title_entity.thinker_count(), 1u);
    const auto& title = entity_thinker<quillow::entities::title::Title>(title_entity);
    EXPECT_EQ(title.ticks, 0u);
    EXPECT_EQ(title.alpha, 0.0f);
    EXPECT_EQ(title.size, (std::array<float, 2>{800.0f, 300.0f}));
}

// Consecutive rings alternate between 1.0, 1.2, 1.0 and 0.8 of a tenth of their radius.
TEST_F(Intro, RingHeadsAlternateInSize)
{
    const auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::intro, audio);
    const std::array<double, 4> factor = {1.0, 1.2, 1.0, 0.8};
    for (int c = 20; c < 24; ++c) {
        // Picks the first head of each ring: c = 21 is index 804, with an expected scale of 16.8^3
        // * 0.1 * 1.2, about 569.
        const auto& head = entity_thinker<Quillow>(scene->waiting_entity(800 + 4 * (c - 20)));
        EXPECT_NEAR(head.scale[0], factor[c % 4] * std::pow(0.8 * c, 3.0) * 0.1, 1e-2) << c;
    }
}

TEST_F(Intro, MusicStartsOnTheFirstTickOnlyAndTheCameraPullsBack)
{
    const auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::intro, audio);
    tick(*scene);
    EXPECT_EQ(audio.music, std::vector<std::string>{"data/OST.ogg"});
    ticks(*scene, 9);
    EXPECT_EQ(audio.music.size(), 1u);
    const auto& intro = scene_thinker<IntroSceneThinker>(*scene, 0);
    EXPECT_EQ(intro.frames, 10u);
    // Ten ticks add 0.1 each to the starting zoom of 1.0; the tolerance allows for float rounding
    // in the sum.
    EXPECT_NEAR(intro.zoom, 2.0f, 1e-5f);
    EXPECT_EQ(scene->entity_count(), 1122u);
}

// On the first drawn frame (zoom 1.1) the sky is pale blue and the central head, shrunk to 1/1.1,
// fills the screen around its centre.
TEST_F(Intro, FirstFrameShowsSkyAndTheCentralHeadFillingTheScreen)
{
    const auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::intro, audio);
    tick(*scene);
    const auto batches = quillow::testing::draw_scene(*scene);
    // Sky, sprites and veil need at least three batches, and the size() - 2 index below relies on
    // that.
    ASSERT_GE(batches.size(), 3u);
    EXPECT_FALSE(batches.front().textured);
    EXPECT_EQ(batches.front().records.at(0).color, (std::array<float, 3>{0.895f, 0.92f, 0.96f}));
    EXPECT_FALSE(batches.back().textured);  // the fade veil, still white

    // The central head is the last sprite before the title (invisible yet) and the veil.
    const auto& sprites = batches[batches.size() - 2].records;
    const auto& head = sprites.back();
    const float zoom = 1.1f;
    const float angle = zoom * 0.002f + 0.002f;  // the view's turn plus the head's own first spin
    // The first column holds the scaled x axis turned by the angle: 20000 / 1.1 is about 18182,
    // and with 0.0042 radians its y part is about 76.
    EXPECT_NEAR(head.transform_col1[0], 20000.0f / zoom * std::cos(angle), 0.2f);
    EXPECT_NEAR(head.transform_col1[1], 20000.0f / zoom * std::sin(angle), 0.2f);
    EXPECT_FLOAT_EQ(head.transform_col3[0], 640.0f);
    EXPECT_FLOAT_EQ(head.transform_col3[1], 360.0f);
    EXPECT_EQ(head.color, (std::array<float, 3>{0.4f, 0.6f, 0.8f}));
}

}  // namespace
