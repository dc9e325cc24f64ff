#include "tools/datagen/sound/music.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace datagen::sound {
namespace {

// Bars of 4/4 at a tempo; every tempo used gives a whole number of samples per beat.
struct Song {
    double bpm;
    int bars;
    double beat() const { return 60.0 / bpm; }
    double bar() const { return 4 * beat(); }
    std::size_t frames() const { return static_cast<std::size_t>(std::llround(bars * bar() * kRate)); }
    double at(double bar_index, double beat_in_bar) const { return (bar_index * 4 + beat_in_bar) * beat(); }
};

struct Chord {
    int bass;                // MIDI note of the bass
    std::vector<int> tones;  // voicing, low to high
};

// One melody note: bar, beat within the bar, length in beats, MIDI note.
struct Note {
    int bar;
    double beat, length;
    int midi;
};

// The chord under `bar`; the progression repeats when the song is longer.
const Chord& chord_at(const std::vector<Chord>& chords, int bar)
{
    return chords[static_cast<std::size_t>(bar) % chords.size()];
}

// One of the chord's tones, any of them equally likely.
int random_tone(const Chord& c, Rng& rng)
{
    return c.tones[static_cast<std::size_t>(rng.pick(static_cast<int>(c.tones.size())))];
}

// A few milliseconds early or late, so repeated patterns breathe.
double jitter(Rng& rng, double ms) { return rng.range(-ms, ms) / 1000.0; }
double vary(Rng& rng, double amount) { return 1.0 + rng.range(-amount, amount); }

// Spreads the tones of a chord across the stereo field.
double spread(std::size_t i, std::size_t n, double width)
{
    return n < 2 ? 0.0 : width * (2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0);
}

void add_pads(Mixer& mix, const Song& song, const std::vector<Chord>& chords, Pad voice, double gain,
              double verb, double echo, Rng& rng, double width = 0.6, int transpose = 0)
{
    for (int b = 0; b < song.bars; ++b) {
        const Chord& c = chord_at(chords, b);
        voice.hold = song.bar() - voice.attack;
        for (std::size_t i = 0; i < c.tones.size(); ++i) {
            const Mono note = pad(midi_hz(c.tones[i] + transpose), voice, rng);
            mix.add(note, song.at(b, 0) + jitter(rng, 10), gain, spread(i, c.tones.size(), width), verb, echo);
        }
    }
}

// Same, but into a stem that is mixed later under a gain curve.
void add_pads_to(Stereo& stem, const Song& song, const std::vector<Chord>& chords, Pad voice, double gain,
                 Rng& rng, int transpose)
{
    Mixer m(stem.frames());
    add_pads(m, song, chords, voice, gain, 0, 0, rng, 0.7, transpose);
    for (std::size_t i = 0; i < stem.frames(); ++i) {
        stem.l[i] += m.dry.l[i];
        stem.r[i] += m.dry.r[i];
    }
}

void add_bass(Mixer& mix, const Song& song, const std::vector<Chord>& chords, double gain, Rng& rng)
{
    for (int b = 0; b < song.bars; ++b) {
        const Chord& c = chord_at(chords, b);
        mix.add(bass(midi_hz(c.bass), song.bar() - 0.1, 0.06, 0.5), song.at(b, 0) + jitter(rng, 5), gain, 0, 0.1,
                0);
    }
}

void add_melody(Mixer& mix, const Song& song, const std::vector<Note>& notes, double gain, double pan,
                double verb, double echo, Rng& rng)
{
    for (const Note& n : notes) {
        const double seconds = n.length * song.beat();
        mix.add(lead(midi_hz(n.midi), seconds * 0.92, 0.06, 0.35), song.at(n.bar, n.beat) + jitter(rng, 12),
                gain * vary(rng, 0.08), pan, verb, echo);
    }
}

Stereo finish(const Mixer& mix, const Reverb& reverb, double verb_level, const Delay& delay, double echo_level)
{
    Stereo out = finish_loop(mix, reverb, verb_level, delay, echo_level);
    master_rms(out, kMusicRmsDb, kMusicCeilingDb, true);
    return out;
}

std::vector<Chord> bars_of(std::initializer_list<const std::vector<Chord>*> phrases)
{
    std::vector<Chord> out;
    for (const auto* p : phrases) out.insert(out.end(), p->begin(), p->end());
    return out;
}

}  // namespace

