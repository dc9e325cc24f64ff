// The space scene: what it holds, the planets' orbits and the one moon.

#include <gtest/gtest.h>

#include <cmath>

#include "quillow/sheet/regions.hpp"
#include "quillow/src/entities/cards.hpp"
#include "quillow/src/entities/quillow.hpp"
#include "quillow/src/entities/sky.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/space.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/quillow/scenes/message_log.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::entities::quillow::Quillow;
using quillow::entities::sky::EarthThinker;
using quillow::entities::sky::OrbiterThinker;
using quillow::entities::sky::StarThinker;
using quillow::scenes::space::SpaceThinker;
using quillow::testing::scene_thinker;

// Index of the first planet: 1000 cloud heads (0 to 999), 2000 stars (1000 to 2999) and the
// central head (3000) come before it. The ten planets fill 3001 to 3010. The tests use the same
// index for waiting entities and, after a tick, for joined ones, so they rely on joining to keep
// the order.
constexpr std::size_t first_planet = 3001;

class SpaceTest : public quillow::testing::GameFixture {};

template <class T>
bool has_thinker(const ostrel::entity::Entity& entity, std::size_t slot)
{
    // The bound is checked first, so a missing slot gives false. Casting a pointer rather than a
    // reference turns a wrong type into false too, instead of an exception.
    return slot < entity.thinker_count() && dynamic_cast<const T*>(&entity.thinker(slot)) != nullptr;
}

TEST_F(SpaceTest, HoldsCloudStarsHeadPlanetsAndEndCardInDrawingOrder)
{
    auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::space, audio);
    // No tick has run, so every entity is still waiting: 1000 + 2000 + 1 + 10 + 1 = 3012. A wrong
    // count must stop the test here, as the checks below index up to 3011.
    ASSERT_EQ(scene->waiting_entity_count(), 3012u);
    const auto& at = [&](std::size_t index) -> const ostrel::entity::Entity& { return scene->waiting_entity(index); };
    for (std::size_t k = 0; k < 1000; ++k) {
        // Slots matter: a cloud head has its Quillow before its orbiter, a planet the other way
        // round. ASSERT stops at the first mismatch, which k names, rather than reporting up to a
        // thousand.
        ASSERT_TRUE(has_thinker<Quillow>(at(k), 0) && has_thinker<OrbiterThinker>(at(k), 1)) << k;
    }
    for (std::size_t k = 1000; k < 3000; ++k) {
        ASSERT_TRUE(has_thinker<OrbiterThinker>(at(k), 0) && has_thinker<StarThinker>(at(k), 1)) << k;
    }
    EXPECT_TRUE(has_thinker<Quillow>(at(3000), 0));
    // A single thinker means the central head has no orbiter.
    EXPECT_EQ(scene->waiting_entity(3000).thinker_count(), 1u);
    EXPECT_TRUE(has_thinker<quillow::entities::end::End>(at(3011), 0));
    // Only the third planet carries a moon.
    for (std::size_t k = 0; k < 10; ++k) {
        const auto& planet = scene->waiting_entity(first_planet + k);
        EXPECT_TRUE(has_thinker<OrbiterThinker>(at(first_planet + k), 0) && has_thinker<Quillow>(at(first_planet + k), 1));
        EXPECT_EQ(planet.thinker_count(), k == 2 ? 3u : 2u) << "planet " << k;
    }
    EXPECT_TRUE(has_thinker<EarthThinker>(at(first_planet + 2), 2));

    ASSERT_EQ(scene->thinker_count(), 2u);
    const auto& fade = scene_thinker<quillow::scenes::fadethinker::FadeThinker>(*scene, 1);
    EXPECT_EQ(fade.next_scene, 0);
    EXPECT_TRUE(fade.fade_music);
}

