// The sheet's smaller levels, computed without GL: sizes as GL makes them, averages in linear
// light weighted by alpha, and transparent texels coloured from the level below.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ostrel/src/renderer/mipmap.hpp"

namespace ostrel::renderer {
namespace {

using png::Image;

using Texels = std::vector<std::uint8_t>;

struct LevelCase {
    const char* what;
    Image base;
    std::vector<Image> expected;
};

TEST(Mipmap, LevelsAverageWhatTheyCoverInLinearLightWeightedByAlpha)
{
    const LevelCase cases[] = {
        // Black and white average to half the light, which sRGB stores as 188, not 128.
        {"black and white", {2, 1, {0, 0, 0, 255, 255, 255, 255, 255}}, {{1, 1, {188, 188, 188, 255}}}},
        // A transparent texel's colour does not count: half-covered red stays red.
        {"red beside transparent green", {2, 1, {255, 0, 0, 255, 0, 255, 0, 0}}, {{1, 1, {255, 0, 0, 128}}}},
        // Weights follow alpha: a quarter-opaque blue beside an opaque red.
        {"alpha-weighted colours", {2, 1, {0, 0, 255, 65, 255, 0, 0, 255}}, {{1, 1, {231, 0, 124, 160}}}},
        // An odd side: each of the three texels counts for a third.
        {"three across", {3, 1, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}},
         {{1, 1, {156, 156, 156, 255}}}},
        // Fully transparent texels take the colour of the level below, not black.
        {"transparent filled from below",
         {4, 1, {255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         {{2, 1, {255, 255, 255, 128, 255, 255, 255, 0}}, {1, 1, {255, 255, 255, 64}}}},
        // Sides halve on their own, as GL sizes levels, down to 1 x 1.
        {"tall", {1, 4, Texels(16, 255)}, {{1, 2, Texels(8, 255)}, {1, 1, Texels(4, 255)}}},
        {"single texel", {1, 1, {1, 2, 3, 4}}, {}},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto levels = smaller_levels(c.base);
        ASSERT_EQ(levels.size(), c.expected.size());
        for (std::size_t n = 0; n < levels.size(); ++n) {
            EXPECT_EQ(levels[n].width, c.expected[n].width) << "level " << n + 1;
            EXPECT_EQ(levels[n].height, c.expected[n].height) << "level " << n + 1;
            EXPECT_EQ(levels[n].rgba, c.expected[n].rgba) << "level " << n + 1;
        }
    }
}

TEST(Mipmap, ChainSizesAreGls)
{
    EXPECT_EQ(level_count(1, 1), 1u);
    EXPECT_EQ(level_count(2000, 2000), 11u);
    EXPECT_EQ(level_count(5, 3), 3u);
    EXPECT_EQ(level_count(1, 1024), 11u);
    EXPECT_EQ(level_size(2000, 4), 125u);
    EXPECT_EQ(level_size(125, 1), 62u);
    EXPECT_EQ(level_size(3, 5), 1u);

    const Image odd{125, 3, Texels(125 * 3 * 4, 200)};
    const auto levels = smaller_levels(odd);
    ASSERT_EQ(levels.size(), level_count(125, 3) - 1);
    for (std::uint32_t n = 1; n <= levels.size(); ++n) {
        EXPECT_EQ(levels[n - 1].width, level_size(125, n));
        EXPECT_EQ(levels[n - 1].height, level_size(3, n));
        // An even picture stays exactly itself at every level.
        EXPECT_EQ(levels[n - 1].rgba, Texels(std::size_t{levels[n - 1].width} * levels[n - 1].height * 4, 200));
    }
}

}  // namespace
}  // namespace ostrel::renderer
