/*
 * Checks the white veil that fades a scene in and out, and the order in which the scenes follow
 * one another. The first seven tests call the thinker directly on an empty scene, so one call to
 * think is one tick; the last two build real scenes with make_scene, and the final one plays them
 * in turn. Control runs from an EndScene message to a rising level, then to a switch request left
 * in the context, and ends in switch_scenes, which puts the next scene in place and clears the
 * request. Music fades are read back from the list that the fixture's audio keeps.
 */
#include "quillow/src/scenes/fadethinker.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "ostrel/src/renderer/batch.hpp"
#include "quillow/src/messages.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/scenes/focus.hpp"
#include "quillow/src/scenes/growing.hpp"
#include "quillow/src/scenes/interlude.hpp"
#include "quillow/src/scenes/intro.hpp"
#include "quillow/src/scenes/liftoff.hpp"
#include "quillow/src/scenes/petalflight.hpp"
#include "quillow/src/scenes/space.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::messages::Message;
using quillow::scenes::fadethinker::FadeThinker;
using quillow::scenes::story::make_scene;
using quillow::testing::scene_thinker;
namespace msg = quillow::messages;

// Whether the scene's first scene thinker is a `T`, the thinker that makes each scene what it is.
template <class T>
bool first_thinker_is(const ostrel::scene::Scene& scene)
{
    // The count is checked first so that an empty scene is never asked for thinker 0. Casting a
    // pointer gives null for another type, where casting a reference would throw.
    return scene.thinker_count() > 0 && dynamic_cast<const T*>(&scene.thinker(0)) != nullptr;
}

// Whether the scene is an interlude showing `picture`.
bool interlude_showing(const ostrel::scene::Scene& scene, const quillow::sheet::Rect& picture)
{
    using quillow::scenes::interlude::InterludeThinker;
    const auto* thinker = scene.thinker_count() > 0 ? dynamic_cast<const InterludeThinker*>(&scene.thinker(0)) : nullptr;
    // Both interludes have the same thinker type, so only the region tells them apart.
    return thinker != nullptr && thinker->region == picture;
}

// GoogleTest builds a new fixture object for each test, so `fade` starts from its initial level
// every time.
class Fade : public quillow::testing::GameFixture {
protected:
    void think(int count = 1)
    {
        for (int i = 0; i < count; ++i) fade.think(scene, context);
    }
    void end_scene() { fade.handle_message(Message{msg::EndScene{}}, scene, context); }

    ostrel::scene::Scene scene;
    FadeThinker fade{1, true, audio};  // the intro's: next is the focus scene
};

// After 100 ticks a trace of the veil must be left, and the next tick has to land on exactly 0.
// The 50 further ticks show that it rests there and that clearing alone asks for no switch.
TEST_F(Fade, ClearsIn101Ticks)
{
    think(100);
    EXPECT_GT(fade.level, 0.0f);
    think();
    EXPECT_EQ(fade.level, 0.0f);
    think(50);
    EXPECT_EQ(fade.level, 0.0f);
    EXPECT_FALSE(context.switch_requested());
}

// The next scene is asked for on the tick the veil is fully white, and again on every further
// tick until the switch; what the loop then switches to is a fresh focus scene.
TEST_F(Fade, FadeOutAsksForTheNextSceneOnTheTickItIsWhite)
{
    // Clears the veil first, so that the fade-out is measured over its full length, 101 ticks from
    // 0 to 1.
    think(101);
    end_scene();
    think(100);
    EXPECT_LT(fade.level, 1.0f);
    EXPECT_FALSE(context.switch_requested());

    think();
    EXPECT_EQ(fade.level, 1.0f);
    ASSERT_TRUE(context.switch_requested());
    think();
    EXPECT_TRUE(context.switch_requested());

    auto current = std::make_unique<ostrel::scene::Scene>();
    ASSERT_TRUE(ostrel::gameloop::switch_scenes(context, current));
    EXPECT_NO_THROW((void)scene_thinker<quillow::scenes::focus::FocusThinker>(*current, 0));
    EXPECT_EQ(current->thinker_count(), 2u) << "its own thinker and its fade thinker";
    EXPECT_FALSE(context.switch_requested());
}

// Turning after 30 ticks needs about 30 more to reach white, against 101 from a clear veil, so a
// level that jumped to 0 or 1 on the turn would miss the range. One tick either way is allowed,
// and the limit of 200 ends the loop if no switch is ever requested.
TEST_F(Fade, EndSceneWhileFadingInTurnsBackFromTheCurrentLevel)
{
    think(30);
    end_scene();
    int ticks_to_white = 0;
    while (!context.switch_requested() && ticks_to_white < 200) {
        think();
        ticks_to_white += 1;
    }
    EXPECT_GE(ticks_to_white, 29);
    EXPECT_LE(ticks_to_white, 31);
}

// A scene may repeat EndScene on every tick once it is over, as the interludes do, so five of them
// must leave a single fade in the list. The second thinker, made with false, still fades the
// picture out but adds no entry.
TEST_F(Fade, MusicFadeIsAskedForOnceAndOnlyWhenSet)
{
    for (int i = 0; i < 5; ++i) end_scene();
    fade.handle_message(Message{msg::HeadResetSpin{}}, scene, context);
    EXPECT_EQ(audio.fades, std::vector<int>{1667});
    EXPECT_TRUE(fade.fading_out);

    FadeThinker quiet(4, false, audio);
    quiet.handle_message(Message{msg::EndScene{}}, scene, context);
    EXPECT_TRUE(quiet.fading_out);
    EXPECT_EQ(audio.fades.size(), 1u);
}

