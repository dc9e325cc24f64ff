#pragma once
// Sampled instruments: notes played offline by FluidSynth from a General MIDI SoundFont. Its own
// reverb and chorus are off (the room is ours), it runs on this thread only, and the same notes give
// the same samples on every run.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "tools/datagen/sound/dsp.hpp"
#include "tools/datagen/sound/score.hpp"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace datagen::sound {

// FluidR3_GM, from Debian's fluid-soundfont-gm (MIT): every sample stored uncompressed.
inline constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// A note to play: start and length in seconds.
struct Hit {
    double start, length;
    int pitch, velocity;
};

class Sampler {
public:
    // Loads the SoundFont; throws naming the file when it cannot.
    explicit Sampler(const std::filesystem::path& soundfont = kSoundFont);
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // Plays `hits` on `instrument` into `frames` samples. In a loop what still rings at the end (for
    // up to `tail` seconds) comes round to the start; in a one-shot it is cut at the end.
    Stereo play(const Instrument& instrument, std::vector<Hit> hits, std::size_t frames, bool loop,
                double tail = 8.0);

private:
    _fluid_hashtable_t* settings_;
    _fluid_synth_t* synth_;
    int font_;
};

}  // namespace datagen::sound
