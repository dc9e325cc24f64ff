#pragma once
// The five music tracks: small pieces in sections, each a seamless loop of whole bars, mastered to
// the same loudness as people hear it.

#include "tools/datagen/sound/dsp.hpp"

namespace datagen::sound {

inline constexpr double kMusicLufs = -16.0;
// Under -1 dBTP with room for the Vorbis encoder's overshoot.
inline constexpr double kMusicCeilingDb = -2.5;

Stereo track_ost();          // intro: calm field, G major, 70 BPM
Stereo track_bokeh();        // focus: soft bokeh, F major, 80 BPM
Stereo track_golden_glow();  // growing: warm and rising, D major, 90 BPM
Stereo track_rainbow();      // petal flight to lift-off: bright rush, A major, 120 BPM
Stereo track_overtuned();    // space: slow wide drift, C, 60 BPM, over two and a half minutes

}  // namespace datagen::sound
