#include "quillow/src/scenes/focus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ostrel/src/renderer/batch.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/entities/quillow.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::audio::Slot;
using quillow::entities::quillow::Quillow;
using quillow::scenes::fadethinker::FadeThinker;
using quillow::scenes::focus::FocusThinker;
using quillow::testing::entity_thinker;
using quillow::testing::scene_thinker;

// A property swings as (1 - cos(ticks x rate)) / 2, worked out by hand for the ticks each step is held.
constexpr double wave_at_100 = 0.06 * 0.46463139916614854;  // (1 - cos 1.5) / 2
constexpr double spin_at_70 = 0.01 * 0.4150164285498796;    // (1 - cos 1.4) / 2
constexpr std::array<double, 3> center_at_30_60_90 = {
    0.08733219254516084,  // (1 - cos 0.6) / 2
    0.3188211227616632,   // (1 - cos 1.2) / 2
    0.6136010473465435,   // (1 - cos 1.8) / 2
};
constexpr std::array<double, 3> petal_at_120_150_180 = {
    0.8686968577706227,  // (1 - cos 2.4) / 2
    0.9949962483002227,  // (1 - cos 3.0) / 2
    0.9483792081670734,  // (1 - cos 3.6) / 2
};
constexpr double tolerance = 1e-12;

class Focus : public quillow::testing::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        scene = quillow::scenes::story::make_scene(quillow::scenes::story::focus, audio);
    }
    const FocusThinker& focus() const { return scene_thinker<FocusThinker>(*scene, 0); }
    const FadeThinker& fade() const { return scene_thinker<FadeThinker>(*scene, 1); }
    const Quillow& head() const { return entity_thinker<Quillow>(scene->entity(0)); }
    // Keeps the key down for one tick (the press), then lets it up for the rest of `ticks_after`.
    void press_then_wait(int ticks_after)
    {
        keyboard[interact_key] = 1;
        tick(*scene);
        keyboard[interact_key] = 0;
        ticks(*scene, ticks_after);
    }
    std::size_t select_sounds() const { return std::ranges::count(audio.sounds, Slot::sound_select); }

    std::unique_ptr<ostrel::scene::Scene> scene;
};

TEST_F(Focus, FirstTickCreatesTheHeadAndStartsTheMusic)
{
    ASSERT_EQ(scene->thinker_count(), 2u);
    EXPECT_EQ(fade().next_scene, 2);
    EXPECT_TRUE(fade().fade_music);
    EXPECT_EQ(scene->waiting_entity_count(), 0u);

    tick(*scene);
    EXPECT_EQ(audio.music, std::vector<std::string>{"data/Bokeh.ogg"});
    EXPECT_EQ(focus().petals, 5.0);
    ASSERT_EQ(scene->waiting_entity_count(), 1u);
    EXPECT_EQ(entity_thinker<Quillow>(scene->waiting_entity(0)).scale, (std::array<float, 2>{200.0f, 200.0f}));

    tick(*scene);
    ASSERT_EQ(scene->entity_count(), 1u);
    EXPECT_EQ(head().petal_count, 5);
    EXPECT_EQ(head().wave_count, 1);
    EXPECT_EQ(head().center_color, (std::array<float, 3>{0.1f, 0.1f, 0.1f}));
    EXPECT_EQ(head().petal_color, (std::array<float, 3>{0.2f, 0.2f, 0.2f}));
    EXPECT_EQ(audio.music.size(), 1u);
}

// Ten presses, each keeping the value its property had on the tick of the press; each plays the
// select sound. Step i is held for `held[i]` ticks (counting the press tick).
TEST_F(Focus, TenPressesDesignTheHead)
{
    ticks(*scene, 249);
    press_then_wait(0);  // step_ticks 250: (250 / 120) % 11 + 5
    EXPECT_EQ(focus().petals, 7.0);
    EXPECT_EQ(focus().step, 1);

    ticks(*scene, 99);
    press_then_wait(0);  // step_ticks 100
    EXPECT_NEAR(focus().wave, wave_at_100, tolerance);

    ticks(*scene, 399);
    press_then_wait(0);  // step_ticks 400: (400 / 120 + 1) % 7
    EXPECT_EQ(focus().waves, 4.0);

    const std::array<std::uint64_t, 6> held = {30, 60, 90, 120, 150, 180};
    for (std::size_t i = 0; i < held.size(); ++i) {
        ticks(*scene, static_cast<int>(held[i]) - 1);
        press_then_wait(0);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(focus().center[i], center_at_30_60_90[i], tolerance) << i;
        EXPECT_NEAR(focus().petal[i], petal_at_120_150_180[i], tolerance) << i;
    }

    ticks(*scene, 69);
    press_then_wait(1);  // step_ticks 70, then one more tick in the finished step
    EXPECT_NEAR(focus().spin, spin_at_70, tolerance);
    EXPECT_EQ(focus().step, FocusThinker::finished_step);
    EXPECT_EQ(select_sounds(), 10u);
    EXPECT_EQ(audio.sounds.size(), 10u);

    // The head follows the design with no delay.
    EXPECT_EQ(head().petal_count, 7);
    EXPECT_EQ(head().wave_count, 4);
    EXPECT_FLOAT_EQ(head().wave, static_cast<float>(wave_at_100));
    EXPECT_FLOAT_EQ(head().spin, static_cast<float>(spin_at_70));
    EXPECT_FLOAT_EQ(head().center_color[2], static_cast<float>(center_at_30_60_90[2]));
    EXPECT_FLOAT_EQ(head().petal_color[0], static_cast<float>(petal_at_120_150_180[0]));

    // Kept values stay put in the finished step.
    ticks(*scene, 100);
    EXPECT_EQ(focus().petals, 7.0);
    EXPECT_NEAR(focus().spin, spin_at_70, tolerance);
}

