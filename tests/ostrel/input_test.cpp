// Input actions over a fake keyboard array and fake controller states: held and pressed across
// updates, binding rules and names that match nothing.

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
    input.add_action("fire");
    EXPECT_TRUE(input.action("fire").binds.empty());
    EXPECT_TRUE(input.action("fire").pad_binds.empty());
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

TEST(InputTest, UpdateReadsSdlsKeyboardWithoutAWindow)
{
    Input input;
    input.add_bind("fire", "space");
    input.update();
    EXPECT_FALSE(input.held("fire"));
}

}  // namespace