// Each radius builds on the one before, starting from 400. Ten steps of at least 150 give 1900 or
// more, and ten steps below 200 stay under 2400.
TEST_F(SpaceTest, PlanetOrbitsWidenBy150To200AndTheOutermostLiesBetween1900And2400)
{
    for (std::uint64_t run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        // The radii are read before any tick, so they are settled while the scene is built, and
        // the seed has to be set before that. Run 0 repeats the fixture's own seed.
        quillow::random::seed(seed + run);
        auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::space, audio);
        double previous = 400.0;
        for (std::size_t k = 0; k < 10; ++k) {
            const auto& orbiter =
                dynamic_cast<const OrbiterThinker&>(scene->waiting_entity(first_planet + k).thinker(0));
            EXPECT_GE(orbiter.radius - previous, 150.0);
            EXPECT_LT(orbiter.radius - previous, 200.0);
            EXPECT_EQ(orbiter.orbit_speed, 1.0);
            previous = orbiter.radius;
        }
        EXPECT_GE(previous, 1900.0);
        EXPECT_LT(previous, 2400.0);
        // The orbiter puts the planet on that circle.
        tick(*scene);
        // The tick has moved the waiting entities into the scene, so the planet is now reached
        // through entity(). Its distance is taken from the origin, the centre of the orbits.
        const auto& outer = scene->entity(first_planet + 9);
        EXPECT_NEAR(std::hypot(outer.x, outer.y), previous, 1e-9);
    }
}

// The moon is no entity of its own, so it is measured from the drawn sprites and scaled back by
// the zoom. At zoom 3, for example, 120 world units are 40 pixels and a width of 30 is 10 pixels.
TEST_F(SpaceTest, MoonCirclesThirdPlanetAt120WorldUnitsAnd30Wide)
{
    auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::space, audio);
    quillow::testing::MessageLog log;
    quillow::testing::attach_log(*scene, log);
    // Both passes use the same scene, so the second one measures after 501 ticks in all.
    for (int step : {1, 500}) {
        SCOPED_TRACE(step);
        ticks(*scene, step);
        const auto& planet = scene->entity(first_planet + 2);
        const float zoom = scene_thinker<SpaceThinker>(*scene, 0).zoom;
        const auto batches = quillow::testing::draw_scene(*scene);
        // The moon is the only figure on the sheet row at 0.2; its head sprite comes after its petals.
        const ostrel::renderer::SpriteInstance* moon_head = nullptr;
        for (const auto& batch : batches) {
            for (const auto& record : batch.records) {
                if (batch.textured && record.tex_coords == quillow::sheet::liftoff_head) moon_head = &record;
            }
        }
        ASSERT_NE(moon_head, nullptr);
        // World positions are divided by the zoom and counted from the middle of a 1280 x 720
        // screen: x = 300 at zoom 3 lands at 740.
        const double screen_x = 640.0 + planet.x / zoom;
        const double screen_y = 360.0 + planet.y / zoom;
        const double distance = std::hypot(moon_head->transform_col3[0] - screen_x, moon_head->transform_col3[1] - screen_y);
        EXPECT_NEAR(distance * zoom, 120.0, 0.05);
        // The length of the first column is the sprite's width however far it is turned.
        const double width = std::hypot(moon_head->transform_col1[0], moon_head->transform_col1[1]);
        EXPECT_NEAR(width * zoom, 30.0, 1e-3);
    }
    EXPECT_EQ(log.count<quillow::messages::EndScene>(), 0u);
}

TEST_F(SpaceTest, StartsItsMusicOnceAndEasesOutSlowly)
{
    auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::space, audio);
    ticks(*scene, 2310);
    // Comparing the whole list checks the path and also that no second request followed in 2310
    // ticks.
    EXPECT_EQ(audio.music, std::vector<std::string>{"data/Overtuned.ogg"});
    const float zoom = scene_thinker<SpaceThinker>(*scene, 0).zoom;
    EXPECT_NEAR(zoom, 3.0f, 0.01f);
    EXPECT_TRUE(audio.fades.empty());
}

}  // namespace
