// Input actions over a fake keyboard array: held and pressed across updates, binding rules and
// names that match nothing.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ostrel/src/input.hpp"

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

struct Frame {
    Keys down;
    bool held;
    bool pressed;
};

struct Sequence {
    const char* name;
    std::vector<std::string> binds;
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

const Sequence sequences[] = {
    {"PressHoldReleasePressAgain", {"space"},
     {{{}, false, false}, {{space}, true, true}, {{space}, true, false}, {{space}, true, false},
      {{}, false, false}, {{space}, true, true}}},
    {"ReleasingOneOfTwoHeldKeysKeepsItHeld", {"space", "z"},
     {{{space}, true, true}, {{space, z}, true, false}, {{z}, true, false}, {{}, false, false}, {{z}, true, true}}},
    {"SecondKeyWhileFirstIsDownIsNoNewPress", {"z", "left shift"},
     {{{lshift}, true, true}, {{lshift, z}, true, false}, {{lshift, z}, true, false}}},
    {"UnboundKeyDoesNothing", {"space"}, {{{z}, false, false}, {{z, lshift}, false, false}}},
    {"NamesAreCaseInsensitiveToSdl", {"Space", "LEFT SHIFT"}, {{{space}, true, true}, {{lshift}, true, false}}},
    // A name cut at its NUL would read "space"; it must match nothing.
    {"UnknownAndMalformedNamesNeverMatch", {"no such key", "", "space\0z"s},
     {{{space}, false, false}, {{space, z}, false, false}}},
    {"NoBindsIsNeverHeld", {}, {{{space}, false, false}}},
    // Scancodes at or past the end of the array are treated as up, not read.
    {"KeyPastTheEndOfTheArrayIsUp", {"space", "z"}, {{{space}, false, false}, {{z}, true, true}}, 40},
};

class InputSequenceTest : public testing::TestWithParam<Sequence> {};

TEST_P(InputSequenceTest, HeldAndPressedFollowTheKeys)
{
    const Sequence& sequence = GetParam();
    Input input;
    input.add_action("interact");
    for (const auto& bind : sequence.binds) input.add_bind("interact", bind);
    for (std::size_t i = 0; i < sequence.frames.size(); ++i) {
        const Frame& frame = sequence.frames[i];
        const auto state = keyboard(frame.down, sequence.keyboard_length);
        input.update(state);
        EXPECT_EQ(input.held("interact"), frame.held) << "update " << i;
        EXPECT_EQ(input.pressed("interact"), frame.pressed) << "update " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, InputSequenceTest, testing::ValuesIn(sequences),
                         [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST(InputTest, BindsAreUniqueByteForByteInTheOrderAdded)
{
    Input input;
    for (const char* key : {"space", "return", "space", "Space", "return", "z"}) input.add_bind("interact", key);
    EXPECT_EQ(input.actions.at("interact").binds, (std::vector<std::string>{"space", "return", "Space", "z"}));
}

TEST(InputTest, AddActionReplacesTheActionWithAFreshOne)
{
    Input input;
    input.add_bind("interact", "space");
    input.add_bind("jump", "z");
    const auto down = keyboard({space, z});
    input.update(down);
    input.update(down);
    ASSERT_TRUE(input.held("interact"));

    input.add_action("interact");
    EXPECT_TRUE(input.actions.at("interact").binds.empty());
    EXPECT_FALSE(input.held("interact"));
    EXPECT_FALSE(input.pressed("interact"));
    EXPECT_FALSE(input.actions.at("interact").held_before);
    EXPECT_TRUE(input.held("jump"));

    input.update(down);
    EXPECT_FALSE(input.held("interact"));
}

TEST(InputTest, UnregisteredActionIsNeitherHeldNorPressedAndIsNotCreated)
{
    Input input;
    input.add_bind("interact", "space");
    input.update(keyboard({space}));
    EXPECT_FALSE(input.held("jump"));
    EXPECT_FALSE(input.pressed("jump"));
    EXPECT_EQ(input.actions.size(), 1u);
}

TEST(InputTest, RepeatedUpdatesOverOneKeyboardStatePressOnlyOnce)
{
    // Catch-up steps after a slow frame all see the same state.
    Input input;
    input.add_bind("interact", "x");
    const auto down = keyboard({SDL_SCANCODE_X});
    int presses = 0;
    for (int step = 0; step < 4; ++step) {
        input.update(down);
        presses += input.pressed("interact") ? 1 : 0;
        EXPECT_TRUE(input.held("interact"));
    }
    EXPECT_EQ(presses, 1);
}

TEST(InputTest, ATapBetweenTwoSamplesCountsForOneStep)
{
    // On a slow frame a key can go down and up again before the next step samples the keyboard.
    Input input;
    input.add_bind("interact", "z");
    input.add_bind("other", "space");
    const auto up = keyboard({});
    input.update(up);
    input.key_went_down(SDL_SCANCODE_Z);
    input.key_went_down(SDL_SCANCODE_Z);
    input.update(up);
    EXPECT_TRUE(input.pressed("interact"));
    EXPECT_FALSE(input.held("other"));
    input.update(up);
    EXPECT_FALSE(input.held("interact"));

    // A key still down when sampled is held as usual, with one press.
    input.key_went_down(SDL_SCANCODE_Z);
    const auto down = keyboard({z});
    input.update(down);
    EXPECT_TRUE(input.pressed("interact"));
    input.update(down);
    EXPECT_TRUE(input.held("interact"));
    EXPECT_FALSE(input.pressed("interact"));
}

TEST(InputTest, UpdateReadsSdlsKeyboardWithoutAWindow)
{
    Input input;
    input.add_bind("interact", "space");
    input.update();
    EXPECT_FALSE(input.held("interact"));
}

}  // namespace
