#include "tools/datagen/sound/effects.hpp"

#include <algorithm>
#include <cmath>

#include "tools/datagen/sound/music.hpp"

namespace datagen::sound {
namespace {

std::size_t frames_of(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kRate)); }

// How an effect is heard: its mixer volume in the game (of 128), how far its loudest 100 ms stand
// above the music at the game's music volume (64), and its attack and closing fade in seconds.
struct Level {
    int volume;
    double over_music;
    double attack;
    double fade;
};

// Through the room and the delay, then shaped and set to its level over the music.
Stereo finish(const Mixer& mix, const Reverb& reverb, double verb_level, const Delay& delay, double echo_level,
              const Level& level)
{
    Stereo out = finish_shot(mix, reverb, verb_level, delay, echo_level);
    const double music = kMusicLufs + 20 * std::log10(64 / 128.0);
    const double volume = 20 * std::log10(level.volume / 128.0);
    master_shot(out, music + level.over_music - volume, level.attack, level.fade);
    return out;
}

}  // namespace

Stereo effect_grow()
{
    Mixer mix(frames_of(0.9), false);
    // A5 D6 F#6: the tonic chord of Golden Glow, rising, each bell a little softer and further right.
    const Bell chime{.ratio = 3.0, .index = 0.6, .index_decay = 0.08, .decay = 0.28, .attack = 0.006, .length = 0.85};
    const int notes[] = {81, 86, 90};
    for (int i = 0; i < 3; ++i)
        mix.add(bell(midi_hz(notes[i]), chime), 0.085 * i, 0.8 - 0.12 * i, -0.3 + 0.3 * i, 0.35, 0.0);
    return finish(mix, {.room = 0.5, .damp = 0.5}, 0.8, {.seconds = 0.1}, 0.0,
                  {.volume = 80, .over_music = 5.0, .attack = 0.008, .fade = 0.25});
}

Stereo effect_select()
{
    Rng rng(0x5E1EC7);
    Mixer mix(frames_of(0.32), false);
    // C5, which sits in every chord of Bokeh, plucked softly with a quiet octave above.
    const Pluck soft{.length = 0.32, .brightness = 0.15, .sustain = 0.995};
    mix.add(pluck(midi_hz(72), soft, rng), 0.0, 1.0, -0.1, 0.25, 0.0);
    mix.add(pluck(midi_hz(84), soft, rng), 0.002, 0.25, 0.15, 0.25, 0.0);
    return finish(mix, {.room = 0.35, .damp = 0.6}, 0.6, {.seconds = 0.1}, 0.0,
                  {.volume = 80, .over_music = 5.5, .attack = 0.015, .fade = 0.12});
}

Stereo effect_grow_finish()
{
    Rng rng(0xF1415);
    Mixer mix(frames_of(2.2), false);
    // An ascending run through D major pentatonic, bell and harp together.
    const int run[] = {74, 76, 78, 81, 83, 86, 88, 90, 93};
    const Bell ring{.ratio = 3.0, .index = 0.7, .index_decay = 0.06, .decay = 0.45, .attack = 0.004};
    const Pluck harp{.length = 1.2, .brightness = 0.5, .sustain = 0.996};
    for (int i = 0; i < 9; ++i) {
        const double t = 0.055 * i;
        const double pan = -0.6 + 1.2 * i / 8.0;
        mix.add(bell(midi_hz(run[i]), ring), t, 0.35, pan, 0.4, 0.2);
        mix.add(pluck(midi_hz(run[i] - 12), harp, rng), t, 0.35, pan * 0.5, 0.3, 0.1);
    }
    // The shimmer: the top of a D major chord trembling and fading.
    const int top[] = {98, 102, 105};
    const Bell sparkle{.ratio = 2.0, .index = 0.5, .index_decay = 0.05, .decay = 0.25, .attack = 0.002};
    for (int k = 0; k < 14; ++k) {
        const double t = 0.5 + 0.065 * k;
        const double gain = 0.22 * std::exp(-k / 6.0);
        mix.add(bell(midi_hz(top[k % 3]), sparkle), t + rng.range(0.0, 0.01), gain, rng.range(-0.8, 0.8), 0.6, 0.3);
    }
    return finish(mix, {.room = 0.75, .damp = 0.45}, 1.0, {.seconds = 0.18, .feedback = 0.3}, 0.35,
                  {.volume = 128, .over_music = 6.0, .attack = 0.008, .fade = 0.5});
}

Stereo effect_charge()
{
    Mixer mix(frames_of(0.09), false);
    // A round tick on A5 (the tonic of Rainbow Noise) with a glassy A6 above it: the bright strike
    // dies within a few milliseconds and the quick decay keeps it soft, with no noise, so many
    // ticks a second sound like a pulse, not a rattle, and still carry over the loudest bars.
    const Bell tick{.ratio = 2.0, .index = 0.9, .index_decay = 0.008, .decay = 0.018, .attack = 0.0045, .length = 0.09};
    mix.add(bell(midi_hz(81), tick), 0.0, 1.0, 0.0, 0.0, 0.0);
    mix.add(bell(midi_hz(93), tick), 0.0, 0.35, 0.0, 0.0, 0.0);
    mix.add(bell(midi_hz(69), tick), 0.0, 0.45, 0.0, 0.0, 0.0);
    return finish(mix, {}, 0.0, {.seconds = 0.05}, 0.0,
                  {.volume = 128, .over_music = 6.0, .attack = 0.007, .fade = 0.04});
}

Stereo effect_liftoff()
{
    Rng rng(0x1F7);
    Mixer mix(frames_of(2.6), false);
    // The launch: a soft low thump, then the air rushing past, loudest as the blossom clears.
    mix.add(kick(0.5), 0.0, 0.6, 0.0, 0.2, 0.0);
    mix.add(sweep(2.1, 180, 5200, 1.4, rng, 0.6), 0.0, 1.0, -0.5, 0.3, 0.0);
    mix.add(sweep(2.1, 200, 4800, 1.4, rng, 0.6), 0.03, 1.0, 0.5, 0.3, 0.0);
    // The sparkle tail: high bells from A major pentatonic, thinning out.
    const int scale[] = {81, 83, 85, 88, 90, 93, 95, 97, 100, 102};
    const Bell star{.ratio = 3.0, .index = 0.6, .index_decay = 0.05, .decay = 0.3, .attack = 0.002};
    for (int k = 0; k < 12; ++k) {
        const double t = 1.05 + 0.095 * k + rng.range(0.0, 0.03);
        const int midi = scale[std::min(9, 3 + k / 2 + rng.pick(3))];
        mix.add(bell(midi_hz(midi), star), t, 0.18 * std::exp(-k / 8.0), rng.range(-0.8, 0.8), 0.5, 0.2);
    }
    return finish(mix, {.room = 0.7, .damp = 0.5}, 0.9, {.seconds = 0.16, .feedback = 0.3}, 0.3,
                  {.volume = 128, .over_music = 6.0, .attack = 0.006, .fade = 0.5});
}

}  // namespace datagen::sound
