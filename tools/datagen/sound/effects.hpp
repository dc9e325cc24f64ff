#pragma once
// The five sound effects: short, clean, played by the same sampled instruments as the music and in
// tune with the music of the scene that plays them.

#include <vector>

#include "tools/datagen/sound/dsp.hpp"

namespace datagen::sound {

class Sampler;

Stereo effect_grow(Sampler& sampler);          // rising celesta chime over Golden Glow (D major)
Stereo effect_select(Sampler& sampler);        // a harp pluck over Bokeh (F major)
Stereo effect_grow_finish(Sampler& sampler);   // a harp and celesta run with a shimmer
Stereo effect_charge(Sampler& sampler);        // a short marimba and wood tick over Rainbow Noise (A major)
Stereo effect_liftoff(Sampler& sampler);       // its own whoosh with a sparkle tail

// The pitches an effect plays and the track of its scene, so its notes can be held against the
// chords that may sound when it plays.
struct EffectNotes {
    const char* file;
    const char* over;  // the track's file
    std::vector<int> pitches;
};
std::vector<EffectNotes> effect_notes();

}  // namespace datagen::sound
