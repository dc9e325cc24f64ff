/*
 * Keeps one xoshiro256** generator for the whole process and cuts each number from the top bits of
 * a 64-bit output. Every draw moves the four state words on by one step, so the order of draws
 * decides what a given seed produces. An empty range returns before drawing and leaves the state
 * as it was.
 */
#include "quillow/src/random.hpp"

#include <cmath>
#include <random>

namespace quillow::random {

namespace {

std::uint64_t splitmix64(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

// Each word comes from a different counter value through a one-to-one mix, so at most one of the
// four can be 0. An all-zero state would yield 0 forever.
void Random::reseed(std::uint64_t seed)
{
    for (auto& word : state_) word = splitmix64(seed);
}

// xoshiro256**
std::uint64_t Random::next()
{
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

std::uint32_t Random::bits() { return static_cast<std::uint32_t>(next() >> 32); }

// low + (high - low) * u can round up to high even for u < 1; such draws fall back to the largest
// value below high, so the range stays truly half-open.
float Random::f32(float low, float high)
{
    if (!(low < high)) return low;
    // A float holds 24 bits exactly; with more, u could round up to 1.
    const float u = static_cast<float>(next() >> 40) * 0x1.0p-24f;  // [0, 1)
    const float value = low + (high - low) * u;
    return value < high ? value : std::nextafter(high, low);
}

double Random::f64(double low, double high)
{
    if (!(low < high)) return low;
    const double u = static_cast<double>(next() >> 11) * 0x1.0p-53;  // [0, 1)
    const double value = low + (high - low) * u;
    return value < high ? value : std::nextafter(high, low);
}

Random& rng()
{
    static Random generator(0x5eed);
    return generator;
}

void seed(std::uint64_t value) { rng().reseed(value); }

void seed_from_system()
{
    std::random_device device;
    seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

}  // namespace quillow::random
