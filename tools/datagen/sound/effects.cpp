#include "tools/datagen/sound/effects.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tools/datagen/sound/instruments.hpp"
#include "tools/datagen/sound/music.hpp"
#include "tools/datagen/sound/sampler.hpp"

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

// A sampled stem into the mix, panned as a balance.
void add(Mixer& mix, const Stereo& stem, double gain, double pan, double verb, double echo)
{
    const double left = gain * std::min(1.0, 1.0 - pan), right = gain * std::min(1.0, 1.0 + pan);
    Stereo placed = stem;
    for (std::size_t i = 0; i < placed.frames(); ++i) {
        placed.l[i] = static_cast<float>(placed.l[i] * left);
        placed.r[i] = static_cast<float>(placed.r[i] * right);
    }
    mix.add(placed, [](std::size_t) { return 1.0; }, verb, echo);
}

// The notes of each effect, named once: the effect plays them and the score tests hold them
// against the chords of its scene's track.
const std::vector<int> kGrow = {81, 88, 90};                                   // A5 E6 F#6
const std::vector<int> kSelect = {72, 84};                                     // C5 C6
const std::vector<int> kGrowFinish = {69, 71, 76, 78, 81, 83, 88, 90, 93};     // A B E F# up two octaves
const std::vector<int> kShimmer = {90, 93, 100};                               // F#6 A6 E7
const std::vector<int> kCharge = {88, 95};                                     // E6 B6
const std::vector<int> kSparkle = {83, 85, 88, 90, 95, 97, 100};               // B C# E F# from B5

}  // namespace

std::vector<EffectNotes> effect_notes()
{
    std::vector<int> finish = kGrowFinish;
    finish.insert(finish.end(), kShimmer.begin(), kShimmer.end());
    return {
        {"flower_grow.wav", "Golden_Glow.ogg", kGrow},
        {"flower_select.wav", "Bokeh.ogg", kSelect},
        {"flower_grow_finish.ogg", "Golden_Glow.ogg", finish},
        {"flower_charge.wav", "Rainbow_Noise_Shortened.ogg", kCharge},
        {"flower_liftoff.ogg", "Rainbow_Noise_Shortened.ogg", kSparkle},
    };
}

Stereo effect_grow(Sampler& sampler)
{
    const std::size_t frames = frames_of(0.9);
    Mixer mix(frames, false);
    // Three celesta notes rising, each a little softer and further right; none of them sits a
    // semitone over a chord tone of Golden Glow.
    for (std::size_t i = 0; i < kGrow.size(); ++i) {
        const Stereo note = sampler.play(gm::celesta, {{0.085 * static_cast<double>(i), 0.5, kGrow[i], 100}}, frames, false);
        add(mix, note, 1.0 - 0.12 * static_cast<double>(i), -0.3 + 0.3 * static_cast<double>(i), 0.35, 0.0);
    }
    return finish(mix, {.room = 0.5, .damp = 0.5}, 0.8, {.seconds = 0.1}, 0.0,
                  {.volume = 80, .over_music = 5.5, .attack = 0.008, .fade = 0.3});
}

Stereo effect_select(Sampler& sampler)
{
    const std::size_t frames = frames_of(0.32);
    Mixer mix(frames, false);
    // C, the fifth of the home chord and in many of Bokeh's chords, plucked softly on the harp with a
    // quiet octave above.
    add(mix, sampler.play(gm::harp, {{0.0, 0.3, kSelect[0], 90}}, frames, false), 1.0, -0.1, 0.25, 0.0);
    add(mix, sampler.play(gm::harp, {{0.004, 0.3, kSelect[1], 60}}, frames, false), 0.5, 0.15, 0.25, 0.0);
    return finish(mix, {.room = 0.35, .damp = 0.6}, 0.6, {.seconds = 0.1}, 0.0,
                  {.volume = 80, .over_music = 5.5, .attack = 0.004, .fade = 0.1});
}