Stereo track_ost()
{
    const Song song{70, 20};
    Rng rng(0x0570);
    Mixer mix(song.frames());
    const std::vector<Chord> a = {
        {43, {55, 59, 62, 66, 69}},  // Gmaj9
        {40, {52, 59, 62, 67}},      // Em7
        {36, {52, 55, 59, 64}},      // Cmaj7
        {38, {54, 57, 62, 64}},      // D6/9
    };
    const std::vector<Chord> b = {
        {47, {55, 59, 62, 66}},  // Gmaj7/B
        {40, {54, 59, 62, 67}},  // Em9
        {45, {52, 55, 60, 64}},  // Am7
        {38, {55, 57, 60, 62}},  // D11
    };
    const auto chords = bars_of({&a, &b, &a, &b, &a});

    const Pad warm{.attack = 0.9, .release = 1.6, .cutoff = 3.0, .detune = 7};
    add_pads(mix, song, chords, warm, 0.16, 0.5, 0.0, rng);
    add_bass(mix, song, chords, 0.32, rng);

    // Celesta: quarter notes at first, eighths once the melody has come in.
    const Bell celesta{.ratio = 4.0, .index = 0.9, .index_decay = 0.08, .decay = 0.7};
    for (int bar = 0; bar < song.bars; ++bar) {
        const auto& tones = chord_at(chords, bar).tones;
        std::vector<int> up;
        for (int t : tones) up.push_back(t + 12);
        up.push_back(tones[0] + 24);
        const int steps[8] = {0, 1, 2, 3, 4, 3, 2, 1};
        const bool eighths = bar >= 4;
        for (int s = 0; s < 8; ++s) {
            if (!eighths && s % 2 == 1) continue;
            const int midi = up[std::min<std::size_t>(static_cast<std::size_t>(steps[s]), up.size() - 1)];
            const double vel = (s == 0 ? 0.9 : s % 2 == 0 ? 0.7 : 0.55) * vary(rng, 0.08);
            mix.add(bell(midi_hz(midi), celesta), song.at(bar, s * 0.5) + jitter(rng, 8), 0.13 * vel,
                    spread(static_cast<std::size_t>(steps[s]), 5, 0.5), 0.4, 0.25);
        }
    }

    const std::vector<Note> melody = {
        {4, 0, 2, 74},   {4, 2, 1, 71},    {4, 3, 1, 74},  {5, 0, 3, 76},   {5, 3, 1, 74},  {6, 0, 2, 69},
        {6, 2, 1, 67},   {6, 3, 1, 69},    {7, 0, 4, 74},  {8, 0, 1.5, 71}, {8, 1.5, 0.5, 74},
        {8, 2, 2, 79},   {9, 0, 2, 76},    {9, 2, 2, 74},  {10, 0, 1, 76},  {10, 1, 1, 74}, {10, 2, 2, 71},
        {11, 0, 4, 69},  {12, 0, 2, 74},   {12, 2, 1, 71}, {12, 3, 1, 74},  {13, 0, 3, 79}, {13, 3, 1, 76},
        {14, 0, 2, 76},  {14, 2, 1, 74},   {14, 3, 1, 71}, {15, 0, 2, 69},  {15, 2, 2, 74}, {16, 0, 2, 71},
        {16, 2, 1, 69},  {16, 3, 1, 67},   {17, 0, 2, 64}, {17, 2, 2, 67},  {18, 0, 3, 71}, {18, 3, 1, 69},
        {19, 0, 2.5, 67},
    };
    add_melody(mix, song, melody, 0.2, 0.1, 0.35, 0.2, rng);

    return finish(mix, {.room = 0.85, .damp = 0.5}, 1.0, {.seconds = 0.643, .feedback = 0.35, .tone = 0.5}, 0.5);
}

