// The growing scene: ring geometry, the order of a flower's random values, the press rule, the
// grow sounds and the scene's length in flowers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "quillow/src/entities/flower.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/growing.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/quillow/scenes/message_log.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::audio::Slot;
using quillow::entities::flower::FlowerThinker;
namespace msg = quillow::messages;
using quillow::scenes::growing::GrowingThinker;
using namespace quillow::testing;

class GrowingTest : public quillow::testing::GameFixture {};

TEST_F(GrowingTest, RingOfSideNHoldsItsPerimeterOnTheGridWithinTheJitter)
{
    for (std::uint32_t n : {2u, 3u, 4u, 7u, 11u}) {
        SCOPED_TRACE(n);
        ostrel::scene::Scene scene;
        GrowingThinker::plant_ring(scene, n);
        ASSERT_EQ(scene.waiting_entity_count(), 4 * (n - 1));

        // Every grid point on the square's edge gets exactly one flower, moved by at most 10.
        const double b = 120.0 - 120.0 * n;
        std::set<std::pair<std::uint32_t, std::uint32_t>> cells;
        for (std::size_t k = 0; k < scene.waiting_entity_count(); ++k) {
            const auto& entity = scene.waiting_entity(k);
            const double i = std::round((entity.x - b) / 240.0);
            const double j = std::round((entity.y - b) / 240.0);
            EXPECT_LE(std::abs(entity.x - (b + 240.0 * i)), 10.0);
            EXPECT_LE(std::abs(entity.y - (b + 240.0 * j)), 10.0);
            const bool on_edge = i == 0 || j == 0 || i == n - 1 || j == n - 1;
            EXPECT_TRUE(on_edge && i >= 0 && j >= 0 && i < n && j < n) << i << ", " << j;
            cells.emplace(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
        }
        EXPECT_EQ(cells.size(), 4 * (n - 1));
    }
}

TEST_F(GrowingTest, FirstFlowerStandsExactlyAtTheOriginWithTheMusic)
{
    auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::growing, audio);
    keyboard[interact_key] = 1;  // no input is read on the first tick
    tick(*scene);
    ASSERT_EQ(scene->entity_count() + scene->waiting_entity_count(), 1u);
    const auto& flower = scene->waiting_entity_count() == 1 ? scene->waiting_entity(0) : scene->entity(0);
    EXPECT_EQ(flower.x, 0.0);
    EXPECT_EQ(flower.y, 0.0);
    EXPECT_EQ(audio.music, std::vector<std::string>{"data/Golden_Glow.ogg"});
}

TEST_F(GrowingTest, FlowerDrawsItsValuesInTheListedOrder)
{
    ostrel::scene::Scene scene;
    GrowingThinker::new_flower(scene, 100.0, 200.0, 10.0);
    ostrel::scene::Scene scene_without_jitter;
    GrowingThinker::new_flower(scene_without_jitter, 100.0, 200.0, 0.0);

    quillow::random::seed(seed);
    auto& rng = quillow::random::rng();
    std::vector<float> expected;
    for (int k = 0; k < 6; ++k) expected.push_back(rng.f32(k < 3 ? 0.3f : 0.1f, k < 3 ? 0.7f : 0.5f));
    const float s = rng.f32(3.0f, 3.5f);
    const float rotation = rng.f32(0.0f, 6.2831855f);
    const float spin = rng.f32(0.001f, 0.01f);
    const auto petals = 8 + (rng.bits() >> 29);
    const float wave = rng.f32(0.0f, 0.05f);
    const int waves = (rng.bits() >> 31) != 0 ? 4 : 2;
    const float width = rng.f32(36.0f, 40.0f);
    const float growth_speed = rng.f32(0.005f, 0.01f);
    const float stem_length = rng.f32(120.0f, 150.0f);
    const std::array stem_color{rng.f32(0.7f, 0.8f), rng.f32(0.4f, 0.6f), rng.f32(0.7f, 0.8f)};
    const double x = 100.0 + rng.f64(-10.0, 10.0);
    const double y = 200.0 + rng.f64(-10.0, 10.0);

    const auto& entity = scene.waiting_entity(0);
    const auto& flower = entity_thinker<FlowerThinker>(entity);
    EXPECT_EQ(flower.head.center_color, (std::array{expected[0], expected[1], expected[2]}));
    EXPECT_EQ(flower.head.petal_color, (std::array{expected[3], expected[4], expected[5]}));
    EXPECT_EQ(flower.head.scale, (std::array{s, s}));
    EXPECT_EQ(flower.head.rotation, rotation);
    EXPECT_EQ(flower.head.spin, spin);
    EXPECT_EQ(flower.head.petal_count, static_cast<std::int16_t>(petals));
    EXPECT_EQ(flower.head.wave, wave);
    EXPECT_EQ(flower.head.wave_count, waves);
    EXPECT_EQ(flower.stem_size, (std::array{width, 0.0f}));
    EXPECT_EQ(flower.growth_speed, growth_speed);
    EXPECT_EQ(flower.stem_length, stem_length);
    EXPECT_EQ(flower.stem_color, stem_color);
    EXPECT_EQ(flower.growth, 0.0f);
    EXPECT_EQ(flower.bloom, 0.0f);
    EXPECT_FALSE(flower.bloomed);
    EXPECT_EQ(entity.x, x);
    EXPECT_EQ(entity.y, y);

    const auto& still = scene_without_jitter.waiting_entity(0);
    EXPECT_EQ(still.x, 100.0);
    EXPECT_EQ(still.y, 200.0);
}

