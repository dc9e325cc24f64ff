#pragma once
// The five sound effects: short, clean, in tune with the music of the scene that plays them.

#include "tools/datagen/sound/dsp.hpp"

namespace datagen::sound {

Stereo effect_grow();          // rising chime A5 D6 F#6 over Golden Glow (D major)
Stereo effect_select();        // gentle pluck on C over Bokeh (F major)
Stereo effect_grow_finish();   // D major pentatonic flourish with a shimmer
Stereo effect_charge();        // soft round tick on A5 and A4, the tonic of Rainbow Noise (A major)
Stereo effect_liftoff();       // band-pass whoosh with an A pentatonic sparkle

}  // namespace datagen::sound