Stereo track_bokeh()
{
    const Song song{80, 24};
    Rng rng(0xB0CE);
    Mixer mix(song.frames());
    const std::vector<Chord> chords = {
        {41, {53, 57, 60, 64}},  // Fmaj7
        {45, {55, 60, 64, 69}},  // Am7
        {46, {53, 57, 62, 65}},  // Bbmaj7
        {48, {55, 60, 64, 69}},  // C6
        {38, {53, 57, 60, 64}},  // Dm9
        {46, {53, 57, 62, 65}},  // Bbmaj7
        {43, {53, 58, 62, 69}},  // Gm9
        {48, {53, 58, 60, 67}},  // C7sus4
    };

    const Pad soft{.attack = 1.2, .release = 1.5, .cutoff = 2.0};
    add_pads(mix, song, chords, soft, 0.07, 0.6, 0.0, rng);
    add_bass(mix, song, chords, 0.3, rng);

    // Muted electric piano: FM at 1:1 with a short-lived index, chords rolled a little.
    const Bell piano{.ratio = 1.0, .index = 1.4, .index_decay = 0.2, .decay = 1.1, .attack = 0.004};
    for (int bar = 0; bar < song.bars; ++bar) {
        const Chord& c = chord_at(chords, bar);
        const double hits[2][2] = {{0.0, 0.85}, {2.5, 0.55}};
        for (const auto& hit : hits) {
            for (std::size_t i = 0; i < c.tones.size(); ++i) {
                const double roll = 0.018 * static_cast<double>(i);
                mix.add(bell(midi_hz(c.tones[i]), piano), song.at(bar, hit[0]) + roll + jitter(rng, 8),
                        0.12 * hit[1] * vary(rng, 0.1), spread(i, c.tones.size(), 0.4), 0.35, 0.1);
            }
        }
        // From the second phrase a quiet line of chord tones walks above the chords.
        if (bar >= 8) {
            for (int beat = 0; beat < 4; ++beat) {
                if (!rng.chance(0.55)) continue;
                const int midi = random_tone(c, rng) + 12;
                mix.add(bell(midi_hz(midi), piano), song.at(bar, beat + (beat % 2 ? 0.5 : 0.0)) + jitter(rng, 10),
                        0.09 * vary(rng, 0.15), rng.range(-0.3, 0.3), 0.45, 0.3);
            }
        }
    }

    // Glints: sparse high bells far off in the room, like lights out of focus.
    const Bell glint{.ratio = 3.0, .index = 0.6, .index_decay = 0.1, .decay = 0.9, .attack = 0.006};
    for (int bar = 0; bar < song.bars; ++bar) {
        const Chord& c = chord_at(chords, bar);
        const double density = bar < 8 ? 0.12 : 0.2;
        for (int e = 0; e < 8; ++e) {
            if (!rng.chance(density)) continue;
            const int midi = random_tone(c, rng) + (rng.chance(0.5) ? 24 : 36);
            mix.add(bell(midi_hz(midi), glint), song.at(bar, e * 0.5) + jitter(rng, 15), 0.05 * vary(rng, 0.3),
                    rng.range(-0.85, 0.85), 0.7, 0.5);
        }
    }

    return finish(mix, {.room = 0.8, .damp = 0.45}, 1.0, {.seconds = 0.5625, .feedback = 0.45, .tone = 0.45},
                  0.55);
}

