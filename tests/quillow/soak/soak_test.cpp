// Hours of play, simulated: each scene that can last that long runs its think steps on a fake
// keyboard for an hour (the space scene for ten), drawing into the records-only sink once a
// simulated minute. Entity count and heap stay flat, nothing drawn becomes NaN or infinite, and
// after ten hours the space scene still shows what a player would see after ten seconds.
// QUILLOW_SOAK_HOURS stretches every run by that factor (the optional long soak).

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/controls.hpp"
#include "quillow/src/entities/cards.hpp"
#include "quillow/src/entities/quillow.hpp"
#include "quillow/src/entities/sky.hpp"
#include "quillow/src/random.hpp"
#include "quillow/src/scenes/focus.hpp"
#include "quillow/src/scenes/growing.hpp"
#include "quillow/src/scenes/liftoff.hpp"
#include "quillow/src/scenes/space.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/support/moments.hpp"

namespace quillow {
namespace {

using ostrel::entity::Entity;
using ostrel::renderer::RecordingSink;

constexpr std::uint64_t ticks_per_minute = 60 * 60;
constexpr std::uint64_t ticks_per_hour = 60 * ticks_per_minute;

double stretch()
{
    const char* hours = std::getenv("QUILLOW_SOAK_HOURS");
    return hours != nullptr ? std::max(1.0, std::atof(hours)) : 1.0;
}

// Counts sound requests instead of keeping them, so the log itself does not grow.
class CountingAudio final : public audio::Audio {
public:
    void play_sound(audio::Slot) override { ++requests; }
    void play_music(std::string_view) override { ++requests; }
    void fade_out_music(int) override { ++requests; }
    std::uint64_t requests = 0;
};

std::size_t heap_in_use() { return mallinfo2().uordblks; }

bool all_finite(const std::vector<RecordingSink::Batch>& batches)
{
    for (const auto& batch : batches) {
        for (const auto& record : batch.records) {
            const auto* values = reinterpret_cast<const float*>(&record);
            for (std::size_t i = 0; i < sizeof record / sizeof(float); ++i) {
                if (!std::isfinite(values[i])) return false;
            }
        }
    }
    return true;
}

// What a soak saw: the figures the log shows and the checks compare.
struct Soak {
    std::uint64_t ticks = 0;
    std::size_t heap_start = 0;  // after the first simulated minute
    std::size_t heap_end = 0;
    std::size_t entities_first_half = 0;  // the most seen in each half
    std::size_t entities_second_half = 0;
    bool records_finite = true;
};

// Plays a scene for `ticks` think steps; `interact(tick)` says whether the key is down. Switches
// are dropped, as the scene is meant to stay.
class Runner {
public:
    explicit Runner(scenes::story::Chapter chapter)
    {
        random::seed(moments::seed);
        scene = scenes::story::make_scene(chapter, sound);
        controls::bind(context.input);
    }
    void tick(bool interact)
    {
        keyboard[moments::interact_scancode()] = interact ? 1 : 0;
        context.input.update(keyboard);
        scene->think(context);
        context.take_pending();
        ++ticks;
    }

    Soak soak(std::uint64_t length, const std::function<bool(std::uint64_t)>& interact)
    {
        Soak seen;
        const std::uint64_t end = ticks + length;
        const std::uint64_t half = ticks + length / 2;
        while (ticks < end) {
            tick(interact(ticks));
            if (ticks % ticks_per_minute != 0) continue;
            const auto batches = moments::draw(*scene);
            seen.records_finite = seen.records_finite && all_finite(batches);
            const std::size_t entities = scene->entity_count() + scene->waiting_entity_count();
            auto& most = ticks <= half ? seen.entities_first_half : seen.entities_second_half;
            most = std::max(most, entities);
            if (seen.heap_start == 0) seen.heap_start = heap_in_use();
        }
        seen.heap_end = heap_in_use();
        seen.ticks = length;
        return seen;
    }

