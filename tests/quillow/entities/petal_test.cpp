// Flying petals: bounds of speed and turn, the wind share, and leaving the screen.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "quillow/sheet/regions.hpp"
#include "quillow/src/entities/petal.hpp"
#include "quillow/src/messages.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::entities::petal::FlyingPetalThinker;
namespace msg = quillow::messages;

class PetalTest : public quillow::testing::GameFixture {
protected:
    // Handed to the thinkers that are called directly; no petal is ever added to it.
    ostrel::scene::Scene scene;
};

TEST_F(PetalTest, PetalPastTheRightOrBottomEdgeIsRemovedAfterItsFirstTick)
{
    struct Case {
        double x, y;
        bool removed;
    };
    // Only the right and bottom edges remove a petal. Petals move right and down, so one that
    // starts left of the screen or above it, as in the last case, can still drift into view.
    for (const Case& c : {Case{1300.0, 100.0, true}, Case{5000.0, -200.0, true}, Case{100.0, 800.0, true},
                          Case{100.0, 100.0, false}, Case{-50.0, -300.0, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ostrel::scene::Scene fresh;
        ostrel::entity::Entity entity;
        entity.x = c.x;
        entity.y = c.y;
        entity.add_thinker(std::make_unique<FlyingPetalThinker>());
        fresh.add_entity(std::move(entity));
        // One tick is enough for the entity to join, think and be taken out again, so the count
        // can be read at once.
        tick(fresh);
        EXPECT_EQ(fresh.entity_count(), c.removed ? 0u : 1u);
    }
}

TEST_F(PetalTest, SpeedsAndTurnStayInTheirBoundsWhateverTheStart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double wind;
        std::array<double, 2> velocity;
        std::array<double, 2> acceleration;
        float spin, spin_change;
    };
    // The cases start within the bounds, far outside them on either side, and at NaN. A NaN fails
    // every comparison below, so the third case passes only if the very first step replaces it
    // with a number.
    for (const Case& c : {Case{0.0, {4.0, 1.5}, {0.0, 0.0}, 0.0f, 0.0f}, Case{10.0, {100.0, -5.0}, {5.0, -5.0}, -3.0f, 1.0f},
                          Case{50.0, {nan, nan}, {nan, nan}, 2.0f, -1.0f}, Case{10.0, {-9.0, 9.0}, {-5.0, 5.0}, -0.05f, 0.0f}}) {
        SCOPED_TRACE(c.wind);
        FlyingPetalThinker petal;
        petal.wind_speed = c.wind;
        petal.velocity = c.velocity;
        petal.acceleration = c.acceleration;
        petal.spin = c.spin;
        petal.spin_change = c.spin_change;
        ostrel::entity::Entity entity;
        for (int step = 0; step < 2000; ++step) {
            // Going back to the origin keeps the petal from leaving the screen during 2000 steps,
            // and makes its position after a step exactly that step's velocity, which the last two
            // assertions rely on.
            entity.x = 0.0;
            entity.y = 0.0;
            petal.think(entity, scene, context);
            // The horizontal range moves with the wind: 2 to 6 without any, 7 to 16 at wind 10, 27
            // to 56 at wind 50.
            ASSERT_GE(petal.velocity[0], 0.5 * c.wind + 2.0);
            ASSERT_LE(petal.velocity[0], c.wind + 6.0);
            ASSERT_GE(petal.velocity[1], 1.0);
            ASSERT_LE(petal.velocity[1], 1.5);
            ASSERT_GE(petal.spin, -0.1f);
            ASSERT_LE(petal.spin, -0.02f);
            ASSERT_GE(petal.spin_change, -0.01f);
            ASSERT_LE(petal.spin_change, 0.002f);
            ASSERT_LE(std::abs(petal.acceleration[0]), 0.1);
            ASSERT_LE(std::abs(petal.acceleration[1]), 0.1);
            ASSERT_EQ(entity.x, petal.velocity[0]);
            ASSERT_EQ(entity.y, petal.velocity[1]);
        }
        EXPECT_FALSE(entity.destroyed);
    }
}

TEST_F(PetalTest, StillPetalTurnsAtTheSlowestSpeedFromItsFirstTick)
{
    FlyingPetalThinker petal;
    ostrel::entity::Entity entity;
    // The default spin of 0 is brought into its range before it is added to the rotation; the
    // other way round, rotation would still be 0 after this tick.
    petal.think(entity, scene, context);
    EXPECT_EQ(petal.spin, -0.02f);
    EXPECT_EQ(petal.rotation, -0.02f);
}

TEST_F(PetalTest, WindMovesHalfWayTowardTheSharedWind)
{
    FlyingPetalThinker petal;
    petal.wind_speed = 10.0;
    ostrel::entity::Entity entity;
    for (int k = 0; k < 200; ++k) {
        const double before = petal.wind_speed;
        // The new wind is the mean of the old one and a share of the message's wind, from 0.5 up
        // to but not including 1.1. The first message takes 10 to between (20 + 10) / 2 = 15 and
        // (44 + 10) / 2 = 27. The old value is read again each round because the bounds move with
        // it.
        petal.handle_message(quillow::messages::Message{msg::PetalWind{40.0}}, entity, scene, context);
        ASSERT_GE(petal.wind_speed, (0.5 * 40.0 + before) * 0.5);
        ASSERT_LT(petal.wind_speed, (1.1 * 40.0 + before) * 0.5);
    }
    // Other kinds are ignored.
    const double settled = petal.wind_speed;
    petal.handle_message(quillow::messages::Message{msg::LiftoffCharge{1.0}}, entity, scene, context);
    EXPECT_EQ(petal.wind_speed, settled);
}

TEST_F(PetalTest, DrawsOneTurnedSpriteOfItsSize)
{
    FlyingPetalThinker petal;
    // Width and height differ so that swapped columns would show: a quarter turn takes (80, 0) to
    // (0, 80) and (0, 64) to (-64, 0).
    petal.size = {80.0f, 64.0f};
    petal.rotation = std::numbers::pi_v<float> / 2;
    petal.alpha = 0.5f;
    ostrel::entity::Entity entity;
    entity.x = 300.0;
    entity.y = 200.0;
    const auto batches = quillow::testing::draw_thinker(petal, entity);
    ASSERT_EQ(batches.size(), 1u);
    const auto& record = batches[0].records.at(0);
    EXPECT_EQ(record.tex_coords, quillow::sheet::flying_petal);
    EXPECT_EQ(record.transform_col3, (std::array{300.0f, 200.0f}));
    EXPECT_NEAR(record.transform_col1[0], 0.0f, 1e-4f);
    EXPECT_NEAR(record.transform_col1[1], 80.0f, 1e-4f);
    EXPECT_NEAR(record.transform_col2[0], -64.0f, 1e-4f);
    EXPECT_EQ(record.alpha, 0.5f);
}

}  // namespace