Stereo track_golden_glow()
{
    const Song song{90, 24};
    Rng rng(0x601D);
    Mixer mix(song.frames());
    const std::vector<Chord> chords = {
        {50, {57, 62, 66, 69}},  // D
        {49, {57, 61, 64, 69}},  // A/C#
        {47, {57, 62, 66, 69}},  // Bm7
        {43, {55, 59, 62, 66}},  // Gmaj7
        {40, {55, 59, 62, 64}},  // Em7
        {43, {55, 59, 62, 67}},  // G
        {45, {57, 62, 64, 69}},  // Asus4
        {45, {57, 61, 64, 69}},  // A
    };

    // Strings: a low layer always there and an octave layer that swells through each 8-bar phrase.
    const Pad strings{.attack = 0.5, .release = 1.2, .cutoff = 5.0, .detune = 10, .drift = 3, .drift_hz = 0.3};
    Stereo low(song.frames()), high(song.frames());
    add_pads_to(low, song, chords, strings, 0.12, rng, 0);
    add_pads_to(high, song, chords, strings, 0.08, rng, 12);
    const double phrase = 8 * song.bar() * kRate;
    auto swell = [phrase](std::size_t i) {
        const double p = std::fmod(static_cast<double>(i), phrase) / phrase;
        const double rise = p < 0.85 ? p / 0.85 : 1.0 - (p - 0.85) / 0.15;
        return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(rise, 0.0, 1.0));
    };
    mix.add(low, [&](std::size_t i) { return 0.8 + 0.35 * swell(i); }, 0.45, 0.0);
    mix.add(high, [&](std::size_t i) { return 0.15 + 1.1 * swell(i); }, 0.5, 0.0);
    add_bass(mix, song, chords, 0.32, rng);

    // Harp: eighth-note arpeggios over two octaves, up in even bars, up and back in odd ones.
    const Pluck harp{.length = 2.2, .brightness = 0.55, .sustain = 0.997};
    for (int bar = 0; bar < song.bars; ++bar) {
        const Chord& c = chord_at(chords, bar);
        std::vector<int> run;
        for (int t : c.tones) run.push_back(t + 12);
        for (int t : c.tones) run.push_back(t + 24);
        const int up[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        const int wave[8] = {0, 2, 4, 6, 7, 5, 3, 1};
        const int* steps = bar % 2 == 0 ? up : wave;
        for (int s = 0; s < 8; ++s) {
            const int midi = run[static_cast<std::size_t>(steps[s])];
            const double vel = (s == 0 ? 1.0 : s % 2 == 0 ? 0.8 : 0.65) * vary(rng, 0.1);
            mix.add(pluck(midi_hz(midi), harp, rng), song.at(bar, s * 0.5) + jitter(rng, 8), 0.2 * vel,
                    (midi - 78) / 20.0, 0.3, 0.12);
        }
    }

    return finish(mix, {.room = 0.82, .damp = 0.45}, 1.0, {.seconds = 0.6667, .feedback = 0.3, .tone = 0.5}, 0.4);
}

