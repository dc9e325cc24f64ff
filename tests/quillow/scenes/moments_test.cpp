// Every scene draws and sounds exactly as before: the records each scene moment draws and the
// sound requests made on the way there, hashed, must equal the digests taken from the game as it
// was when they were written. A refactoring that changes one float of one sprite fails here; a
// deliberate change to the picture or the sound updates the digest beside its moment.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "quillow/src/random.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/support/moments.hpp"

namespace {

using quillow::moments::digest;

struct Expected {
    std::string name;
    std::uint64_t digest;
};

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

TEST(Moments, EveryMomentDrawsAndSoundsAsBefore)
{
    const Expected expected[] = {
        {"intro@120", 0xbde0a7f870e05710},
        {"intro@3600", 0x4ad4ca4f443ab249},
        {"focus@600", 0x5cb8d0a7b0f19918},
        {"growing@end", 0x7f155fb5eea5e452},
        {"growing@end+600", 0xde1ea4838f5b57ab},
        {"petalflight@800", 0x681198e1fe596b19},
        {"liftoff@launch", 0x803cd602b9689238},
        {"space@600", 0x2acc94e959f6decb},
        {"space@7400", 0x66fd88b5ccbcd03e},
    };
    const auto moments = quillow::moments::all();
    ASSERT_EQ(std::size(expected), moments.size()) << "a moment without a digest, or a digest without a moment";
    for (std::size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE(moments[i].name);
        EXPECT_EQ(moments[i].name, expected[i].name);
        auto player = moments[i].reach();
        EXPECT_EQ(hex(digest(*player)), hex(expected[i].digest));
    }
}

// Each scene as the story builds it, two and a half seconds in with no key pressed: the fade has
// cleared and the scene's own thinkers have run. Covers the interludes too, which have no moment.
TEST(Moments, EverySceneTheStoryBuildsDrawsAsBefore)
{
    const std::uint64_t expected[8] = {
        0xe7548f7431091a1f, 0x9f0fc4c9253abc66, 0x628d8a78b1d6c592, 0xf98ac5a39a646e05,
        0xa5dc208605ed3b01, 0x298041ac9ef80d6d, 0x85724880b2e68555, 0x4665a2f53c2660c4,
    };
    for (std::uint8_t number = 0; number < 8; ++number) {
        SCOPED_TRACE(int(number));
        quillow::random::seed(quillow::moments::seed);
        quillow::moments::Player player([number](quillow::audio::Audio& audio) {
            return quillow::scenes::story::make_scene(number, audio);
        });
        player.ticks_until(150);
        EXPECT_EQ(hex(digest(player)), hex(expected[number]));
    }
}

}  // namespace
