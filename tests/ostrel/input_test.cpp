// Input actions over a fake keyboard array, fake controller states and SDL's mouse and finger
// events made by hand: held and pressed across updates, binding rules and names that match nothing.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "ostrel/src/input.hpp"
#include "tests/ostrel/panic_child.hpp"

namespace {

using namespace std::string_literals;
using ostrel::input::Input;

using Keys = std::vector<SDL_Scancode>;

std::vector<std::uint8_t> keyboard(const Keys& down, std::size_t length = SDL_NUM_SCANCODES)
{
    std::vector<std::uint8_t> state(length, 0);
    for (SDL_Scancode key : down)
        if (static_cast<std::size_t>(key) < length) state[static_cast<std::size_t>(key)] = 1;
    return state;
}

// Controller states for a frame: buttons held and axes at a value, by SDL's names.
using ostrel::gamepad::PadState;

PadState pad(std::initializer_list<SDL_GameControllerButton> buttons,
             std::initializer_list<std::pair<SDL_GameControllerAxis, int>> axes = {})
{
    PadState state;
    for (auto button : buttons) state.buttons[button] = true;
    for (auto [axis, value] : axes) state.axes[axis] = static_cast<std::int16_t>(value);
    return state;
}

// One update: the keys down and the controllers' states, and what the action must then say.
struct Frame {
    Keys keys;
    std::vector<PadState> pads;
    bool held;
    bool pressed;
};

struct Sequence {
    const char* name;
    std::vector<std::string> keys;       // key binds
    std::vector<std::string> pad_binds;  // controller binds
    std::vector<Frame> frames;
    std::size_t keyboard_length = SDL_NUM_SCANCODES;
};

void PrintTo(const Sequence& sequence, std::ostream* out)
{
    *out << sequence.name;
}

constexpr SDL_Scancode space = SDL_SCANCODE_SPACE;
constexpr SDL_Scancode z = SDL_SCANCODE_Z;
constexpr SDL_Scancode lshift = SDL_SCANCODE_LSHIFT;
constexpr auto button_a = SDL_CONTROLLER_BUTTON_A;
constexpr auto right_trigger = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;

const Sequence sequences[] = {
    {"PressHoldReleasePressAgain", {"space"}, {},
     {{{}, {}, false, false}, {{space}, {}, true, true}, {{space}, {}, true, false}, {{space}, {}, true, false},
      {{}, {}, false, false}, {{space}, {}, true, true}}},
    {"ReleasingOneOfTwoHeldKeysKeepsItHeld", {"space", "z"}, {},
     {{{space}, {}, true, true}, {{space, z}, {}, true, false}, {{z}, {}, true, false}, {{}, {}, false, false}, {{z}, {}, true, true}}},
    {"SecondKeyWhileFirstIsDownIsNoNewPress", {"z", "left shift"}, {},
     {{{lshift}, {}, true, true}, {{lshift, z}, {}, true, false}, {{lshift, z}, {}, true, false}}},
    {"UnboundKeyDoesNothing", {"space"}, {}, {{{z}, {}, false, false}, {{z, lshift}, {}, false, false}}},
    {"NamesAreCaseInsensitiveToSdl", {"Space", "LEFT SHIFT"}, {}, {{{space}, {}, true, true}, {{lshift}, {}, true, false}}},
    // A name cut at its NUL would read "space"; it must match nothing.
    {"UnknownAndMalformedNamesNeverMatch", {"no such key", "", "space\0z"s}, {},
     {{{space}, {}, false, false}, {{space, z}, {}, false, false}}},
    {"NoBindsIsNeverHeld", {}, {}, {{{space}, {}, false, false}}},
    // Scancodes at or past the end of the array are treated as up, not read.
    {"KeyPastTheEndOfTheArrayIsUp", {"space", "z"}, {}, {{{space}, {}, false, false}, {{z}, {}, true, true}}, 40},
    {"GamepadButtonPressHoldRelease", {}, {"a"},
     {{{}, {pad({})}, false, false}, {{}, {pad({button_a})}, true, true}, {{}, {pad({button_a})}, true, false},
      {{}, {pad({})}, false, false}}},
    // Half of the trigger's 0..32767 travel is 16383.5.
    {"GamepadTriggerPastHalfTravelIsHeld", {}, {"righttrigger"},
     {{{}, {pad({}, {{right_trigger, 16383}})}, false, false},
      {{}, {pad({}, {{right_trigger, 16384}})}, true, true},
      {{}, {pad({}, {{right_trigger, 32767}})}, true, false},
      {{}, {pad({}, {{right_trigger, 0}})}, false, false}}},
    // Sticks count in their positive direction only.
    {"GamepadStickBindIsPositiveHalfTravel", {}, {"leftx"},
     {{{}, {pad({}, {{SDL_CONTROLLER_AXIS_LEFTX, -32768}})}, false, false},
      {{}, {pad({}, {{SDL_CONTROLLER_AXIS_LEFTX, 20000}})}, true, true}}},
    {"GamepadAndKeyboardCombine", {"space"}, {"a"},
     {{{space}, {pad({})}, true, true}, {{space}, {pad({button_a})}, true, false}, {{}, {pad({button_a})}, true, false},
      {{}, {pad({})}, false, false}, {{}, {pad({button_a})}, true, true}}},
    {"GamepadSecondControllerAlongsideTheFirst", {}, {"a", "b"},
     {{{}, {pad({button_a}), pad({})}, true, true},
      {{}, {pad({button_a}), pad({SDL_CONTROLLER_BUTTON_B})}, true, false},
      {{}, {pad({}), pad({SDL_CONTROLLER_BUTTON_B})}, true, false},
      {{}, {pad({}), pad({})}, false, false}}},
    // A controller that went away between two updates is simply not in the list any more.
    {"GamepadGoneWhileHeldIsReleased", {}, {"a"},
     {{{}, {pad({button_a})}, true, true}, {{}, {}, false, false}, {{}, {pad({button_a})}, true, true}}},
    {"GamepadUnboundButtonsAndAxesDoNothing", {}, {"a", "lefttrigger"},
     {{{}, {pad({SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK}, {{right_trigger, 32767}})}, false, false}}},
    {"GamepadUnknownAndMalformedNamesNeverMatch", {}, {"no such button", "", "a\0b"s},
     {{{}, {pad({button_a, SDL_CONTROLLER_BUTTON_B})}, false, false}}},
    // Controller names are not key names: "x" on the keyboard does not stand for the X button.
    {"GamepadNamesAreNotKeyNames", {}, {"x"}, {{{SDL_SCANCODE_X}, {}, false, false}}},
};

class InputSequenceTest : public testing::TestWithParam<Sequence> {};

TEST_P(InputSequenceTest, HeldAndPressedFollowKeysAndControllers)
{
    const Sequence& sequence = GetParam();
    Input input;
    input.add_action("fire");
    for (const auto& key : sequence.keys) input.add_bind("fire", key);
    for (const auto& name : sequence.pad_binds) input.add_pad_bind("fire", name);
    for (std::size_t i = 0; i < sequence.frames.size(); ++i) {
        const Frame& frame = sequence.frames[i];
        input.update(keyboard(frame.keys, sequence.keyboard_length), frame.pads);
        EXPECT_EQ(input.held("fire"), frame.held) << "update " << i;
        EXPECT_EQ(input.pressed("fire"), frame.pressed) << "update " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, InputSequenceTest, testing::ValuesIn(sequences),
                         [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST(InputTest, BindsAreUniqueByteForByteInTheOrderAdded)
{
    Input input;
    for (const char* key : {"space", "return", "space", "Space", "return", "z"}) input.add_bind("fire", key);
    for (const char* name : {"a", "lefttrigger", "a", "A"}) input.add_pad_bind("fire", name);
    input.add_pointer_bind("pointer only");
    EXPECT_TRUE(input.action("pointer only").pointer);
    EXPECT_FALSE(input.action("fire").pointer);
    EXPECT_EQ(input.action("fire").binds, (std::vector<std::string>{"space", "return", "Space", "z"}));
    EXPECT_EQ(input.action("fire").pad_binds, (std::vector<std::string>{"a", "lefttrigger", "A"}));
}

TEST(InputTest, AddActionReplacesTheActionWithAFreshOne)
{
    Input input;
    input.add_bind("fire", "space");
    input.add_bind("jump", "z");
    const auto down = keyboard({space, z});
    input.update(down);
    input.update(down);
    ASSERT_TRUE(input.held("fire"));

    input.add_pad_bind("fire", "a");
    input.add_pointer_bind("fire");
    input.add_action("fire");
    EXPECT_TRUE(input.action("fire").binds.empty());
    EXPECT_TRUE(input.action("fire").pad_binds.empty());
    EXPECT_FALSE(input.action("fire").pointer);
    EXPECT_FALSE(input.held("fire"));
    EXPECT_FALSE(input.pressed("fire"));
    EXPECT_FALSE(input.action("fire").held_before);
    EXPECT_TRUE(input.held("jump"));

    input.update(down);
    EXPECT_FALSE(input.held("fire"));
}

// A misspelt action would otherwise never fire: both queries refuse a name never added.
TEST(InputDeathTest, AskingAboutAnUnregisteredActionIsFatal)
{
    for (const bool ask_pressed : {false, true}) {
        EXPECT_EXIT_WITHOUT_BOX(
            {
                ostrel::failure::install_panic_hook();
                Input input;
                input.add_bind("fire", "space");
                input.update(keyboard({space}));
                (void)(ask_pressed ? input.pressed("fier") : input.held("fier"));
                std::_Exit(0);
            },
            testing::ExitedWithCode(1),
            ostrel::test::panic_report("ostrel/src/input.cpp", "no input action is named \"fier\""));
    }
}

TEST(InputTest, RepeatedUpdatesOverOneKeyboardStatePressOnlyOnce)
{
    // Catch-up steps after a slow frame all see the same state.
    Input input;
    input.add_bind("fire", "x");
    const auto down = keyboard({SDL_SCANCODE_X});
    int presses = 0;
    for (int step = 0; step < 4; ++step) {
        input.update(down);
        presses += input.pressed("fire") ? 1 : 0;
        EXPECT_TRUE(input.held("fire"));
    }
    EXPECT_EQ(presses, 1);
}

TEST(InputTest, ATapBetweenTwoSamplesCountsForOneStep)
{
    // On a slow frame a key can go down and up again before the next step samples the keyboard.
    Input input;
    input.add_bind("fire", "z");
    input.add_bind("other", "space");
    const auto up = keyboard({});
    input.update(up);
    input.key_went_down(SDL_SCANCODE_Z);
    input.key_went_down(SDL_SCANCODE_Z);
    input.update(up);
    EXPECT_TRUE(input.pressed("fire"));
    EXPECT_FALSE(input.held("other"));
    input.update(up);
    EXPECT_FALSE(input.held("fire"));

    // A key still down when sampled is held as usual, with one press.
    input.key_went_down(SDL_SCANCODE_Z);
    const auto down = keyboard({z});
    input.update(down);
    EXPECT_TRUE(input.pressed("fire"));
    input.update(down);
    EXPECT_TRUE(input.held("fire"));
    EXPECT_FALSE(input.pressed("fire"));
}

TEST(InputTest, EveryTapOfASlowFrameIsAPressOfItsOwn)
{
    // A player tapping faster than a loaded machine draws: three taps, on two keys of the action,
    // pumped before the frame's steps run. Each is pressed at a step of its own, a step let go
    // between them, as if the steps had come between the taps.
    Input input;
    input.add_bind("fire", "z");
    input.add_bind("fire", "space");
    const auto up = keyboard({});
    input.update(up);
    for (const int key : {SDL_SCANCODE_Z, SDL_SCANCODE_SPACE, SDL_SCANCODE_Z}) {
        input.key_went_down(key);
        input.key_went_up(key);
    }
    std::string steps;
    for (int step = 0; step < 7; ++step) {
        input.update(up);
        steps += input.pressed("fire") ? 'P' : input.held("fire") ? 'H' : '.';
    }
    EXPECT_EQ(steps, "P.P.P..");

    // A second bound key going down while the first holds the action is the same hold, and a key
    // whose release went unseen is not pressed again by another down.
    input.key_went_down(SDL_SCANCODE_Z);
    input.update(keyboard({z}));
    EXPECT_TRUE(input.pressed("fire"));
    input.key_went_down(SDL_SCANCODE_SPACE);
    input.key_went_down(SDL_SCANCODE_Z);
    input.update(keyboard({z, space}));
    EXPECT_TRUE(input.held("fire"));
    EXPECT_FALSE(input.pressed("fire"));
    input.update(keyboard({z, space}));
    EXPECT_FALSE(input.pressed("fire"));
}

// ---- The pointer: SDL's mouse and finger events, as the loop hands them on -------------------

SDL_Event mouse(Uint32 type, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0)
{
    SDL_Event event{};
    event.type = type;
    event.button.type = type;
    event.button.button = button;
    event.button.which = which;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}
SDL_Event finger(Uint32 type, SDL_FingerID id, SDL_TouchID touch = 1)
{
    SDL_Event event{};
    event.type = type;
    event.tfinger.type = type;
    event.tfinger.touchId = touch;
    event.tfinger.fingerId = id;
    return event;
}
const SDL_Event left_down = mouse(SDL_MOUSEBUTTONDOWN);
const SDL_Event left_up = mouse(SDL_MOUSEBUTTONUP);
SDL_Event window_event(Uint8 what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}
const SDL_Event focus_lost = window_event(SDL_WINDOWEVENT_FOCUS_LOST);
SDL_Event touch(SDL_FingerID id, SDL_TouchID device = 1) { return finger(SDL_FINGERDOWN, id, device); }
SDL_Event lift(SDL_FingerID id, SDL_TouchID device = 1) { return finger(SDL_FINGERUP, id, device); }

// The events pumped before one update, the keys down at it, and what "fire" must then say.
struct PointerStep {
    std::vector<SDL_Event> events;
    Keys keys;
    bool held;
    bool pressed;
};

struct PointerSequence {
    const char* name;
    std::vector<PointerStep> steps;
    bool pointer_bound = true;
};

void PrintTo(const PointerSequence& sequence, std::ostream* out)
{
    *out << sequence.name;
}

const PointerSequence pointer_sequences[] = {
    {"LeftButtonPressHoldRelease",
     {{{}, {}, false, false}, {{left_down}, {}, true, true}, {{}, {}, true, false}, {{}, {}, true, false},
      {{left_up}, {}, false, false}, {{left_down}, {}, true, true}}},
    // xdotool's click, or quick ones on a slow frame: down and up before the step samples. Each
    // click is a press of its own, a step apart.
    {"EachClickBetweenTwoStepsCountsForAStep",
     {{{left_down, left_up}, {}, true, true}, {{}, {}, false, false},
      {{left_down, left_up, left_down, left_up}, {}, true, true}, {{}, {}, false, false}, {{}, {}, true, true},
      {{}, {}, false, false}}},
    {"ReleasedAndPressedAgainBetweenStepsIsASecondPress",
     {{{left_down}, {}, true, true}, {{left_up, left_down}, {}, false, false}, {{}, {}, true, true},
      {{}, {}, true, false}, {{left_up}, {}, false, false}}},
    {"OtherButtonsDoNothing",
     {{{mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE)}, {}, false, false},
      {{left_down, mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT)}, {}, true, true}}},
    // SDL copies a touch as a mouse button; the finger alone counts, so lifting it ends the hold.
    {"MouseEventsMadeFromTouchesAreLeftOut",
     {{{mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}, {}, false, false},
      {{touch(0), mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}, {}, true, true},
      {{lift(0)}, {}, false, false}}},
    {"AFingerHoldsUntilItLifts",
     {{{touch(7)}, {}, true, true}, {{}, {}, true, false}, {{lift(7)}, {}, false, false}}},
    {"ATapBetweenTwoStepsCountsForOneStep", {{{touch(3), lift(3)}, {}, true, true}, {{}, {}, false, false}}},
    {"SeveralFingersAreOneHoldUntilTheLastLifts",
     {{{touch(1)}, {}, true, true}, {{touch(2)}, {}, true, false}, {{lift(1)}, {}, true, false},
      {{touch(1), touch(3)}, {}, true, false}, {{lift(2), lift(3)}, {}, true, false}, {{lift(1)}, {}, false, false},
      {{touch(2)}, {}, true, true}}},
    // Finger numbers are per touch device: the same number on a second device is another finger.
    {"FingersOfTwoDevicesAreToldApart",
     {{{touch(0, 1), touch(0, 2)}, {}, true, true}, {{lift(0, 1)}, {}, true, false}, {{lift(0, 2)}, {}, false, false}}},
    {"ALiftWithoutATouchOrATouchTwiceChangesNothing",
     {{{lift(4)}, {}, false, false}, {{touch(4), touch(4)}, {}, true, true}, {{lift(4)}, {}, false, false}}},
    {"MouseAndFingersTogether",
     {{{left_down}, {}, true, true}, {{touch(1)}, {}, true, false}, {{left_up}, {}, true, false},
      {{lift(1)}, {}, false, false}}},
    // Keyboard and pointer make one hold: whichever goes down second raises no new press.
    {"KeysAndThePointerAreOneHold",
     {{{}, {space}, true, true}, {{left_down}, {space}, true, false}, {{}, {}, true, false},
      {{touch(1)}, {}, true, false}, {{left_up, lift(1)}, {z}, true, false}, {{}, {}, false, false},
      {{touch(2), lift(2)}, {z}, true, true}}},
    // Let go in another window, the button's release never comes to this one.
    {"LosingTheFocusLetsThePointerGo",
     {{{left_down, touch(1)}, {}, true, true}, {{focus_lost}, {}, false, false},
      {{left_up, lift(1)}, {}, false, false}, {{left_down}, {}, true, true}}},
    {"AnActionWithoutThePointerIgnoresIt",
     {{{left_down, touch(1)}, {}, false, false}, {{}, {space}, true, true}}, false},
};

class PointerSequenceTest : public testing::TestWithParam<PointerSequence> {};

TEST_P(PointerSequenceTest, HeldAndPressedFollowTheButtonAndFingers)
{
    const PointerSequence& sequence = GetParam();
    Input input;
    input.add_action("fire");
    input.add_bind("fire", "space");
    input.add_bind("fire", "z");
    if (sequence.pointer_bound) input.add_pointer_bind("fire");
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        const PointerStep& step = sequence.steps[i];
        for (const SDL_Event& event : step.events) input.pointer_event(event);
        input.update(keyboard(step.keys));
        EXPECT_EQ(input.held("fire"), step.held) << "update " << i;
        EXPECT_EQ(input.pressed("fire"), step.pressed) << "update " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, PointerSequenceTest, testing::ValuesIn(pointer_sequences),
                         [](const testing::TestParamInfo<PointerSequence>& info) { return std::string(info.param.name); });

TEST(InputTest, EventsThatAreNotPressesLeaveThePointerAlone)
{
    Input input;
    input.add_pointer_bind("fire");
    input.pointer_event(left_down);
    for (const Uint32 type : {SDL_MOUSEMOTION, SDL_FINGERMOTION, SDL_MOUSEWHEEL, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        input.pointer_event(event);
    }
    for (const Uint8 what : {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_LEAVE, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        input.pointer_event(window_event(what));
    }
    input.update(keyboard({}));
    EXPECT_TRUE(input.held("fire"));
    EXPECT_TRUE(input.pointer_down());
}

TEST(InputTest, UpdateReadsSdlsKeyboardWithoutAWindow)
{
    Input input;
    input.add_bind("fire", "space");
    input.update();
    EXPECT_FALSE(input.held("fire"));
}

}  // namespace