Stereo track_rainbow()
{
    const Song song{120, 36};
    Rng rng(0x4A1B);
    Mixer mix(song.frames());
    const Chord A{45, {57, 61, 64, 69}}, E{40, {56, 59, 64, 68}}, Fsm{42, {57, 61, 66, 69}},
        D{38, {57, 62, 66, 69}}, Csm{37, {56, 61, 64, 68}};
    const std::vector<Chord> p1 = {A, E, Fsm, D}, p2 = {D, E, Csm, Fsm};
    // intro 0-7, groove 8-15, melody 16-23, breakdown 24-27, groove 28-35
    const auto chords = bars_of({&p1, &p1, &p1, &p2, &p1, &p2, &p2, &p1, &p2});
    auto section = [](int bar) {
        if (bar < 8) return 0;
        if (bar < 16) return 1;
        if (bar < 24) return 2;
        if (bar < 28) return 3;
        return 4;
    };

    const Pad wash{.attack = 0.4, .release = 1.0, .cutoff = 3.5, .detune = 9};
    add_pads(mix, song, chords, wash, 0.07, 0.5, 0.1, rng);

    // Shimmer: sixteenth-note bells over the chord, alternating sides.
    const Bell shimmer{.ratio = 2.0, .index = 1.2, .index_decay = 0.05, .decay = 0.3};
    const int pattern[16] = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6};
    for (int bar = 0; bar < song.bars; ++bar) {
        const Chord& c = chord_at(chords, bar);
        std::vector<int> up;
        for (int oct : {12, 24})
            for (int t : c.tones) up.push_back(t + oct);
        const bool sparse = section(bar) == 3;
        const int shift = section(bar) == 4 ? 2 : 0;
        for (int s = 0; s < 16; ++s) {
            if (sparse && s % 4 != 0) continue;
            const int midi = up[static_cast<std::size_t>(std::min(pattern[s] + shift, 7))];
            const double vel = (s % 4 == 0 ? 1.0 : s % 2 == 0 ? 0.75 : 0.55) * vary(rng, 0.1);
            mix.add(bell(midi_hz(midi), shimmer), song.at(bar, s * 0.25) + jitter(rng, 4), 0.075 * vel,
                    s % 2 == 0 ? -0.45 : 0.45, 0.25, 0.3);
        }
    }

    // Percussion: soft kick on one and three, hats on the off-beats, ghost sixteenths.
    const Mono soft_kick = kick(0.5);
    for (int bar = 0; bar < song.bars; ++bar) {
        const int sec = section(bar);
        for (int s = 0; s < 16; ++s) {
            const double beat = s * 0.25;
            if ((sec == 1 || sec == 2 || sec == 4) && (s == 0 || s == 8 || (s == 11 && bar % 4 == 3)))
                mix.add(soft_kick, song.at(bar, beat), 0.55 * vary(rng, 0.05), 0, 0.05, 0);
            if (sec == 3) continue;
            if (s % 4 == 2)
                mix.add(hat(0.035, rng), song.at(bar, beat) + jitter(rng, 3), 0.1 * vary(rng, 0.1), 0.25, 0.15, 0);
            else if (s % 2 == 1 && sec != 0 && rng.chance(0.6))
                mix.add(hat(0.015, rng), song.at(bar, beat) + jitter(rng, 3), 0.04 * vary(rng, 0.2), -0.3, 0.1, 0);
        }
    }

    // Bass in eighths once the groove starts.
    for (int bar = 0; bar < song.bars; ++bar) {
        const int sec = section(bar);
        const Chord& c = chord_at(chords, bar);
        if (sec == 0 || sec == 3) {
            mix.add(bass(midi_hz(c.bass), song.bar() - 0.1, 0.1, 0.4), song.at(bar, 0), 0.25, 0, 0.1, 0);
            continue;
        }
        for (int e = 0; e < 8; ++e) {
            const int midi = c.bass + (e == 3 || e == 7 ? 12 : 0);
            mix.add(bass(midi_hz(midi), 0.2, 0.005, 0.06), song.at(bar, e * 0.5) + jitter(rng, 3),
                    0.3 * (e % 2 == 0 ? 1.0 : 0.75), 0, 0.05, 0);
        }
    }

    // Wind: a filtered-noise sweep leading into every fourth bar, a wider one in the breakdown.
    for (int bar = 0; bar < song.bars; bar += 4) {
        const bool breakdown = section(bar) == 3;
        const double seconds = breakdown ? 4 * song.bar() : 2 * song.bar();
        const double start = song.at(bar, 0) + (breakdown ? 0 : song.bar() * 3 - seconds);
        const double from = breakdown ? 300 : 500, to = breakdown ? 4000 : 6000;
        mix.add(sweep(seconds, from, to, 1.6, rng), start, 0.22, -0.7, 0.4, 0.0);
        mix.add(sweep(seconds, from * 1.1, to * 0.9, 1.6, rng), start, 0.22, 0.7, 0.4, 0.0);
    }

    const std::vector<Note> tune = {
        {16, 0, 1, 76},  {16, 1, 0.5, 78}, {16, 1.5, 0.5, 76}, {16, 2, 1.5, 73}, {16, 3.5, 0.5, 71},
        {17, 0, 1.5, 71}, {17, 1.5, 0.5, 73}, {17, 2, 2, 76},  {18, 0, 1, 73},  {18, 1, 0.5, 76},
        {18, 1.5, 0.5, 78}, {18, 2, 1.5, 81}, {18, 3.5, 0.5, 78}, {19, 0, 2, 78}, {19, 2, 2, 74},
        {20, 0, 1.5, 78}, {20, 1.5, 0.5, 76}, {20, 2, 2, 74}, {21, 0, 1, 76},  {21, 1, 1, 80},
        {21, 2, 2, 83},  {22, 0, 1.5, 80}, {22, 1.5, 0.5, 76}, {22, 2, 2, 73}, {23, 0, 3, 73},
        {23, 3, 1, 69},
    };
    add_melody(mix, song, tune, 0.17, 0.15, 0.3, 0.3, rng);

    return finish(mix, {.room = 0.7, .damp = 0.5}, 0.8, {.seconds = 0.375, .feedback = 0.35, .tone = 0.5}, 0.5);
}

