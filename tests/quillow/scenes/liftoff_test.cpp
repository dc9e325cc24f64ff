// The lift-off scene: the charge needs a thousand held ticks, taps never launch, and after the
// launch the camera climbs past -4000 in 225 ticks and ends the scene.

#include <gtest/gtest.h>

#include <algorithm>

#include "quillow/src/entities/flower.hpp"
#include "quillow/src/entities/sky.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/liftoff.hpp"
#include "tests/quillow/scenes/message_log.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::audio::Slot;
using quillow::entities::flower::LiftoffFlowerThinker;
using quillow::entities::sky::StarThinker;
namespace msg = quillow::messages;
using quillow::scenes::liftoff::LiftoffThinker;
using quillow::testing::draw_scene;
using quillow::testing::entity_thinker;
using quillow::testing::scene_thinker;

class LiftoffTest : public quillow::testing::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        scene = quillow::scenes::liftoff::make_scene(audio);
        quillow::testing::attach_log(*scene, log);
    }
    [[nodiscard]] const LiftoffThinker& thinker() const { return scene_thinker<LiftoffThinker>(*scene, 0); }
    [[nodiscard]] std::size_t count(Slot slot) const { return std::ranges::count(audio.sounds, slot); }

    std::unique_ptr<ostrel::scene::Scene> scene;
    quillow::testing::MessageLog log;
};

TEST_F(LiftoffTest, StarsAboveTheViewAndOneFlowerAtItsFoot)
{
    ASSERT_EQ(scene->waiting_entity_count(), 801u);
    for (std::size_t k = 0; k < 800; ++k) {
        const auto& star = scene->waiting_entity(k);
        ASSERT_NO_THROW((void)entity_thinker<StarThinker>(star));
        EXPECT_GE(star.y, -8000.0);
        EXPECT_LT(star.y, -2000.0);
        EXPECT_GE(star.x, -2000.0);
        EXPECT_LT(star.x, 2000.0);
    }
    const auto& flower = scene->waiting_entity(800);
    EXPECT_EQ(flower.x, 0.0);
    EXPECT_EQ(flower.y, 600.0);
    EXPECT_EQ(entity_thinker<LiftoffFlowerThinker>(flower).stem_length, 600.0f);
    EXPECT_EQ(scene_thinker<quillow::scenes::fadethinker::FadeThinker>(*scene, 1).next_scene, 7);
}

TEST_F(LiftoffTest, ThousandHeldTicksLaunchNineHundredNinetyNineDoNot)
{
    keyboard[space_scancode] = 1;
    ticks(*scene, 999);
    EXPECT_FALSE(thinker().launched);
    EXPECT_EQ(count(Slot::sound_liftoff), 0u);
    EXPECT_GT(count(Slot::sound_charge), 0u) << "charging ticks a sound";
    tick(*scene);
    EXPECT_TRUE(thinker().launched);
    EXPECT_EQ(thinker().charge, 1.0);
    EXPECT_EQ(log.first<msg::Liftoff>(), 1000u);
    EXPECT_EQ(count(Slot::sound_liftoff), 1u);
}

TEST_F(LiftoffTest, TapsNeverLaunch)
{
    // A tenth of a second down every two seconds, for five minutes.
    for (int step = 0; step < 18000; ++step) {
        keyboard[space_scancode] = step % 120 < 6 ? 1 : 0;
        tick(*scene);
    }
    EXPECT_FALSE(thinker().launched);
    EXPECT_LE(thinker().charge, 0.006 + 1e-9);
    EXPECT_EQ(log.count<msg::Liftoff>(), 0u);
    EXPECT_EQ(log.count<msg::EndScene>(), 0u);
}

TEST_F(LiftoffTest, CameraPassesMinus4000On225thTickFromLaunchThenTheSceneEnds)
{
    keyboard[space_scancode] = 1;
    ticks(*scene, 1000);
    const std::uint64_t launch = log.first<msg::Liftoff>();
    ASSERT_NE(launch, 0u);
    keyboard[space_scancode] = 0;
    float camera_before = 0.0f;
    while (log.first<msg::EndScene>() == 0 && log.tick < launch + 400) {
        camera_before = thinker().camera_y;
        tick(*scene);
    }
    EXPECT_EQ(log.first<msg::EndScene>() - launch + 1, 225u);
    EXPECT_GT(camera_before, -4000.0f);
    EXPECT_LE(thinker().camera_y, -4000.0f);
    EXPECT_GT(thinker().zoom, 1.0f);
    EXPECT_GT(thinker().dusk, 0.0f);
    EXPECT_EQ(count(Slot::sound_liftoff), 1u);
    // The launched blossom rises off its stem and the charge no longer ticks.
    const auto charges = count(Slot::sound_charge);
    ticks(*scene, 50);
    EXPECT_EQ(count(Slot::sound_charge), charges);
    const auto& flower = entity_thinker<LiftoffFlowerThinker>(scene->entity(800));
    EXPECT_TRUE(flower.launched);
    EXPECT_LT(flower.lift, -1000.0f);
    // The music fade is asked for once, when the scene ends.
    EXPECT_EQ(audio.fades, std::vector<int>{1667});
    EXPECT_TRUE(audio.music.empty());
}

TEST_F(LiftoffTest, SkyDarkensFromOrangeToDeepBlue)
{
    const auto background = [&] { return draw_scene(*scene).front().records.front().color; };
    EXPECT_EQ(background(), (std::array{1.0f, 0.5f, 0.29f}));
    keyboard[space_scancode] = 1;
    ticks(*scene, 1000);
    keyboard[space_scancode] = 0;
    ticks(*scene, 300);
    const auto dusk = background();
    EXPECT_NEAR(dusk[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dusk[1], 0.0f, 1e-6f);
    EXPECT_EQ(dusk[2], 0.29f);
}

}  // namespace
