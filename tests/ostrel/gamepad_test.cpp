// Game controllers through SDL for real: virtual controllers plugged in and out while the input
// samples them, buttons and triggers as "fire", and rumble reaching only controllers with
// working motors.

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <sstream>
#include <string>

#include "ostrel/src/gamepad.hpp"
#include "ostrel/src/input.hpp"
#include "tests/ostrel/virtual_pad.hpp"

namespace ostrel::test {
namespace {

class GamepadTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto core = sdl::Core::init();
        ASSERT_TRUE(core) << core.error();
        core_ = *core;
        pads = gamepad::Gamepads::start(sdl::Subsystem::init(core_, SDL_INIT_GAMECONTROLLER), console);
        for (const char* name : {"a", "b", "x", "y", "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger"}) {
            input.add_pad_bind("fire", name);
        }
    }
    void TearDown() override
    {
        pads = gamepad::Gamepads();
        core_.reset();
    }

    // One frame of one think step as the loop runs it: the events pumped, then the step.
    void step()
    {
        for (SDL_Event event; SDL_PollEvent(&event) != 0;) input.pad_event(event);
        input.update(pads.update());
    }
    // `count` steps, each shown as 'P' (pressed), 'H' (held) or '.' (up).
    std::string steps(int count)
    {
        std::string shown;
        for (int i = 0; i < count; ++i) {
            step();
            shown += input.pressed("fire") ? 'P' : input.held("fire") ? 'H' : '.';
        }
        return shown;
    }

    std::shared_ptr<sdl::Core> core_;
    std::ostringstream console;
    gamepad::Gamepads pads;
    input::Input input;
};

TEST_F(GamepadTest, GamepadStartSaysOnceThatTheKeyboardPlays)
{
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "this machine has a controller plugged in";
    EXPECT_EQ(console.str(), "No game controller found: playing with the keyboard\n");
    VirtualPad pad;
    step();
    step();
    EXPECT_EQ(console.str(), "No game controller found: playing with the keyboard\n") << "hot-plug says nothing";
}

TEST_F(GamepadTest, GamepadFaceButtonsAndShouldersPressStartAndBackDoNot)
{
    struct Case {
        SDL_GameControllerButton button;
        bool interacts;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, true},         {SDL_CONTROLLER_BUTTON_B, true},
        {SDL_CONTROLLER_BUTTON_X, true},         {SDL_CONTROLLER_BUTTON_Y, true},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true},
        {SDL_CONTROLLER_BUTTON_START, false},    {SDL_CONTROLLER_BUTTON_BACK, false},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, false},
    };
    // Plugged in after the start: it works from the next step on.
    VirtualPad pad;
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        step();
        ASSERT_FALSE(input.held("fire"));
        pad.set_button(c.button, true);
        step();
        EXPECT_EQ(input.pressed("fire"), c.interacts);
        step();
        EXPECT_EQ(input.held("fire"), c.interacts);
        EXPECT_FALSE(input.pressed("fire"));
        pad.set_button(c.button, false);
    }
}

// A tap that begins and ends between two steps, seen only in the events the loop pumps.
TEST_F(GamepadTest, GamepadTapBetweenTwoStepsStillCounts)
{
    VirtualPad pad;
    step();
    for (const bool trigger : {false, true}) {
        SCOPED_TRACE(trigger ? "trigger" : "button");
        if (trigger) {
            pad.set_trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.9);
            pad.set_trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.0);
        } else {
            pad.set_button(SDL_CONTROLLER_BUTTON_B, true);
            pad.set_button(SDL_CONTROLLER_BUTTON_B, false);
        }
        EXPECT_EQ(steps(2), "P.");
    }
}

