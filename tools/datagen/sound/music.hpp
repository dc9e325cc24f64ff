#pragma once
// The five music tracks: written scores played by sampled instruments, mixed in our own room and
// mastered to the same loudness as people hear it, each a seamless loop of whole bars.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/sound/dsp.hpp"
#include "tools/datagen/sound/score.hpp"

namespace datagen::sound {

class Sampler;

inline constexpr double kMusicLufs = -16.0;
// Under -1 dBTP with room for the Vorbis encoder's overshoot.
inline constexpr double kMusicCeilingDb = -2.5;

// A gust of wind: noise through a band-pass sweeping from `from_hz` to `to_hz`, loudest at the
// fraction `peak_at` of its length. Each one is written out, so no two sound alike.
struct Wind {
    double beat;  // where it starts, beats from the piece's start
    double seconds;
    double from_hz, to_hz, q, peak_at;
    double gain, pan;
};

// A score and how it is mixed: the room and the delay its parts send into, and its winds.
struct Piece {
    std::string file;  // under data/
    Score score;
    Reverb reverb;
    double verb_level;
    Delay delay;
    double echo_level;
    std::vector<Wind> winds = {};
    std::uint64_t seed = 1;  // the humanising's
    // The master's gentle shelves, dB: below 200 Hz and above 5 kHz.
    double warmth = 0, air = 0;
};

Piece piece_ost();          // intro: calm field, G major, 70 BPM
Piece piece_bokeh();        // focus: soft bokeh, F major, 80 BPM
Piece piece_golden_glow();  // growing: warm and rising, D major, 90 BPM
Piece piece_rainbow();      // petal flight to lift-off: bright rush, A major, 120 BPM
Piece piece_overtuned();    // space: slow wide drift, C, 60 BPM, over two and a half minutes
std::vector<Piece> pieces();

// Plays every part (a few milliseconds and velocity steps of seeded humanising), mixes and masters.
Stereo perform(const Piece& piece, Sampler& sampler);

}  // namespace datagen::sound
