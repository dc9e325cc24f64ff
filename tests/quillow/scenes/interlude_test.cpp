// The interludes: a picture for four seconds that no key can skip, then the next scene.

#include <gtest/gtest.h>

#include "quillow/sheet/regions.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/interlude.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/quillow/scenes/message_log.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

namespace msg = quillow::messages;
using quillow::scenes::fadethinker::FadeThinker;
using quillow::testing::scene_thinker;

class InterludeTest : public quillow::testing::GameFixture {};

TEST_F(InterludeTest, EndsAtTick240AndShowsItsPicture)
{
    struct Case {
        std::uint8_t number;
        std::array<float, 4> region;
        std::uint8_t next;
    };
    for (const Case& c : {Case{4, quillow::sheet::interlude_rest, 5}, Case{5, quillow::sheet::interlude_bud, 6}}) {
        SCOPED_TRACE(static_cast<int>(c.number));
        auto scene = quillow::scenes::story::make_scene(c.number, audio);
        quillow::testing::MessageLog log;
        // Attached before the first tick, so that the ticks in the log agree with `step`.
        quillow::testing::attach_log(*scene, log);
        for (int step = 1; step <= 300; ++step) {
            keyboard[interact_key] = step % 2;  // mashing the key changes nothing
            tick(*scene);
        }
        EXPECT_EQ(log.first<msg::EndScene>(), 240u);
        // Nothing here calls switch_scenes, so the scene runs on past its end and sends EndScene
        // on each tick from 240 to 300, which is 300 - 240 + 1 = 61 messages.
        EXPECT_EQ(log.count<msg::EndScene>(), 61u);
        const auto& fade = scene_thinker<FadeThinker>(*scene, 1);
        EXPECT_EQ(fade.next_scene, c.next);
        EXPECT_FALSE(fade.fade_music);
        // Both cases share one audio, so these lists have to stay empty across both scenes. An
        // interlude neither starts nor fades a track, which lets the music from before it carry
        // on.
        EXPECT_TRUE(audio.music.empty());
        EXPECT_TRUE(audio.fades.empty());

        const auto batches = quillow::testing::draw_scene(*scene);
        // Background first, then the picture. More batches may follow, since the fade has begun by
        // tick 300 and draws its veil last.
        ASSERT_GE(batches.size(), 2u);
        EXPECT_EQ(batches[0].records.front().color, (std::array{0.9f, 0.9f, 0.9f}));
        // A 100-unit square in the middle of the screen.
        ASSERT_TRUE(batches[1].textured);
        const auto& picture = batches[1].records.front();
        EXPECT_EQ(picture.tex_coords, c.region);
        EXPECT_EQ(picture.transform_col1, (std::array{100.0f, 0.0f}));
        EXPECT_EQ(picture.transform_col2, (std::array{0.0f, 100.0f}));
        EXPECT_EQ(picture.transform_col3, (std::array{640.0f, 360.0f}));
        // The offset centres the unit square before it is scaled: x runs from 640 - 50 = 590 to
        // 690, and y from 310 to 410.
        EXPECT_EQ(picture.transform_offset, (std::array{-0.5f, -0.5f}));
    }
}

}  // namespace