// A player tapping faster than a loaded machine draws: each tap of one slow frame, on buttons and
// a trigger of two controllers, is pressed at a step of its own, a step let go between them.
TEST_F(GamepadTest, GamepadEveryTapOfASlowFrameIsAPressOfItsOwn)
{
    VirtualPad first;
    VirtualPad second;
    step();
    first.set_button(SDL_CONTROLLER_BUTTON_A, true);
    first.set_button(SDL_CONTROLLER_BUTTON_A, false);
    second.set_trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.8);
    second.set_trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0);
    second.set_trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.1);
    first.set_button(SDL_CONTROLLER_BUTTON_A, true);
    first.set_button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(steps(7), "P.P.P..");

    // A control going down while another holds the action is the same hold, on the same
    // controller or another; one let go and pressed again before the step is a press of its own.
    first.set_button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(steps(1), "P");
    first.set_button(SDL_CONTROLLER_BUTTON_B, true);
    second.set_button(SDL_CONTROLLER_BUTTON_X, true);
    EXPECT_EQ(steps(1), "H");
    for (const auto button : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B}) first.set_button(button, false);
    second.set_button(SDL_CONTROLLER_BUTTON_X, false);
    first.set_button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(steps(3), ".PH");
}

TEST_F(GamepadTest, GamepadTriggerPastHalfTravelIsHeld)
{
    VirtualPad pad;
    for (auto trigger : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}) {
        SCOPED_TRACE(SDL_GameControllerGetStringForAxis(trigger));
        pad.set_trigger(trigger, 0.45);
        step();
        EXPECT_FALSE(input.held("fire"));
        pad.set_trigger(trigger, 0.55);
        step();
        EXPECT_TRUE(input.pressed("fire"));
        pad.set_trigger(trigger, 1.0);
        step();
        EXPECT_TRUE(input.held("fire"));
        EXPECT_FALSE(input.pressed("fire"));
        pad.set_trigger(trigger, 0.0);
        step();
        EXPECT_FALSE(input.held("fire"));
    }
}

TEST_F(GamepadTest, GamepadUnpluggedWhileHeldIsReleasedAtTheNextStep)
{
    auto pad = std::make_unique<VirtualPad>();
    pad->set_button(SDL_CONTROLLER_BUTTON_A, true);
    step();
    ASSERT_TRUE(input.held("fire"));
    pad.reset();
    step();
    EXPECT_FALSE(input.held("fire"));
    EXPECT_EQ(pads.count(), 0u);

    // Plugged in again, held from the start: a new press.
    VirtualPad again;
    again.set_button(SDL_CONTROLLER_BUTTON_A, true);
    step();
    EXPECT_TRUE(input.pressed("fire"));
}

TEST_F(GamepadTest, GamepadSecondControllerWorksAlongsideTheFirst)
{
    VirtualPad first;
    VirtualPad second;
    first.set_button(SDL_CONTROLLER_BUTTON_A, true);
    step();
    EXPECT_TRUE(input.pressed("fire"));
    EXPECT_EQ(pads.count(), 2u);
    // The second joins in and the first lets go: held throughout, never pressed again.
    second.set_trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0);
    step();
    first.set_button(SDL_CONTROLLER_BUTTON_A, false);
    step();
    EXPECT_TRUE(input.held("fire"));
    EXPECT_FALSE(input.pressed("fire"));
    second.unplug();
    step();
    EXPECT_FALSE(input.held("fire"));
    // The first still answers after the second has gone.
    first.set_button(SDL_CONTROLLER_BUTTON_Y, true);
    step();
    EXPECT_TRUE(input.pressed("fire"));
}

TEST_F(GamepadTest, GamepadRumbleReachesOnlyWorkingMotorsAndFailuresChangeNothing)
{
    VirtualPad working;
    VirtualPad without(VirtualPad::Motors::none);
    VirtualPad failing(VirtualPad::Motors::failing);
    step();
    ASSERT_EQ(pads.count(), 3u);
    pads.rumble({.low = 1000, .high = 2000, .duration_ms = 1000});
    pads.rumble({.low = 1000, .high = 2000, .duration_ms = 1000});
    pads.rumble({.low = 3000, .high = 0, .duration_ms = 1000});
    pads.rumble({});
    EXPECT_EQ(working.rumble, (std::vector<VirtualPad::Request>{{1000, 2000}, {3000, 0}, {0, 0}}))
        << "SDL passes on only changes";
    // A failing controller is still an input.
    failing.set_button(SDL_CONTROLLER_BUTTON_B, true);
    step();
    EXPECT_TRUE(input.pressed("fire"));
}

}  // namespace
}  // namespace ostrel::test
