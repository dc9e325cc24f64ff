#pragma once
// The game's one uniform random generator. Every range is half-open: [low, high).
// Seeded from the system at start; tests seed it for repeatable scenes.

#include <cstdint>

namespace quillow::random {

class Random {
public:
    explicit Random(std::uint64_t seed) { reseed(seed); }

    void reseed(std::uint64_t seed);

    // A uniform 32-bit word.
    std::uint32_t bits();
    // Uniform in [low, high); returns low when the range is empty.
    float f32(float low, float high);
    double f64(double low, double high);

private:
    std::uint64_t next();
    std::uint64_t state_[4];
};

// The process-wide generator.
Random& rng();
// Reseeds the process-wide generator (tests); the game seeds it from the system at start.
void seed(std::uint64_t seed);
void seed_from_system();

}  // namespace quillow::random