// There is no minimum time in a step: a press on the scene's very first tick already moves on.
TEST_F(Focus, APressOnTheFirstTickMovesOn)
{
    press_then_wait(0);
    EXPECT_EQ(focus().step, 1);
    EXPECT_EQ(focus().petals, 5.0);
    EXPECT_EQ(select_sounds(), 1u);
}

TEST_F(Focus, RestartFromTheFinishedStep)
{
    for (int i = 0; i < 10; ++i) press(*scene);
    ticks(*scene, 299);
    ASSERT_EQ(focus().step, FocusThinker::finished_step);
    ASSERT_GT(focus().linger, 100u);
    ASSERT_NE(head().rotation, 0.0f);

    press_then_wait(0);
    EXPECT_EQ(focus().step, 0);
    EXPECT_EQ(focus().linger, 101u);  // capped at 100, then counted once in the finished step
    EXPECT_EQ(select_sounds(), 10u);  // no sound for a restart
    EXPECT_EQ(focus().petals, 5.0);
    EXPECT_EQ(focus().waves, 1.0);
    EXPECT_EQ(focus().center, (std::array<double, 3>{0.1, 0.1, 0.1}));
    EXPECT_EQ(focus().petal, (std::array<double, 3>{0.2, 0.2, 0.2}));
    EXPECT_EQ(head().rotation, 0.0f);
    EXPECT_EQ(head().spin, 0.0f);

    // Linger runs down in the design steps, and a quick redesign resumes the count.
    ticks(*scene, 40);
    EXPECT_EQ(focus().linger, 61u);
    for (int i = 0; i < 10; ++i) press(*scene);
    EXPECT_EQ(focus().linger, 43u);  // 19 ticks in steps 0 to 9, then one in the finished step
}

// A restart with little linger keeps it as it is.
TEST_F(Focus, RestartKeepsASmallLinger)
{
    for (int i = 0; i < 10; ++i) press(*scene);
    ticks(*scene, 20);
    const auto linger = focus().linger;
    press_then_wait(0);
    EXPECT_EQ(focus().linger, linger + 1);
}

TEST_F(Focus, NineHundredTicksFinishedEndTheSceneAndLaterPressesDoNothing)
{
    for (int i = 0; i < 9; ++i) press(*scene);
    press_then_wait(0);  // into the finished step; linger still 0
    ASSERT_EQ(focus().linger, 0u);
    ticks(*scene, 899);
    EXPECT_EQ(focus().linger, 899u);
    EXPECT_FALSE(focus().finished);
    EXPECT_FALSE(fade().fading_out);

    tick(*scene);
    EXPECT_TRUE(focus().finished);
    EXPECT_TRUE(fade().fading_out);
    EXPECT_EQ(audio.fades, std::vector<int>{1667});

    press_then_wait(5);
    EXPECT_EQ(focus().step, FocusThinker::finished_step);
    EXPECT_EQ(audio.fades.size(), 1u);
    EXPECT_EQ(select_sounds(), 10u);
}

TEST_F(Focus, HintsFollowLinger)
{
    FocusThinker thinker(audio);
    const auto draw = [&] {
        ostrel::renderer::RecordingSink sink;
        ostrel::renderer::RendererState state(sink);
        state.set_base_transform(ostrel::math::scale(ostrel::math::Mat3(1.0f), {0.5f, 0.5f}));
        ostrel::math::Mat3 transform(1.0f);
        thinker.draw(*scene, state, transform);
        state.flush_buffers();
        EXPECT_FALSE(sink.batches.at(0).textured);
        EXPECT_EQ(sink.batches.at(0).records.at(0).color, (std::array<float, 3>{0.9f, 0.7f, 0.8f}));
        EXPECT_FLOAT_EQ(transform[2][0], 640.0f);
        return sink.batches.back().records;
    };

    // The starting hint is fully there for 500 ticks and gone 100 ticks later.
    for (const auto& [frames, alpha] : {std::pair{1u, 0.8f}, std::pair{500u, 0.8f}, std::pair{550u, 0.4f},
                                       std::pair{700u, 0.0f}}) {
        thinker.frames = frames;
        const auto hints = draw();
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_EQ(hints[0].tex_coords, quillow::sheet::hint_start);
        EXPECT_FLOAT_EQ(hints[0].transform_col1[0], 300.0f);  // 600 wide, fixed to the screen
        EXPECT_FLOAT_EQ(hints[0].transform_col3[1], 310.0f);
        EXPECT_NEAR(hints[0].alpha, alpha, 1e-5f) << frames;
    }

    thinker.linger = 50;
    auto hints = draw();
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0].tex_coords, quillow::sheet::hint_complete);
    EXPECT_FLOAT_EQ(hints[0].transform_col3[1], 50.0f);
    EXPECT_EQ(hints[1].tex_coords, quillow::sheet::hint_restart);
    EXPECT_NEAR(hints[1].alpha, 0.4f, 1e-5f);
    thinker.linger = 1000;
    hints = draw();
    EXPECT_FLOAT_EQ(hints[1].alpha, 0.8f);
}

}  // namespace