TEST_F(Fade, OtherMessagesLeaveItAlone)
{
    const std::initializer_list<Message> others = {msg::PetalWind{1.0}, msg::HeadShape{5, 0, 1, 0}, msg::Liftoff{},
                                                   msg::FlowerBloomed{}};
    for (const Message& other : others) {
        fade.handle_message(other, scene, context);
    }
    EXPECT_FALSE(fade.fading_out);
    EXPECT_TRUE(audio.fades.empty());
}

TEST_F(Fade, LevelStaysInRangeAndNotANumberClears)
{
    // NaN compares false with everything, so a plain clamp can let it through and the veil would
    // never clear or turn white.
    fade.level = std::numeric_limits<float>::quiet_NaN();
    think();
    EXPECT_EQ(fade.level, 0.0f);
    fade.level = 7.0f;
    think();
    EXPECT_EQ(fade.level, 1.0f);
}

TEST_F(Fade, VeilIsWhiteAtTheLevelAndAbsentWhenClear)
{
    ostrel::renderer::RecordingSink sink;
    ostrel::renderer::RendererState state(sink);
    ostrel::math::Mat3 transform(1.0f);
    fade.level = 0.25f;
    fade.post_draw(scene, state, transform);
    state.flush_buffers();
    ASSERT_EQ(sink.batches.size(), 1u);
    EXPECT_FALSE(sink.batches[0].textured);
    EXPECT_EQ(sink.batches[0].records.at(0).color, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(sink.batches[0].records.at(0).alpha, 0.25f);

    fade.level = 0.0f;
    fade.post_draw(scene, state, transform);
    // The sink still holds the batch from the first flush, so a count that stays at 1 means the
    // clear veil drew nothing.
    state.flush_buffers();
    EXPECT_EQ(sink.batches.size(), 1u);
}

// Only the low three bits choose the scene.
TEST_F(Fade, DispatchUsesTheLowThreeBits)
{
    // In binary 8 is 1000, which ends in 000 like 0; below, 9 is 1001 and 0xf9 is 11111001, which
    // both end in 001 and so give scene 1.
    for (const std::uint8_t number : {std::uint8_t{0}, std::uint8_t{8}}) {
        const auto intro = make_scene(number, audio);
        EXPECT_EQ(intro->waiting_entity_count(), 1122u);
        EXPECT_NO_THROW((void)scene_thinker<quillow::scenes::intro::IntroSceneThinker>(*intro, 0));
    }
    for (const std::uint8_t number : {std::uint8_t{1}, std::uint8_t{9}, std::uint8_t{0xf9}}) {
        const auto focus = make_scene(number, audio);
        EXPECT_NO_THROW((void)scene_thinker<quillow::scenes::focus::FocusThinker>(*focus, 0));
    }
}

// The order of play as the player meets it: ending each scene fades to white and brings the
// next one, and the music fades with the picture except where one track carries on from the petal
// flight through both interludes. Nothing in the space scene ends it; if it ended, the intro
// would follow.
TEST_F(Fade, EndingEachSceneBringsTheNextInTheOrderOfPlay)
{
    struct Step {
        const char* name;
        // A plain function pointer is enough, because the template instances and the lambdas below
        // capture nothing.
        bool (*is)(const ostrel::scene::Scene& scene);
        bool music_fades;
    };
    const Step order[] = {
        {"intro", first_thinker_is<quillow::scenes::intro::IntroSceneThinker>, true},
        {"focus", first_thinker_is<quillow::scenes::focus::FocusThinker>, true},
        {"growing", first_thinker_is<quillow::scenes::growing::GrowingThinker>, true},
        {"petal flight", first_thinker_is<quillow::scenes::petalflight::PetalSceneThinker>, false},
        {"first interlude", [](const ostrel::scene::Scene& s) { return interlude_showing(s, quillow::sheet::interlude_rest); },
         false},
        {"second interlude", [](const ostrel::scene::Scene& s) { return interlude_showing(s, quillow::sheet::interlude_bud); },
         false},
        {"lift-off", first_thinker_is<quillow::scenes::liftoff::LiftoffThinker>, true},
        {"space", first_thinker_is<quillow::scenes::space::SpaceThinker>, true},
        {"intro again", first_thinker_is<quillow::scenes::intro::IntroSceneThinker>, true},
    };
    auto current = make_scene(quillow::scenes::story::intro, audio);
    // Each round also looks at the entry after it, so nine entries give eight changes and the last
    // entry's music_fades is not read.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        SCOPED_TRACE(order[i].name);
        ASSERT_TRUE(order[i].is(*current));
        // The list keeps growing over the whole run, so each round compares against its own
        // starting size.
        const std::size_t fades = audio.fades.size();
        msg::broadcast(*current, msg::EndScene{});
        int ticks = 0;
        // A switch ends the loop at once and leaves the new scene in `current`. After 400 ticks
        // without one the loop gives up, and the check on the next scene fails instead of the test
        // hanging.
        do {
            tick(*current);
        } while (!ostrel::gameloop::switch_scenes(context, current) && ++ticks < 400);
        EXPECT_EQ(audio.fades.size() - fades, order[i].music_fades ? 1u : 0u);
        EXPECT_TRUE(order[i + 1].is(*current)) << "the scene after it is not the " << order[i + 1].name;
    }
}

}  // namespace
