// The lift-off scene: the charge needs a thousand held ticks, taps never launch, and after the
// launch the camera climbs past -4000 in 225 ticks and ends the scene. Played with a game
// controller too (SDL's virtual one), which rumbles with the charge and at the launch.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "quillow/src/entities/flower.hpp"
#include "quillow/src/entities/sky.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/liftoff.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/ostrel/virtual_pad.hpp"
#include "tests/quillow/scenes/message_log.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::audio::Slot;
using quillow::entities::flower::LiftoffFlowerThinker;
using quillow::entities::sky::StarThinker;
namespace msg = quillow::messages;
using quillow::scenes::liftoff::LiftoffThinker;
using namespace quillow::testing;

// Every test starts with a fresh lift-off scene whose messages go to `log`. The listener is added
// after the scene's own thinkers, so indices 0 and 1 still mean the lift-off and the fade.
class LiftoffTest : public quillow::testing::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        scene = quillow::scenes::story::make_scene(quillow::scenes::story::liftoff, audio);
        quillow::testing::attach_log(*scene, log);
    }
    // Looks the thinker up on each call, so it stays right after a test puts a new scene in
    // `scene`. A replaced scene has no listener, so such tests read the thinker and not `log`.
    [[nodiscard]] const LiftoffThinker& thinker() const { return scene_thinker<LiftoffThinker>(*scene, 0); }
    [[nodiscard]] std::size_t count(Slot slot) const { return std::ranges::count(audio.sounds, slot); }

    std::unique_ptr<ostrel::scene::Scene> scene;
    // The listener in the scene keeps a pointer to this object, so it must stay in place for as
    // long as the scene ticks.
    quillow::testing::MessageLog log;
};

TEST_F(LiftoffTest, StarsAboveTheViewAndOneFlowerAtItsFoot)
{
    // The 800 stars come first and the flower last, which fixes the flower at index 800 here and
    // in the later tests.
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
    keyboard[interact_key] = 1;
    ticks(*scene, 999);
    EXPECT_FALSE(thinker().launched);
    EXPECT_EQ(count(Slot::sound_liftoff), 0u);
    EXPECT_GT(count(Slot::sound_charge), 0u) << "charging ticks a sound";
    tick(*scene);
    EXPECT_TRUE(thinker().launched);
    // Compared exactly: a full charge has to be precisely 1.0, not a sum of small steps that ends
    // near it.
    EXPECT_EQ(thinker().charge, 1.0);
    // The log counts steps from 1, so 1000 means the message came in the very tick that filled the
    // charge.
    EXPECT_EQ(log.first<msg::Liftoff>(), 1000u);
    EXPECT_EQ(count(Slot::sound_liftoff), 1u);
}

TEST_F(LiftoffTest, TapsNeverLaunch)
{
    // A tenth of a second down every two seconds, for five minutes.
    for (int step = 0; step < 18000; ++step) {
        // Six ticks down and 114 up. The 150 taps hold the key for 900 ticks in all.
        keyboard[interact_key] = step % 120 < 6 ? 1 : 0;
        tick(*scene);
    }
    EXPECT_FALSE(thinker().launched);
    // One tap adds at most 6 * 0.001 = 0.006. The bound shows that the charge drains between taps;
    // without draining, 900 held ticks would leave it near 0.9.
    EXPECT_LE(thinker().charge, 0.006 + 1e-9);
    EXPECT_EQ(log.count<msg::Liftoff>(), 0u);
    EXPECT_EQ(log.count<msg::EndScene>(), 0u);
}

