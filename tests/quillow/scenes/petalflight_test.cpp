// The petal-flight scene: its length does not depend on the player, the wind follows the key,
// and a petal's random values come in the listed order.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "quillow/src/entities/petal.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/petalflight.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/quillow/scenes/message_log.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::entities::petal::FlyingPetalThinker;
namespace msg = quillow::messages;
using quillow::scenes::petalflight::PetalSceneThinker;
using quillow::testing::entity_thinker;
using quillow::testing::scene_thinker;

class PetalFlightTest : public quillow::testing::GameFixture {};

TEST_F(PetalFlightTest, FirstEndSceneComesAtTick1691WhateverTheInput)
{
    // A fixed seed makes the random taps the same in every run. The lambda holds the generator by
    // reference, so each step moves it on.
    std::mt19937 taps(7);
    const std::vector<std::pair<const char*, std::function<bool(std::uint64_t)>>> players{
        {"never", [](std::uint64_t) { return false; }},
        {"always", [](std::uint64_t) { return true; }},
        {"random taps", [&taps](std::uint64_t) { return taps() % 3 == 0; }},
        {"gusts", [](std::uint64_t step) { return (step / 200) % 2 == 0; }},
    };
    for (const auto& [name, holds] : players) {
        SCOPED_TRACE(name);
        // Clears the sounds recorded for the previous player, so the music check below sees one
        // request and not one for each player so far.
        audio = {};
        auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::petal_flight, audio);
        quillow::testing::MessageLog log;
        quillow::testing::attach_log(*scene, log);
        std::size_t most_petals = 0;
        // Stops right after the tick that ends the scene, which lets the wind count below equal
        // the scene's length. The limit of 1800 only matters if the end never comes.
        for (std::uint64_t step = 1; step <= 1800 && log.first<msg::EndScene>() == 0; ++step) {
            keyboard[interact_key] = holds(step) ? 1 : 0;
            tick(*scene);
            most_petals = std::max(most_petals, scene->entity_count());
        }
        EXPECT_EQ(log.first<msg::EndScene>(), 1691u);
        EXPECT_GT(most_petals, 10u);
        // The wind goes out on every tick, petals or not.
        EXPECT_EQ(log.count<msg::PetalWind>(), 1691u);
        // The track plays on into the interludes.
        EXPECT_EQ(audio.music, std::vector<std::string>{"data/Rainbow_Noise_Shortened.ogg"});
        // Runs on past the end of the scene, so a music fade asked for late would also be caught.
        ticks(*scene, 110);
        EXPECT_TRUE(audio.fades.empty());
    }
}

TEST_F(PetalFlightTest, HeldKeyRaisesTheWindToFiftyAndReleaseLetsItDie)
{
    auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::petal_flight, audio);
    const auto& thinker = scene_thinker<PetalSceneThinker>(*scene, 0);
    keyboard[interact_key] = 1;
    // A held key adds 0.5 per tick: 99 ticks give 49.5 and the next reaches 50. The 49 ticks after
    // that must leave it at exactly 50.
    ticks(*scene, 99);
    EXPECT_DOUBLE_EQ(thinker.wind, 49.5);
    ticks(*scene, 50);
    EXPECT_EQ(thinker.wind, 50.0);
    keyboard[interact_key] = 0;
    tick(*scene);
    // The first tick after release takes the wind from 50 to 48. It then dies away towards zero
    // without turning negative.
    EXPECT_DOUBLE_EQ(thinker.wind, 48.0);
    ticks(*scene, 300);
    EXPECT_LT(thinker.wind, 0.01);
    EXPECT_GE(thinker.wind, 0.0);
}

TEST_F(PetalFlightTest, PetalDrawsItsValuesInTheListedOrder)
{
    // A bare scene with a single petal, so no other entity takes draws from the shared generator.
    ostrel::scene::Scene scene;
    quillow::scenes::petalflight::spawn_petal(scene);

    // Puts the generator back to the start of the sequence the petal was made from; the draws
    // below then replay it in order.
    quillow::random::seed(seed);
    auto& rng = quillow::random::rng();
    const double y = rng.f64(-300.0, 700.0);
    const float g = rng.f32(0.2f, 1.0f);
    // Braced initialisers are evaluated from left to right, so x is drawn before y here and in the
    // next line.
    const std::array velocity{rng.f64(3.0, 5.0), rng.f64(1.0, 2.0)};
    const std::array acceleration{rng.f64(0.0, 0.1), rng.f64(0.0, 0.005)};
    const float rotation = rng.f32(0.0f, std::numbers::pi_v<float>);
    const float spin = rng.f32(-0.01f, 0.0f);

    const auto& entity = scene.waiting_entity(0);
    const auto& petal = entity_thinker<FlyingPetalThinker>(entity);
    EXPECT_EQ(entity.x, -50.0);
    EXPECT_EQ(entity.y, y);
    EXPECT_EQ(petal.velocity, velocity);
    EXPECT_EQ(petal.acceleration, acceleration);
    // The one draw g sets both sides: 0.25 would give 50 by 40. These two allow for rounding,
    // while values taken straight from a draw must match exactly.
    EXPECT_FLOAT_EQ(petal.size[0], std::sqrt(g) * 100.0f);
    EXPECT_FLOAT_EQ(petal.size[1], 0.8f * std::sqrt(g) * 100.0f);
    EXPECT_EQ(petal.rotation, rotation);
    EXPECT_EQ(petal.spin, spin);
    EXPECT_EQ(petal.wind_speed, 0.0);
    EXPECT_EQ(petal.spin_change, 0.0f);
    EXPECT_EQ(petal.alpha, 1.0f);
}

TEST_F(PetalFlightTest, DrawsRedInScreenCoordinates)
{
    auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::petal_flight, audio);
    // Drawn before the first tick, so the colour is that of the scene as built.
    const auto batches = quillow::testing::draw_scene(*scene);
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.front().records.front().color, (std::array{1.0f, 0.0f, 0.1f}));
}

}  // namespace
