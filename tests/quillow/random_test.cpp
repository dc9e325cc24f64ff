#include "quillow/src/random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace {

using quillow::random::Random;

TEST(Random, SameSeedGivesSameSequenceAndReseedRestartsIt)
{
    Random a(42);
    Random b(42);
    Random other(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const auto word = a.bits();
        EXPECT_EQ(word, b.bits());
        EXPECT_EQ(a.f32(0.0f, 1.0f), b.f32(0.0f, 1.0f));
        EXPECT_EQ(a.f64(-5.0, 5.0), b.f64(-5.0, 5.0));
        differs = differs || word != other.bits();
        other.f32(0.0f, 1.0f);
        other.f64(-5.0, 5.0);
    }
    EXPECT_TRUE(differs);

    Random c(7);
    const auto first = c.bits();
    c.bits();
    c.reseed(7);
    EXPECT_EQ(c.bits(), first);
}

TEST(Random, ProcessWideGeneratorFollowsSeed)
{
    quillow::random::seed(99);
    const auto first = quillow::random::rng().f64(0.0, 1.0);
    quillow::random::seed(99);
    EXPECT_EQ(quillow::random::rng().f64(0.0, 1.0), first);
}

// Ranges where low + (high - low) * u rounds up to high for about half of all u.
TEST(Random, RangesStayHalfOpenWhereRoundingReachesTheTop)
{
    Random rng(1);
    const float f_low = 1.0e8f;
    const float f_high = std::nextafter(std::nextafter(f_low, 2.0e8f), 2.0e8f);  // two floats wide
    const double d_low = 1.0e16;
    const double d_high = std::nextafter(std::nextafter(d_low, 2.0e16), 2.0e16);
    constexpr float tau_f = 2.0f * std::numbers::pi_v<float>;
    for (int i = 0; i < 100000; ++i) {
        const float f = rng.f32(f_low, f_high);
        ASSERT_GE(f, f_low);
        ASSERT_LT(f, f_high);
        const double d = rng.f64(d_low, d_high);
        ASSERT_GE(d, d_low);
        ASSERT_LT(d, d_high);
        ASSERT_EQ(rng.f32(1.0f, std::nextafter(1.0f, 2.0f)), 1.0f);
        const float angle = rng.f32(0.0f, tau_f);
        ASSERT_GE(angle, 0.0f);
        ASSERT_LT(angle, tau_f);
    }
}

TEST(Random, EmptyOrReversedRangeGivesLow)
{
    Random rng(3);
    EXPECT_EQ(rng.f32(3.0f, 3.0f), 3.0f);
    EXPECT_EQ(rng.f32(5.0f, 2.0f), 5.0f);
    EXPECT_EQ(rng.f64(-1.0, -1.0), -1.0);
}

// The scenes take petal counts from the top three bits and a coin from the top bit; every value
// has to turn up, and floats have to reach both ends of their range.
TEST(Random, DrawsCoverTheirWholeRange)
{
    Random rng(5);
    std::array<int, 8> top_three{};
    float low = 1.0f;
    float high = 0.0f;
    double low_d = 1.0;
    double high_d = 0.0;
    for (int i = 0; i < 100000; ++i) {
        top_three[rng.bits() >> 29] += 1;
        const float f = rng.f32(0.0f, 1.0f);
        low = std::min(low, f);
        high = std::max(high, f);
        const double d = rng.f64(0.0, 1.0);
        low_d = std::min(low_d, d);
        high_d = std::max(high_d, d);
    }
    for (const int count : top_three) EXPECT_NEAR(count, 12500, 1000);
    EXPECT_LT(low, 0.001f);
    EXPECT_GT(high, 0.999f);
    EXPECT_LT(low_d, 0.001);
    EXPECT_GT(high_d, 0.999);
}

}  // namespace