    CountingAudio sound;
    std::unique_ptr<ostrel::scene::Scene> scene;
    ostrel::gameloop::LoopContext context;
    std::array<std::uint8_t, 512> keyboard{};
    std::uint64_t ticks = 0;
};

void expect_flat(const Soak& soak, const std::string& name)
{
    std::printf("%s: %llu ticks, heap in use %zu -> %zu bytes, at most %zu then %zu entities\n", name.c_str(),
                static_cast<unsigned long long>(soak.ticks), soak.heap_start, soak.heap_end,
                soak.entities_first_half, soak.entities_second_half);
    EXPECT_TRUE(soak.records_finite) << name;
    EXPECT_LE(soak.entities_second_half, soak.entities_first_half) << name;
    // Room for allocator bookkeeping; a leak of a few bytes per tick would be megabytes.
    EXPECT_LE(soak.heap_end, soak.heap_start + 256 * 1024) << name;
}

// An hour in each scene that waits for the player: the focus scene left alone, the growing
// scene with all but its last ring planted, the lift-off charged and let go, over and over,
// never quite full.
TEST(Soak, AnHourInEveryWaitingSceneStaysFlat)
{
    const auto length = static_cast<std::uint64_t>(ticks_per_hour * stretch());
    {
        Runner focus(scenes::story::focus);
        expect_flat(focus.soak(length, [](std::uint64_t) { return false; }), "focus");
    }
    {
        Runner growing(scenes::story::growing);
        const auto* grower = dynamic_cast<const scenes::growing::GrowingThinker*>(&growing.scene->thinker(0));
        ASSERT_NE(grower, nullptr);
        // A press as soon as each ring may be planted, up to the last one the player plants.
        while (grower->size < 11) growing.tick(grower->ring_ticks >= 240 && growing.ticks % 2 == 0);
        expect_flat(growing.soak(length, [](std::uint64_t) { return false; }), "growing");
        EXPECT_EQ(grower->finish_ticks, 0u);
    }
    {
        Runner liftoff(scenes::story::liftoff);
        // Held 300 ticks, released 3000: a third full at most, then drained again.
        expect_flat(liftoff.soak(length, [](std::uint64_t t) { return t % 3300 < 300; }), "liftoff");
        const auto* thinker = dynamic_cast<const scenes::liftoff::LiftoffThinker*>(&liftoff.scene->thinker(0));
        ASSERT_NE(thinker, nullptr);
        EXPECT_FALSE(thinker->launched);
    }
}

// Angle difference folded into [0, pi].
double angle_apart(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 2.0 * std::numbers::pi);
    return std::min(d, 2.0 * std::numbers::pi - d);
}

TEST(Soak, TenHoursInSpaceKeepEveryOrbitTheMoonAndTheEndCard)
{
    Runner space(scenes::story::space);
    space.tick(false);  // the entities join
    // The scene's entities never touch one another, so a sample tells what every one of them
    // does: one in twenty of the cloud and the stars, with the central head, the planets, the
    // moon and the end card, keeps ten hours under a minute. A longer soak keeps them all.
    const bool sample = stretch() == 1.0;
    ASSERT_EQ(space.scene->entity_count(), 3012u);
    for (std::size_t i = 0; sample && i < 3000; ++i) {
        // The entity itself is not const; the scene only lends it out read-only.
        if (i % 20 != 0) const_cast<Entity&>(space.scene->entity(i)).destroyed = true;
    }
    space.tick(false);  // the others go

    // What each head and star started from, to compare with where ten hours should take them.
    struct Turning {
        const double* value;
        double start;
        double step;
    };
    std::vector<Turning> heads;
    std::vector<Turning> stars;
    for (std::size_t i = 0; i < space.scene->entity_count(); ++i) {
        const Entity& e = space.scene->entity(i);
        for (std::size_t t = 0; t < e.thinker_count(); ++t) {
            if (const auto* q = dynamic_cast<const entities::quillow::Quillow*>(&e.thinker(t)))
                heads.push_back({&q->rotation, q->rotation, q->spin});
            if (const auto* s = dynamic_cast<const entities::sky::StarThinker*>(&e.thinker(t)))
                stars.push_back({&s->phase, s->phase, s->phase_speed});
        }
    }
    ASSERT_EQ(stars.size(), sample ? 100u : 2000u);
    ASSERT_EQ(heads.size(), sample ? 61u : 1011u);

    const auto length = static_cast<std::uint64_t>(10 * ticks_per_hour * stretch());
    expect_flat(space.soak(length, [](std::uint64_t) { return false; }), "space");
    const double ticks = static_cast<double>(space.ticks - 2);

    // Turning: a head's rotation and a star's twinkle phase against the exact sums.
    double head_drift = 0.0;
    for (const auto& h : heads) head_drift = std::max(head_drift, angle_apart(*h.value, h.start + h.step * ticks));
    double twinkle_drift = 0.0;
    for (const auto& s : stars) {
        const double exact = s.start + s.step * ticks;
        twinkle_drift = std::max(twinkle_drift, std::abs(std::sin(*s.value) - std::sin(exact)) * 0.5);
    }
    std::printf("space: largest drift after %.0f ticks: head rotation %.3g rad, star brightness %.3g\n", ticks,
                head_drift, twinkle_drift);
    // A tenth of a degree of turn, and a thousandth of brightness, are beyond what anyone sees.
    EXPECT_LT(head_drift, 0.002);
    EXPECT_LT(twinkle_drift, 0.001);

    // Orbiters on their circles, the moon 12 frame units (120 world units) from its planet.
    double orbit_error = 0.0;
    double moon_distance = 0.0;
    const entities::end::End* end_card = nullptr;
    for (std::size_t i = 0; i < space.scene->entity_count(); ++i) {
        const Entity& e = space.scene->entity(i);
        for (std::size_t t = 0; t < e.thinker_count(); ++t) {
            if (const auto* o = dynamic_cast<const entities::sky::OrbiterThinker*>(&e.thinker(t)))
                orbit_error = std::max(orbit_error, std::abs(std::hypot(e.x, e.y) - o->radius));
            if (const auto* earth = dynamic_cast<const entities::sky::EarthThinker*>(&e.thinker(t)))
                moon_distance = std::hypot(earth->inner.x, earth->inner.y) * earth->frame_scale;
            if (const auto* card = dynamic_cast<const entities::end::End*>(&e.thinker(t))) end_card = card;
        }
    }
    EXPECT_LT(orbit_error, 0.01);
    EXPECT_NEAR(moon_distance, 120.0, 0.01);

    // The end card, fully shown, is the last thing drawn: 900 x 300 centred at (640, 580).
    ASSERT_NE(end_card, nullptr);
    EXPECT_EQ(end_card->alpha, 1.0f);
    const auto batches = moments::draw(*space.scene);
    ASSERT_FALSE(batches.empty());
    ASSERT_FALSE(batches.back().records.empty());
    const auto& card = batches.back().records.back();
    const auto centre = [&](int axis) {
        return card.transform_col1[axis] * (0.5f + card.transform_offset[0]) +
               card.transform_col2[axis] * (0.5f + card.transform_offset[1]) + card.transform_col3[axis];
    };
    EXPECT_NEAR(centre(0), 640.0f, 0.5f);
    EXPECT_NEAR(centre(1), 580.0f, 0.5f);
    EXPECT_NEAR(std::hypot(card.transform_col1[0], card.transform_col1[1]), 900.0f, 0.5f);
    EXPECT_NEAR(std::hypot(card.transform_col2[0], card.transform_col2[1]), 300.0f, 0.5f);
    EXPECT_EQ(card.alpha, 1.0f);
}

}  // namespace
}  // namespace quillow
