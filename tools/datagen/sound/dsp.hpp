#pragma once
// The mix's building blocks: a seeded generator, wind noise swept through a band, a loop mixer
// with reverb and delay sends, and the master stage.
//
// Music is rendered on a circle: a note that rings past the loop's end wraps to its start, and the
// delay and reverb run over the loop twice, keeping the second pass, so the loop's end flows into
// its beginning with every tail already sounding.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace datagen::sound {

inline constexpr int kRate = 44100;

// SplitMix64: tiny, fast and the same on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double uniform();  // [0, 1)
    double range(double low, double high) { return low + (high - low) * uniform(); }
    int pick(int count) { return static_cast<int>(next() % static_cast<std::uint64_t>(count)); }
    bool chance(double p) { return uniform() < p; }

private:
    std::uint64_t state_;
};

using Mono = std::vector<float>;

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(std::size_t frames = 0) : l(frames), r(frames) {}
    std::size_t frames() const { return l.size(); }
};

// ---- Wind: noise swept through a band ------------------------------------------------------------

// Noise through a band-pass whose centre sweeps from `from_hz` to `to_hz` under a raised-cosine swell
// that peaks at the fraction `peak_at` of its length.
Mono sweep(double seconds, double from_hz, double to_hz, double q, Rng& rng, double peak_at = 0.5);

// ---- Mixing --------------------------------------------------------------------------------------

// `frames` samples with a dry bus and two sends. In a loop, notes that run past the end wrap to
// the start; in a one-shot they are cut at the end.
class Mixer {
public:
    explicit Mixer(std::size_t frames, bool loop = true)
        : dry(frames), verb(frames), echo(frames), loop_(loop)
    {
    }

    // pan -1 left .. +1 right (equal power); sends are linear gains into reverb and delay.
    void add(const Mono& note, double start_seconds, double gain, double pan, double verb_send,
             double echo_send);
    void add(const Stereo& stem, const std::function<double(std::size_t)>& gain_at,
             double verb_send, double echo_send);

    std::size_t frames() const { return dry.frames(); }

    Stereo dry, verb, echo;

private:
    bool loop_;
};

struct Reverb {
    double room = 0.8;  // 0..1: tail length
    double damp = 0.4;  // 0..1: high-frequency loss in the tail
    double width = 1.0;
};
struct Delay {
    double seconds = 0.375;
    double feedback = 0.4;
    double tone = 0.5;  // one-pole low-pass coefficient in the feedback path (higher: darker)
};

// Runs the effects over the loop twice (keeping the second pass) and returns dry + wet.
Stereo finish_loop(const Mixer& mix, const Reverb& reverb, double verb_level, const Delay& delay,
                   double echo_level);

// The same for a one-shot effect: tails simply ring out into the buffer's end.
Stereo finish_shot(const Mixer& mix, const Reverb& reverb, double verb_level, const Delay& delay,
                   double echo_level);

// Folds the lows below ~150 Hz to the middle (a mono speaker sums them: uncorrelated bass cancels),
// scales a loop to the integrated loudness `lufs` (EBU R128) and bends peaks softly under
// `ceiling_db`. The filters run over the loop twice so the seam stays continuous.
void master_loop(Stereo& s, double lufs, double ceiling_db);

// Shapes a one-shot: a raised-cosine rise over the first `attack` seconds, a fall to silence over
// the last `fade` seconds, and a gain that puts its loudest 100 ms at `loudest_lufs`.
void master_shot(Stereo& s, double loudest_lufs, double attack, double fade);

}  // namespace datagen::sound
