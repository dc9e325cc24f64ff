// Every scene draws and sounds exactly as before: the records each scene moment draws and the
// sound requests made on the way there, hashed, must equal the digests taken from the game as it
// was when they were written. A refactoring that changes one float of one sprite fails here; a
// deliberate change to the picture or the sound updates the digest beside its moment. A failure
// names the first record that changed since the last passing run in the same build folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "quillow/sheet/regions.hpp"
#include "quillow/src/random.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/support/moments.hpp"

namespace {

namespace fs = std::filesystem;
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

// Where a passing run leaves each moment's records as text, for a later failing run to compare.
fs::path kept_records(const std::string& name)
{
    return fs::path(QUILLOW_BINARY_DIR) / "moments" / (name + ".txt");
}

std::vector<std::string> read_lines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What differs first between the records a passing run kept and those drawn now.
std::string first_difference(const fs::path& kept, const std::vector<std::string>& now)
{
    const auto before = read_lines(kept);
    if (before.empty()) {
        return "no records of a passing run in " + kept.string() + " to compare with" +
               (now.empty() ? std::string() : "; the first line now: " + now.front());
    }
    std::size_t i = 0;
    while (i < before.size() && i < now.size() && before[i] == now[i]) ++i;
    const auto line = [](const std::vector<std::string>& lines, std::size_t at) {
        return at < lines.size() ? lines[at] : std::string("(nothing: " + std::to_string(lines.size()) + " lines in all)");
    };
    return "first difference from the passing run kept in " + kept.string() + ", line " + std::to_string(i + 1) +
           ":\n  was: " + line(before, i) + "\n  now: " + line(now, i);
}

// The moment's digest must be `expected`. A match keeps its records for later comparison; a
// mismatch names the first record or sound request that changed.
void expect_digest(const std::string& name, quillow::moments::Player& player, std::uint64_t expected)
{
    const std::uint64_t actual = digest(player);
    const auto lines = quillow::moments::describe(player);
    const fs::path kept = kept_records(name);
    if (actual == expected) {
        fs::create_directories(kept.parent_path());
        std::ofstream out(kept);
        for (const auto& line : lines) out << line << '\n';
        return;
    }
    ADD_FAILURE() << name << ": digest " << hex(actual) << ", expected " << hex(expected) << "\n"
                  << first_difference(kept, lines);
}

TEST(Moments, EveryMomentDrawsAndSoundsAsBefore)
{
    const Expected expected[] = {
        {"intro@120", 0x25199af9a84874f2},
        {"intro@3600", 0x734ba28758c1ffdd},
        {"focus@600", 0x5cb8d0a7b0f19918},
        {"growing@end", 0x9ed81a21f7b583e8},
        {"growing@end+600", 0xc27feaaf213b6db2},
        {"petalflight@800", 0x681198e1fe596b19},
        {"liftoff@launch", 0x803cd602b9689238},
        {"space@600", 0x4fcd2915c72cb1f6},
        {"space@7400", 0xc79fea5350755b6e},
    };
    const auto moments = quillow::moments::all();
    ASSERT_EQ(std::size(expected), moments.size()) << "a moment without a digest, or a digest without a moment";
    for (std::size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE(moments[i].name);
        EXPECT_EQ(moments[i].name, expected[i].name);
        auto player = moments[i].reach();
        expect_digest(moments[i].name, *player, expected[i].digest);
    }
}

// Each scene as the story builds it, two and a half seconds in with no key pressed: the fade has
// cleared and the scene's own thinkers have run. Covers the interludes too, which have no moment.
TEST(Moments, EverySceneTheStoryBuildsDrawsAsBefore)
{
    const std::uint64_t expected[8] = {
        0x405f9446008649e8, 0x9f0fc4c9253abc66, 0x628d8a78b1d6c592, 0xf98ac5a39a646e05,
        0xa5dc208605ed3b01, 0x298041ac9ef80d6d, 0x85724880b2e68555, 0xf3f6318bbde4a5db,
    };
    for (std::uint8_t number = 0; number < 8; ++number) {
        SCOPED_TRACE(int(number));
        quillow::random::seed(quillow::moments::seed);
        quillow::moments::Player player([number](quillow::audio::Audio& audio) {
            return quillow::scenes::story::make_scene(number, audio);
        });
        player.ticks_until(150);
        expect_digest("story-" + std::to_string(number) + "@150", player, expected[number]);
    }
}

// The renderer fits the pictures the game names as the sheet loads; one drawn but not named would
// pay for its shapes in the frame that first shows it. Every moment and every scene of the story
// draws named pictures only.
TEST(Moments, EveryPictureDrawnIsNamedForTheSheet)
{
    const auto expect_named = [](const std::string& name, quillow::moments::Player& player) {
        std::set<std::array<float, 4>> unnamed;
        for (const auto& batch : quillow::moments::draw(*player.scene)) {
            for (const auto& record : batch.records) {
                if (batch.textured && std::ranges::find(quillow::sheet::pictures, record.tex_coords) ==
                                          quillow::sheet::pictures.end()) {
                    unnamed.insert(record.tex_coords);
                }
            }
        }
        for (const auto& [x, y, w, h] : unnamed) {
            ADD_FAILURE() << name << " draws (" << x << ", " << y << ", " << w << ", " << h
                          << "), which quillow::sheet::pictures lacks";
        }
    };
    for (const auto& moment : quillow::moments::all()) expect_named(moment.name, *moment.reach());
    for (std::uint8_t number = 0; number < 8; ++number) {
        quillow::random::seed(quillow::moments::seed);
        quillow::moments::Player player([number](quillow::audio::Audio& audio) {
            return quillow::scenes::story::make_scene(number, audio);
        });
        player.ticks_until(150);
        expect_named("story-" + std::to_string(number) + "@150", player);
    }
}

}  // namespace