TEST_F(LiftoffTest, CameraPassesMinus4000On225thTickFromLaunchThenTheSceneEnds)
{
    keyboard[interact_key] = 1;
    ticks(*scene, 1000);
    const std::uint64_t launch = log.first<msg::Liftoff>();
    // first() gives 0 when no message came, which would make the limit and the difference below
    // meaningless.
    ASSERT_NE(launch, 0u);
    keyboard[interact_key] = 0;
    float camera_before = 0.0f;
    // The extra limit of 400 ticks ends the loop if the scene never ends. camera_before keeps the
    // height from before the latest tick, so the two checks below show that the final tick is the
    // one that crosses -4000.
    while (log.first<msg::EndScene>() == 0 && log.tick < launch + 400) {
        camera_before = thinker().camera_y;
        tick(*scene);
    }
    // The launch tick counts as the first, hence the + 1: a launch at 1000 puts the end of the
    // scene at 1224.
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
    // Draws the scene anew on each call and takes the first record of the first batch, the
    // background behind everything else.
    const auto background = [&] { return draw_scene(*scene).front().records.front().color; };
    EXPECT_EQ(background(), (std::array{1.0f, 0.5f, 0.29f}));
    keyboard[interact_key] = 1;
    ticks(*scene, 1000);
    keyboard[interact_key] = 0;
    // Longer than the 225 ticks of the climb, so the darkening has finished. Red and green fall to
    // zero while blue keeps its starting 0.29.
    ticks(*scene, 300);
    const auto dusk = background();
    EXPECT_NEAR(dusk[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dusk[1], 0.0f, 1e-6f);
    EXPECT_EQ(dusk[2], 0.29f);
}

// The pointer charges as a held key does: the mouse button held, or fingers on the screen taking
// turns without all lifting at once. A lift of every finger, however short, is a release that
// costs the charge a little.
TEST_F(LiftoffTest, PointerHeldForTheFullChargeLaunches)
{
    // Clears the whole event first, then fills in only the union member that belongs to its type.
    // The finger id is what tells two touches apart.
    const auto event = [](Uint32 type, SDL_FingerID finger) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
            e.button.button = SDL_BUTTON_LEFT;
        } else {
            e.tfinger.touchId = 1;
            e.tfinger.fingerId = finger;
        }
        return e;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, SDL_Event>> events;  // the tick before which each comes
        bool unbroken;                                   // held from the first tick to the launch
    };
    // In the second case one finger is down at every moment, since each lifts only after the other
    // has landed. In the third, no finger is down for the single tick at t = 600.
    const Case cases[] = {
        {"mouse button", {{0, event(SDL_MOUSEBUTTONDOWN, 0)}}, true},
        {"fingers taking turns",
         {{0, event(SDL_FINGERDOWN, 1)}, {300, event(SDL_FINGERDOWN, 2)}, {400, event(SDL_FINGERUP, 1)},
          {700, event(SDL_FINGERDOWN, 1)}, {800, event(SDL_FINGERUP, 2)}},
         true},
        {"every finger lifted for a moment",
         {{0, event(SDL_FINGERDOWN, 1)}, {300, event(SDL_FINGERDOWN, 2)}, {400, event(SDL_FINGERUP, 1)},
          {600, event(SDL_FINGERUP, 2)}, {601, event(SDL_FINGERDOWN, 2)}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene = quillow::scenes::story::make_scene(quillow::scenes::story::liftoff, audio);
        // A new Input forgets buttons and fingers the previous case left down; its bindings are
        // gone too, so they are set again.
        context.input = ostrel::input::Input();
        quillow::controls::bind(context.input);
        int launched_at = 0;
        for (int t = 0; t < 1500 && launched_at == 0; ++t) {
            for (const auto& [at, e] : c.events) {
                // Events for t arrive before tick t + 1, so a press at 0 already counts in the
                // first tick and an unbroken hold launches on tick 1000.
                if (at == t) context.input.pointer_event(e);
            }
            tick(*scene);
            if (thinker().launched) launched_at = t + 1;
        }
        if (c.unbroken) {
            EXPECT_EQ(launched_at, 1000);
        } else {
            // The gap costs its own tick plus a small loss of charge, but must not start the
            // charge over, so the launch falls within 1001 to 1009.
            EXPECT_GT(launched_at, 1000);
            EXPECT_LT(launched_at, 1010);
        }
    }
}

// The same scene with SDL's controller subsystem up and virtual controllers plugged in.
class LiftoffGamepadTest : public LiftoffTest {
protected:
    void SetUp() override
    {
        LiftoffTest::SetUp();
        auto core = ostrel::sdl::Core::init();
        // A fatal failure in SetUp makes the test framework skip the test body, and the
        // dereference below needs a valid core.
        ASSERT_TRUE(core) << core.error();
        core_ = *core;
        context.gamepads =
            ostrel::gamepad::Gamepads::start(ostrel::sdl::Subsystem::init(core_, SDL_INIT_GAMECONTROLLER), console);
    }
    void TearDown() override
    {
        // Takes down in the reverse order of SetUp: the controllers and their subsystem go before
        // the SDL core they were started on.
        context.gamepads = ostrel::gamepad::Gamepads();
        core_.reset();
        LiftoffTest::TearDown();
    }
    // Ticks until the launch, at most `limit`; how many ran.
    int ticks_to_launch(int limit)
    {
        // Returns 0 if the launch has already happened, and `limit` if it never comes, so callers
        // compare the count or check `launched`.
        int n = 0;
        while (!thinker().launched && n < limit) {
            tick(*scene);
            ++n;
        }
        return n;
    }

    std::shared_ptr<ostrel::sdl::Core> core_;
    std::ostringstream console;
};

using ostrel::test::VirtualPad;

TEST_F(LiftoffGamepadTest, GamepadHeldForTheFullChargeLaunches)
{
    for (const bool trigger : {false, true}) {
        SCOPED_TRACE(trigger ? "right trigger" : "A button");
        scene = quillow::scenes::story::make_scene(quillow::scenes::story::liftoff, audio);
        // Plugged in and opened at a step of its own, then held from the next one on.
        VirtualPad pad;
        // This tick runs before the press and is left out of the count, so the result is still
        // exactly the 1000 held ticks.
        tick(*scene);
        if (trigger) {
            pad.set_trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0);
        } else {
            pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
        }
        EXPECT_EQ(ticks_to_launch(2000), 1000);
    }
}