Stereo track_overtuned()
{
    const Song song{60, 16};
    Rng rng(0x0F7E);
    Mixer mix(song.frames());
    const Chord cmaj9{36, {52, 55, 59, 62}}, am9{33, {48, 55, 59, 64}}, fmaj{41, {57, 60, 64, 71}},
        gsus{43, {55, 60, 62, 64}};
    // Two bars per chord.
    const std::vector<Chord> chords = {cmaj9, cmaj9, am9, am9, fmaj, fmaj, gsus, gsus};

    // Drifting pads: one long note per chord, overlapping by their slow attacks and releases.
    Pad drift{.attack = 2.5, .release = 3.5, .cutoff = 2.5, .detune = 12, .drift = 6, .drift_hz = 0.08};
    for (int bar = 0; bar < song.bars; bar += 2) {
        const Chord& c = chord_at(chords, bar);
        drift.hold = 2 * song.bar() - drift.attack;
        for (std::size_t i = 0; i < c.tones.size(); ++i)
            mix.add(pad(midi_hz(c.tones[i]), drift, rng), song.at(bar, 0) + jitter(rng, 40), 0.12,
                    spread(i, c.tones.size(), 0.8), 0.7, 0.0);
        mix.add(bass(midi_hz(c.bass + 12), 2 * song.bar() - 1.0, 1.5, 2.0), song.at(bar, 0), 0.18, 0, 0.3, 0);
    }

    // The drone: C and G sines whose cycles fit the loop exactly, breathing over 16 and 32 seconds.
    const double loop_seconds = static_cast<double>(song.frames()) / kRate;
    auto fitted = [&](double hz) { return std::round(hz * loop_seconds) / loop_seconds; };
    Stereo drone(song.frames());
    for (std::size_t i = 0; i < song.frames(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double breathe_l = 0.8 + 0.2 * table_sin(t / 16.0);
        const double breathe_r = 0.8 + 0.2 * table_sin(t / 32.0 + 0.25);
        const double c = table_sin(fitted(midi_hz(36)) * t) + 0.35 * table_sin(fitted(midi_hz(48)) * t);
        const double g = 0.5 * table_sin(fitted(midi_hz(43)) * t + 0.3);
        drone.l[i] = static_cast<float>(0.2 * breathe_l * (c + 0.7 * g));
        drone.r[i] = static_cast<float>(0.2 * breathe_r * (c + 1.3 * g));
    }
    mix.add(drone, [](std::size_t) { return 1.0; }, 0.2, 0.0);

    // Slow bells from the pentatonic scale of C, soft-edged, deep in the room.
    const Bell slow{.ratio = 2.0, .index = 0.6, .index_decay = 0.8, .decay = 2.2, .attack = 0.03};
    const int scale[] = {72, 74, 76, 79, 81, 84, 86, 88};
    int last = 3;
    for (int bar = 0; bar < song.bars; ++bar) {
        for (int half = 0; half < 2; ++half) {
            if (!rng.chance(0.6)) continue;
            last = std::clamp(last + rng.pick(5) - 2, 0, 7);
            mix.add(bell(midi_hz(scale[last]), slow), song.at(bar, half * 2 + rng.range(0.0, 0.5)),
                    0.1 * vary(rng, 0.2), rng.range(-0.7, 0.7), 0.85, 0.35);
        }
    }

    return finish(mix, {.room = 0.95, .damp = 0.6}, 1.3, {.seconds = 1.5, .feedback = 0.4, .tone = 0.6}, 0.45);
}

}  // namespace datagen::sound