Stereo effect_grow_finish(Sampler& sampler)
{
    Rng rng(0xF1415);
    const std::size_t frames = frames_of(2.2);
    Mixer mix(frames, false);
    // An ascending run on the harp with the celesta an octave above it, then the top of the run
    // trembling away.
    std::vector<Hit> harp, celesta, shimmer;
    for (std::size_t i = 0; i < kGrowFinish.size(); ++i) {
        const double t = 0.055 * static_cast<double>(i);
        harp.push_back({t, 0.8, kGrowFinish[i] - 12, 84 + static_cast<int>(i)});
        celesta.push_back({t + 0.004, 0.5, kGrowFinish[i], 80 + static_cast<int>(i)});
    }
    for (int k = 0; k < 12; ++k)
        shimmer.push_back({0.52 + 0.07 * k + rng.range(0.0, 0.01), 0.2, kShimmer[static_cast<std::size_t>(k) % 3],
                           static_cast<int>(std::lround(92 * std::exp(-k / 7.0)))});
    add(mix, sampler.play(gm::harp, harp, frames, false), 0.8, -0.3, 0.3, 0.1);
    add(mix, sampler.play(gm::celesta, celesta, frames, false), 0.7, 0.3, 0.4, 0.2);
    add(mix, sampler.play(gm::glockenspiel, shimmer, frames, false), 0.35, 0.5, 0.6, 0.3);
    return finish(mix, {.room = 0.75, .damp = 0.45}, 1.0, {.seconds = 0.18, .feedback = 0.3}, 0.35,
                  {.volume = 128, .over_music = 6.0, .attack = 0.004, .fade = 0.5});
}

Stereo effect_charge(Sampler& sampler)
{
    const std::size_t frames = frames_of(0.095);
    Mixer mix(frames, false);
    // A marimba's dry E and B with the knock of a wood block under them: a tick that stays round
    // when it repeats many times a second and still cuts through the loudest bars.
    add(mix, sampler.play(gm::marimba, {{0.0, 0.035, kCharge[0], 110}, {0.0, 0.035, kCharge[1], 80}}, frames, false),
        1.0, 0.0, 0.0, 0.0);
    add(mix, sampler.play(gm::drums, {{0.0, 0.035, 76, 70}}, frames, false), 0.5, 0.0, 0.0, 0.0);
    return finish(mix, {}, 0.0, {.seconds = 0.05}, 0.0,
                  {.volume = 128, .over_music = 5.5, .attack = 0.007, .fade = 0.055});
}

Stereo effect_liftoff(Sampler& sampler)
{
    Rng rng(0x1F7);
    const std::size_t frames = frames_of(2.6);
    Mixer mix(frames, false);
    // The launch: a deep drum, then air rising from the ground past the ear, wider and slower than
    // any gust in the music, with a reversed cymbal drawing up into the sky.
    add(mix, sampler.play(gm::drums, {{0.0, 0.5, 35, 96}}, frames, false), 0.8, 0.0, 0.2, 0.0);
    mix.add(sweep(2.2, 120, 3200, 0.9, rng, 0.7), 0.0, 0.8, -0.6, 0.3, 0.0);
    mix.add(sweep(2.0, 160, 2600, 0.9, rng, 0.75), 0.06, 0.8, 0.6, 0.3, 0.0);
    add(mix, sampler.play({"Reverse Cymbal", 119, 0, 127}, {{0.0, 1.3, 60, 80}}, frames, false), 0.5, 0.0, 0.2, 0.0);
    // The sparkle tail: celesta and glockenspiel from the notes that fit every chord of the scene.
    std::vector<Hit> sparkle;
    for (int k = 0; k < 12; ++k) {
        const double t = 1.05 + 0.095 * k + rng.range(0.0, 0.03);
        const auto note = static_cast<std::size_t>(std::min(6, k / 2 + rng.pick(2)));
        sparkle.push_back({t, 0.3, kSparkle[note], static_cast<int>(std::lround(96 * std::exp(-k / 9.0)))});
    }
    add(mix, sampler.play(gm::celesta, sparkle, frames, false), 0.6, 0.2, 0.5, 0.25);
    return finish(mix, {.room = 0.7, .damp = 0.5}, 0.9, {.seconds = 0.16, .feedback = 0.3}, 0.3,
                  {.volume = 128, .over_music = 6.0, .attack = 0.006, .fade = 0.5});
}

}  // namespace datagen::sound