TEST_F(LiftoffGamepadTest, GamepadTapsNeverLaunch)
{
    VirtualPad pad;
    // A tenth of a second down every two seconds, for five minutes.
    for (int step = 0; step < 18000; ++step) {
        // Sends only the changes, down at step 0 and up at step 6 of each 120, because the virtual
        // button keeps its state between calls.
        if (step % 120 == 0 || step % 120 == 6) pad.set_button(SDL_CONTROLLER_BUTTON_X, step % 120 == 0);
        tick(*scene);
    }
    EXPECT_FALSE(thinker().launched);
    EXPECT_EQ(log.count<msg::Liftoff>(), 0u);
}

TEST_F(LiftoffGamepadTest, GamepadRumbleGrowsWithTheChargeStopsOnReleaseAndPulsesAtLaunch)
{
    VirtualPad pad;
    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    ticks(*scene, 600);
    // A copy, because the pad goes on adding requests to its own list in the later steps.
    const auto charging = pad.rumble;
    // Fatal, since front() and back() below need entries.
    ASSERT_GE(charging.size(), 10u) << "the strength follows the charge in steps";
    EXPECT_GT(charging.front().low, 0u);
    EXPECT_LT(charging.front().low, 0x2000u) << "faint at first";
    // Equal neighbours are allowed; what must not happen is a drop in either motor while the
    // charge grows.
    for (std::size_t i = 1; i < charging.size(); ++i) {
        EXPECT_GE(charging[i].low, charging[i - 1].low) << "request " << i;
        EXPECT_GE(charging[i].high, charging[i - 1].high) << "request " << i;
    }
    // The rise has to exceed 0x2000, an eighth of the 16-bit range, so a rumble that barely
    // changes does not pass.
    EXPECT_GT(charging.back().low, charging.front().low + 0x2000u);

    pad.set_button(SDL_CONTROLLER_BUTTON_A, false);
    ticks(*scene, 5);
    EXPECT_EQ(pad.rumble.back(), (VirtualPad::Request{0, 0})) << "letting go stops it";

    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    ticks_to_launch(2000);
    ASSERT_TRUE(thinker().launched);
    EXPECT_EQ(pad.rumble.back(), (VirtualPad::Request{0xFFFF, 0xFFFF})) << "a strong pulse at the launch";
    const auto at_launch = pad.rumble.size();
    ticks(*scene, 60);
    EXPECT_EQ(pad.rumble.size(), at_launch) << "nothing more after the launch";

    // The pulse is short: SDL ends it on its own within a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // SDL times the pulse by the real clock and notices its end only when updated. No scene ticks
    // run here, so the loop updates SDL itself, with five seconds as the limit.
    while (pad.rumble.back() != VirtualPad::Request{0, 0} && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SDL_GameControllerUpdate();
    }
    EXPECT_EQ(pad.rumble.back(), (VirtualPad::Request{0, 0}));
}

TEST_F(LiftoffGamepadTest, GamepadWithoutWorkingMotorsPlaysAlikeAndPrintsNothing)
{
    for (const auto motors : {VirtualPad::Motors::none, VirtualPad::Motors::failing}) {
        SCOPED_TRACE(motors == VirtualPad::Motors::none ? "no motors" : "failing motors");
        scene = quillow::scenes::story::make_scene(quillow::scenes::story::liftoff, audio);
        // The stream gathers text over both rounds, so each round compares with what was there
        // when it began.
        const std::string said = console.str();
        VirtualPad pad(motors);
        pad.set_button(SDL_CONTROLLER_BUTTON_B, true);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Only the play itself runs under capture. Both captures end before the checks, so failure
        // messages still reach the real output.
        const int n = ticks_to_launch(2000);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(n, 1000);
        EXPECT_TRUE(pad.rumble.empty());
        EXPECT_EQ(out + err, "");
        EXPECT_EQ(console.str(), said);
    }
}

}  // namespace