// Plays the scene as a patient player: a press once a ring may be planted, plus one early press
// before every ring that must be ignored. Runs until the first EndScene.
class GrowingPlaythrough : public GrowingTest {
protected:
    void play()
    {
        scene = quillow::scenes::story::make_scene(quillow::scenes::story::growing, audio);
        quillow::testing::attach_log(*scene, log);
        for (std::uint64_t step = 1; step <= 20000 && log.first<msg::EndScene>() == 0; ++step) {
            const auto& thinker = scene_thinker<GrowingThinker>(*scene, 0);
            const std::size_t flowers_before = flower_count();
            const std::uint32_t size_before = thinker.size;
            const bool early = thinker.ring_ticks == 239;
            keyboard[interact_key] = (early || thinker.ring_ticks == 250) ? 1 : 0;
            const std::size_t sounds_before = audio.sounds.size();
            tick(*scene);
            if (early) {
                EXPECT_EQ(flower_count(), flowers_before) << "a press 239 ticks after planting counts";
            }
            if (thinker.size != size_before) ring_steps.push_back(step);
            for (std::size_t k = sounds_before; k < audio.sounds.size(); ++k) {
                sound_steps.emplace_back(step, audio.sounds[k]);
            }
        }
    }
    [[nodiscard]] std::size_t flower_count() const
    {
        return scene->entity_count() + scene->waiting_entity_count();
    }

    std::unique_ptr<ostrel::scene::Scene> scene;
    quillow::testing::MessageLog log;
    std::vector<std::uint64_t> ring_steps;  // steps on which a ring (or the first flower) was planted
    std::vector<std::pair<std::uint64_t, Slot>> sound_steps;
};

TEST_F(GrowingPlaythrough, EndsWith1201FlowersAfterFourteenClosingRings)
{
    play();
    ASSERT_NE(log.first<msg::EndScene>(), 0u) << "the scene never ended";
    EXPECT_EQ(flower_count(), 1201u);
    // First flower, ten player rings, fourteen closing rings.
    ASSERT_EQ(ring_steps.size(), 25u);
    for (std::size_t k = 1; k <= 10; ++k) EXPECT_GE(ring_steps[k] - ring_steps[k - 1], 240u);
    for (std::size_t k = 11; k < ring_steps.size(); ++k) EXPECT_EQ(ring_steps[k] - ring_steps[k - 1], 20u);
    // The closing phase starts with the press that plants the ring of side 11 and lasts 300 ticks.
    EXPECT_EQ(log.first<msg::EndScene>(), ring_steps[10] + 299);
    EXPECT_EQ(scene_thinker<GrowingThinker>(*scene, 0).finish_ticks, 300u);
    EXPECT_TRUE(scene_thinker<quillow::scenes::fadethinker::FadeThinker>(*scene, 1).fading_out);
}

TEST_F(GrowingPlaythrough, GrowSoundAtMostOncePerRingAndNeverWhileClosing)
{
    play();
    const std::uint64_t closing_start = ring_steps.at(10);
    std::vector<std::uint64_t> grow_steps;
    std::size_t finish_sounds = 0;
    for (const auto& [step, slot] : sound_steps) {
        if (slot == Slot::sound_grow) grow_steps.push_back(step);
        if (slot == Slot::sound_grow_finish) {
            ++finish_sounds;
            EXPECT_EQ(step, closing_start);
        }
    }
    EXPECT_EQ(finish_sounds, 1u);
    // Each ring planted by the player blooms before the next press, so the first flower and the
    // rings of side 2 to 10 sound once each; the ring of side 11 blooms in the closing phase.
    ASSERT_EQ(grow_steps.size(), 10u);
    for (std::size_t k = 0; k < grow_steps.size(); ++k) {
        EXPECT_GT(grow_steps[k], ring_steps[k]);
        EXPECT_LT(grow_steps[k], ring_steps[k + 1]);
    }
    EXPECT_LT(grow_steps.back(), closing_start);
    // Flowers do bloom in the closing phase; they just stay silent.
    std::size_t closing_blooms = 0;
    for (const auto& entry : log.entries) {
        const bool bloom = entry.kind == quillow::testing::kind_of<msg::FlowerBloomed>;
        closing_blooms += bloom && entry.tick > closing_start ? 1 : 0;
    }
    EXPECT_GT(closing_blooms, 40u);
}

TEST_F(GrowingTest, DrawsGoldenAndPullsTheCameraBack)
{
    auto scene = quillow::scenes::story::make_scene(quillow::scenes::story::growing, audio);
    ticks(*scene, 2);  // the first flower is planted, then joins
    const auto batches = draw_scene(*scene);
    ASSERT_FALSE(batches.empty());
    const auto& background = batches.front();
    ASSERT_FALSE(background.textured);
    EXPECT_EQ(background.records.front().color, (std::array{0.93f, 0.75f, 0.38f}));

    // The first flower's stem foot, world (0, 0), is drawn 80 / zoom below the screen centre.
    const auto& thinker = scene_thinker<GrowingThinker>(*scene, 0);
    const auto& stem = batches.at(1).records.front();
    EXPECT_NEAR(stem.transform_col3[0], 640.0f, 1e-3f);
    EXPECT_NEAR(stem.transform_col3[1], 360.0f + 80.0f / thinker.zoom, 1e-3f);
}

}  // namespace
