#include "tools/datagen/sound/music.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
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

// The instruments that carry melodies, arpeggios and counter-lines.
enum class Voice { celesta, piano, glock, mallet, harp, flute, slow_bell };

Mono play(Voice voice, int midi, double seconds, Rng& rng)
{
    const double hz = midi_hz(midi);
    switch (voice) {
    case Voice::celesta:
        return bell(hz, {.ratio = 4.0, .index = 1.0, .index_decay = 0.1, .decay = 0.8});
    case Voice::piano:
        return bell(hz, {.ratio = 1.0, .index = 1.5, .index_decay = 0.22, .decay = 1.1});
    case Voice::glock:
        return bell(hz, {.ratio = 3.0, .index = 1.3, .index_decay = 0.15, .decay = 1.2, .attack = 0.003});
    case Voice::mallet:
        return bell(hz, {.ratio = 4.0, .index = 2.2, .index_decay = 0.03, .decay = 0.35, .attack = 0.003});
    case Voice::harp:
        return pluck(hz, {.length = std::min(2.4, seconds + 1.4), .brightness = 0.6, .sustain = 0.997}, rng);
    case Voice::flute:
        return lead(hz, seconds * 0.92, 0.05, 0.35, 0.12, rng);
    case Voice::slow_bell:
        // A soft strike whose bright, bell-like partials ring out long before the tone does.
        return bell(hz, {.ratio = 3.5, .index = 1.6, .index_decay = 0.6, .decay = 2.4, .attack = 0.03});
    }
    return {};
}

// A melody note: beat from the start of its phrase, length in beats, scale degree (0: the tonic).
struct Tone {
    double beat, length;
    int degree;
};
struct Theme {
    int bars;
    std::vector<Tone> tones;
};

// A major key by its tonic's MIDI note.
int degree_midi(int tonic, int degree)
{
    static constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    const int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    return tonic + kMajor[degree - 7 * octave] + 12 * octave;
}

// The theme come back changed: moved by scale steps, some notes turned to neighbours, some long
// notes split into two.
Theme varied(const Theme& theme, int shift, double change, Rng& rng)
{
    Theme out{theme.bars, {}};
    for (const Tone& t : theme.tones) {
        int degree = t.degree + shift;
        if (rng.chance(change)) degree += rng.chance(0.5) ? 1 : -1;
        if (t.length >= 2 && rng.chance(change)) {
            const double half = t.length / 2;
            out.tones.push_back({t.beat, half, degree});
            out.tones.push_back({t.beat + half, half, degree + (rng.chance(0.5) ? 1 : 2)});
        } else {
            out.tones.push_back({t.beat, t.length, degree});
        }
    }
    return out;
}

// The chord tone nearest to `midi` (ties go down), so held and stressed notes never clash.
int snap(int midi, const Chord& c)
{
    for (int d : {0, -1, 1, -2, 2, -3, 3}) {
        const int pc = ((midi + d) % 12 + 12) % 12;
        for (int t : c.tones)
            if (t % 12 == pc) return midi + d;
        if (c.bass % 12 == pc) return midi + d;
    }
    return midi;
}

// A few milliseconds early or late, so repeated patterns breathe.
double jitter(Rng& rng, double ms) { return rng.range(-ms, ms) / 1000.0; }
double vary(Rng& rng, double amount) { return 1.0 + rng.range(-amount, amount); }
double db_gain(double db) { return std::pow(10.0, db / 20.0); }

// Spreads the tones of a chord across the stereo field.
double spread(std::size_t i, std::size_t n, double width)
{
    return n < 2 ? 0.0 : width * (2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0);
}

// One arpeggio step: when in the bar, which tone of the two-octave chord run (-1: the whole chord
// rolled), and how hard.
struct Step {
    double beat;
    int index;
    double velocity;
};

// A section of a piece and what plays in it. Gains are linear; zero leaves a layer out.
struct Section {
    int bars = 4;
    std::vector<Chord> chords{};  // one per `chord_bars` bars, repeating through the section
    int chord_bars = 1;
    double level_db = 0;        // the whole section's dynamic

    double pad = 0;
    Pad pad_voice{.attack = 0.8, .release = 1.5, .cutoff = 3.0, .detune = 8};
    int pad_shift = 0;
    double swell = 0;           // pads rise by this share through the section
    double bloom = 0;           // the pads' low-pass opens by this share through the section

    double bass = 0;
    int bass_notes = 1;         // per bar: 1 held, 8 a pulse of eighths

    double arp = 0;
    Voice arp_voice = Voice::celesta;
    std::vector<Step> arp_steps{};
    int arp_shift = 12;

    double lead = 0;
    Voice lead_voice = Voice::flute;
    std::vector<Theme> phrases{};  // played one after another from `lead_from` bars into the section
    int lead_from = 0;
    int lead_octave = 0;

    double counter = 0;          // a slow line of chord tones that answers the melody
    Voice counter_voice = Voice::flute;
    int counter_low = 60;

    double glints = 0;           // chance per eighth of a high, far-off bell
    int drums = 0;               // 0 none, 1 hats, 2 kick and hats, 3 with ghost notes
    bool sweep_in = false;       // a wind sweep rising into the section
};

struct Sends {
    double pad_verb = 0.5, arp_verb = 0.35, arp_echo = 0.2, lead_verb = 0.35, lead_echo = 0.2;
};

struct Piece {
    Song song;
    int tonic;  // MIDI note of the melody's tonic
    std::vector<Section> sections;
    Sends sends;
};

const Chord& chord_in(const Section& s, int bar) { return s.chords[static_cast<std::size_t>(bar / s.chord_bars) % s.chords.size()]; }

// Lays every section's notes into the mixer, one after another.
void render(Mixer& mix, const Piece& piece, Rng& rng)
{
    const Song& song = piece.song;
    const Sends& sends = piece.sends;
    // A little early or late so patterns breathe, but never before the loop's start: a note's onset
    // wrapped to the end would put an attack right at the seam.
    auto start_at = [&](double seconds, double ms) { return std::max(0.0, seconds + jitter(rng, ms)); };
    int first = 0;
    int counter_note = 0;
    for (const Section& s : piece.sections) {
        const double level = db_gain(s.level_db);
        for (int b = 0; b < s.bars; ++b) {
            const int bar = first + b;
            const Chord& c = chord_in(s, b);
            const bool chord_starts = b % s.chord_bars == 0;
            if (s.pad > 0 && chord_starts) {
                Pad voice = s.pad_voice;
                voice.cutoff *= 1.0 + s.bloom * static_cast<double>(b) / s.bars;
                voice.hold = s.chord_bars * song.bar() - voice.attack;
                const double rise = 1.0 + s.swell * (static_cast<double>(b) / s.bars - 0.5);
                for (std::size_t i = 0; i < c.tones.size(); ++i)
                    mix.add(pad(midi_hz(c.tones[i] + s.pad_shift), voice, rng), start_at(song.at(bar, 0), 10),
                            s.pad * level * rise, spread(i, c.tones.size(), 0.7), sends.pad_verb, 0.0);
            }
            if (s.bass > 0) {
                if (s.bass_notes <= 1) {
                    if (chord_starts)
                        mix.add(bass(midi_hz(c.bass), s.chord_bars * song.bar() - 0.1, 0.06, 0.6),
                                start_at(song.at(bar, 0), 5), s.bass * level, 0, 0.1, 0);
                } else {
                    const double step = 4.0 / s.bass_notes;
                    for (int e = 0; e < s.bass_notes; ++e) {
                        const int midi = c.bass + (e % 4 == 3 ? 12 : 0);
                        mix.add(bass(midi_hz(midi), step * song.beat() * 0.8, 0.005, 0.06),
                                start_at(song.at(bar, e * step), 3), s.bass * level * (e % 2 == 0 ? 1.0 : 0.75),
                                0, 0.05, 0);
                    }
                }
            }
            if (s.arp > 0) {
                std::vector<int> run;
                for (int octave : {0, 12})
                    for (int t : c.tones) run.push_back(t + s.arp_shift + octave);
                for (const Step& st : s.arp_steps) {
                    if (st.index < 0) {
                        for (std::size_t i = 0; i < c.tones.size(); ++i)
                            mix.add(play(s.arp_voice, c.tones[i] + s.arp_shift, song.beat(), rng),
                                    start_at(song.at(bar, st.beat) + 0.018 * static_cast<double>(i), 8),
                                    s.arp * level * st.velocity * vary(rng, 0.1), spread(i, c.tones.size(), 0.5),
                                    sends.arp_verb, sends.arp_echo);
                        continue;
                    }
                    const auto k = std::min(static_cast<std::size_t>(st.index), run.size() - 1);
                    mix.add(play(s.arp_voice, run[k], song.beat(), rng), start_at(song.at(bar, st.beat), 6),
                            s.arp * level * st.velocity * vary(rng, 0.1),
                            spread(k, run.size(), 0.6), sends.arp_verb, sends.arp_echo);
                }
            }
            if (s.counter > 0) {
                for (int half = 0; half < 2; ++half) {
                    // The chord tone in range nearest the last one, moving when it can.
                    int best = 0, best_cost = 1 << 20;
                    for (int t : c.tones) {
                        for (int m = t - 24; m <= t + 24; m += 12) {
                            if (m < s.counter_low || m >= s.counter_low + 12) continue;
                            const int cost = counter_note == 0 ? m : std::abs(m - counter_note) + (m == counter_note ? 5 : 0);
                            if (cost < best_cost) best = m, best_cost = cost;
                        }
                    }
                    if (best == 0) continue;
                    counter_note = best;
                    mix.add(play(s.counter_voice, best, 2 * song.beat(), rng), start_at(song.at(bar, 2 * half), 10),
                            s.counter * level * vary(rng, 0.1), -0.35, sends.lead_verb, sends.lead_echo);
                }
            }
            for (int e = 0; e < 8 && s.glints > 0; ++e) {
                if (!rng.chance(s.glints)) continue;
                const int midi = c.tones[static_cast<std::size_t>(rng.pick(static_cast<int>(c.tones.size())))] +
                                 (rng.chance(0.5) ? 24 : 36);
                mix.add(bell(midi_hz(midi), {.ratio = 3.0, .index = 1.1, .index_decay = 0.12, .decay = 0.9, .attack = 0.006}),
                        start_at(song.at(bar, e * 0.5), 15), 0.05 * level * vary(rng, 0.3), rng.range(-0.85, 0.85),
                        0.7, 0.5);
            }
            if (s.drums > 0) {
                for (int k = 0; k < 16; ++k) {
                    const double beat = k * 0.25;
                    if (s.drums >= 2 && (k == 0 || k == 8 || (k == 11 && b % 4 == 3)))
                        mix.add(kick(0.5), song.at(bar, beat), 0.55 * level * vary(rng, 0.05), 0, 0.05, 0);
                    if (k % 4 == 2)
                        mix.add(hat(0.035, rng), start_at(song.at(bar, beat), 3), 0.11 * level * vary(rng, 0.1), 0.25,
                                0.15, 0);
                    else if (k % 2 == 1 && s.drums >= 3 && rng.chance(0.6))
                        mix.add(hat(0.015, rng), start_at(song.at(bar, beat), 3), 0.05 * level * vary(rng, 0.2),
                                -0.3, 0.1, 0);
                }
            }
        }
        if (s.sweep_in) {
            const double seconds = 2 * song.bar();
            const double start = song.at(first, 0) - seconds;
            mix.add(sweep(seconds, 500, 7000, 1.6, rng, 0.85), start, 0.2 * level, -0.7, 0.4, 0.0);
            mix.add(sweep(seconds, 550, 6300, 1.6, rng, 0.85), start, 0.2 * level, 0.7, 0.4, 0.0);
        }
        int phrase_bar = first + s.lead_from;
        for (const Theme& theme : s.phrases) {
            for (const Tone& t : theme.tones) {
                const int bar = phrase_bar + static_cast<int>(t.beat / 4);
                const double beat = std::fmod(t.beat, 4.0);
                int midi = degree_midi(piece.tonic, t.degree) + 12 * s.lead_octave;
                if (t.length >= 1.5 || std::fmod(beat, 2.0) == 0.0) midi = snap(midi, chord_in(s, bar - first));
                mix.add(play(s.lead_voice, midi, t.length * song.beat(), rng), start_at(song.at(bar, beat), 12),
                        s.lead * level * vary(rng, 0.08), 0.12, sends.lead_verb, sends.lead_echo);
            }
            phrase_bar += theme.bars;
        }
        first += s.bars;
    }
}

// The room, the delay and the master.
Stereo finish(const Mixer& mix, const Reverb& reverb, double verb_level, const Delay& delay, double echo_level)
{
    Stereo out = finish_loop(mix, reverb, verb_level, delay, echo_level);
    master_loop(out, kMusicLufs, kMusicCeilingDb);
    return out;
}

int total_bars(const std::vector<Section>& sections)
{
    int bars = 0;
    for (const Section& s : sections) bars += s.bars;
    return bars;
}

std::vector<Step> steps_of(std::initializer_list<int> indices, double every, double accent_every)
{
    std::vector<Step> out;
    int k = 0;
    for (int i : indices) {
        const double beat = k * every;
        const double velocity = std::fmod(beat, accent_every) == 0.0 ? 1.0 : std::fmod(beat, 1.0) == 0.0 ? 0.8 : 0.62;
        out.push_back({beat, i, velocity});
        ++k;
    }
    return out;
}

}  // namespace

Stereo track_ost()
{
    Rng rng(0x0570);
    const Chord G{43, {55, 59, 62, 66, 69}}, Em{40, {52, 59, 62, 67}}, C{36, {52, 55, 59, 64}},
        D{38, {54, 57, 62, 64}}, Bm{47, {54, 59, 62, 66}}, Am{45, {52, 57, 60, 64}}, F{41, {53, 57, 60, 64}},
        Dsus{38, {55, 57, 60, 62}}, G_hi{43, {59, 62, 66, 67}}, Em_hi{40, {59, 62, 64, 67}},
        C_hi{36, {55, 59, 60, 64}}, D_hi{42, {57, 62, 64, 66}};
    // A simple line that falls and rises around the fifth; it comes back changed in every section.
    const Theme theme{4, {{0, 2, 4}, {2, 1, 2}, {3, 1, 4}, {4, 3, 5}, {7, 1, 4}, {8, 2, 1},
                          {10, 1, 0}, {11, 1, 1}, {12, 4, 4}}};
    const Theme answer{4, {{0, 1.5, 2}, {1.5, 0.5, 4}, {2, 2, 7}, {4, 2, 5}, {6, 2, 4}, {8, 1, 5},
                           {9, 1, 4}, {10, 2, 2}, {12, 4, 1}}};
    const auto eighths = steps_of({0, 1, 2, 3, 4, 3, 2, 1}, 0.5, 2);
    const auto quarters = steps_of({0, 2, 4, 2}, 1.0, 2);
    Section base{.pad = 0.07, .bass = 0.3, .arp = 0.14, .arp_steps = quarters, .arp_shift = 24, .lead = 0.3};

    Section intro = base;
    intro.bars = 2, intro.chords = {G, C}, intro.level_db = -3, intro.lead = 0;
    Section a = base;
    a.chords = {G, Em, C, D}, a.arp_steps = eighths, a.phrases = {theme};
    Section b = base;
    b.chords = {Em, Bm, C, Am}, b.level_db = -1, b.pad_shift = -12, b.arp_voice = Voice::harp, b.arp = 0.2,
    b.arp_steps = steps_of({0, 2, 4, 5, 6, 5, 4, 2}, 0.5, 2), b.lead_voice = Voice::glock, b.lead = 0.16,
    b.phrases = {varied(answer, 2, 0.2, rng)}, b.lead_octave = 0, b.counter = 0.1, b.counter_low = 64;
    Section a2 = base;
    a2.chords = {G_hi, Em_hi, C_hi, D_hi}, a2.level_db = 1, a2.arp_steps = steps_of({4, 3, 2, 1, 0, 1, 2, 3}, 0.5, 2),
    a2.arp_shift = 12, a2.phrases = {varied(theme, 0, 0.35, rng)}, a2.counter = 0.12, a2.counter_voice = Voice::celesta,
    a2.counter_low = 79, a2.glints = 0.1;
    Section bridge = base;
    bridge.chords = {C, Am, F, Dsus}, bridge.level_db = -2, bridge.arp_voice = Voice::piano, bridge.arp = 0.12,
    bridge.arp_steps = {{0, -1, 0.9}, {2.5, -1, 0.6}}, bridge.arp_shift = 12, bridge.lead_voice = Voice::harp,
    bridge.lead = 0.2, bridge.phrases = {varied(answer, -2, 0.3, rng)}, bridge.glints = 0.15;
    Section coda = base;
    coda.bars = 2, coda.chords = {C, D}, coda.level_db = -3, coda.arp_steps = steps_of({7, 6, 5, 4}, 1.0, 2),
    coda.lead = 0.2, coda.phrases = {{2, {{0, 4, 4}, {4, 4, 1}}}};

    Piece piece{{70, 0}, 67, {intro, a, b, a2, bridge, coda}, {}};
    piece.song.bars = total_bars(piece.sections);
    Mixer mix(piece.song.frames());
    render(mix, piece, rng);
    return finish(mix, {.room = 0.85, .damp = 0.5}, 1.0,
                  {.seconds = 0.643, .feedback = 0.35, .tone = 0.5}, 0.5);
}

Stereo track_bokeh()
{
    Rng rng(0xB0CE);
    const Chord Fmaj7{41, {53, 57, 60, 64}}, Am7{45, {55, 60, 64, 69}}, Bbmaj7{46, {53, 57, 62, 65}},
        C6{48, {55, 60, 64, 69}}, Dm9{38, {53, 57, 60, 64}}, Gm9{43, {53, 58, 62, 69}},
        C7sus{48, {53, 58, 60, 67}}, Dm{38, {50, 57, 62, 65}}, Bb{46, {50, 58, 62, 65}},
        FA{45, {53, 57, 60, 65}}, Gm7{43, {50, 58, 62, 65}}, Csus{36, {53, 55, 60, 67}};
    const Theme theme{4, {{0, 1, 4}, {1, 1, 2}, {2, 2, 6}, {4, 1.5, 5}, {5.5, 0.5, 4}, {6, 2, 2},
                          {8, 1, 3}, {9, 1, 4}, {10, 2, 7}, {12, 3, 6}, {15, 1, 4}}};
    Section base{.pad = 0.05, .pad_voice = {.attack = 1.2, .release = 1.5, .cutoff = 2.0, .detune = 8}, .bass = 0.28,
                 .arp = 0.12, .arp_voice = Voice::piano, .arp_steps = {{0, -1, 0.85}, {2.5, -1, 0.55}}, .arp_shift = 0,
                 .lead_voice = Voice::glock, .glints = 0.12};

    Section a = base;
    a.bars = 8, a.chords = {Fmaj7, Am7, Bbmaj7, C6, Dm9, Bbmaj7, Gm9, C7sus}, a.lead = 0.13,
    a.phrases = {theme}, a.lead_from = 4;
    Section b = base;
    b.bars = 8, b.chords = {Dm, Bb, FA, Gm7, Dm, Bbmaj7, Gm7, Csus}, b.level_db = 1, b.pad = 0.08, b.pad_shift = -12,
    b.arp_voice = Voice::harp, b.arp = 0.17, b.arp_steps = steps_of({0, 1, 2, 3, 4, 3, 2, 1}, 0.5, 2),
    b.arp_shift = 12, b.lead_voice = Voice::flute, b.lead = 0.2, b.lead_octave = -1,
    b.phrases = {varied(theme, -2, 0.3, rng), varied(theme, 0, 0.4, rng)}, b.glints = 0.05;
    Section a2 = base;
    a2.bars = 6, a2.chords = {Fmaj7, Am7, Bbmaj7, C6, Dm9, Bbmaj7}, a2.level_db = -0.5,
    a2.arp_steps = {{0, -1, 0.8}, {1.5, -1, 0.45}, {3, -1, 0.5}}, a2.lead = 0.14, a2.lead_octave = 1,
    a2.phrases = {varied(theme, 0, 0.25, rng)}, a2.counter = 0.1, a2.counter_low = 65, a2.glints = 0.22;
    Section turn = base;
    turn.bars = 2, turn.chords = {Gm9, C7sus}, turn.level_db = -3, turn.arp = 0, turn.pad = 0.08, turn.glints = 0.3;

    Piece piece{{80, 0}, 65, {a, b, a2, turn}, {.pad_verb = 0.6, .arp_verb = 0.4, .arp_echo = 0.15}};
    piece.song.bars = total_bars(piece.sections);
    Mixer mix(piece.song.frames());
    render(mix, piece, rng);
    return finish(mix, {.room = 0.8, .damp = 0.45}, 1.0,
                  {.seconds = 0.5625, .feedback = 0.45, .tone = 0.45}, 0.55);
}

Stereo track_golden_glow()
{
    Rng rng(0x601D);
    const Chord D{50, {57, 62, 66, 69}}, AC{49, {57, 61, 64, 69}}, Bm7{47, {57, 62, 66, 69}},
        Gmaj7{43, {55, 59, 62, 66}}, Em7{40, {55, 59, 62, 64}}, G{43, {55, 59, 62, 67}}, Asus{45, {57, 62, 64, 69}},
        A{45, {57, 61, 64, 69}}, Bm{47, {54, 59, 62, 66}}, Fsm{42, {54, 57, 61, 66}}, Dd{50, {54, 57, 62, 66}},
        Cmaj7{48, {55, 59, 64, 67}}, Gadd9{43, {55, 59, 62, 69}}, DFs{42, {54, 57, 62, 66}},
        Em9{40, {55, 59, 62, 66}}, Fsm7{42, {52, 57, 61, 64}};
    const Theme theme{4, {{0, 2, 2}, {2, 1, 4}, {3, 1, 5}, {4, 3, 4}, {7, 1, 2}, {8, 2, 3},
                          {10, 1, 2}, {11, 1, 1}, {12, 3, 2}, {15, 1, 4}}};
    const Pad strings{.attack = 0.5, .release = 1.2, .cutoff = 4.0, .detune = 10, .drift = 3, .drift_hz = 0.3};
    Section base{.pad = 0.09, .pad_voice = strings, .swell = 0.6, .bass = 0.3, .arp = 0.17, .arp_voice = Voice::harp,
                 .arp_steps = steps_of({0, 1, 2, 3, 4, 5, 6, 7}, 0.5, 2), .lead = 0.2};

    Section a = base;
    a.bars = 8, a.chords = {D, AC, Bm7, Gmaj7, Em7, G, Asus, A}, a.phrases = {theme, varied(theme, 0, 0.3, rng)};
    Section b = base;
    b.bars = 8, b.chords = {Bm, Fsm, G, Dd, Em7, Bm, Cmaj7, Asus}, b.level_db = -1, b.pad_shift = 12, b.pad = 0.06,
    b.arp_voice = Voice::mallet, b.arp = 0.15, b.arp_steps = steps_of({0, 2, 4, 6, 7, 5, 3, 1}, 0.5, 2),
    b.lead_voice = Voice::glock, b.lead = 0.15, b.lead_octave = 1,
    b.phrases = {varied(theme, 2, 0.3, rng), varied(theme, -1, 0.4, rng)}, b.counter = 0.12, b.counter_low = 62;
    // The return develops: new harmony under the theme (from the subdominant, walking down to the
    // dominant), the theme a third higher on celesta an octave up, the flute below it with a
    // counter-line, the strings an octave up and the harp in sixteenths.
    Section a2 = base;
    a2.bars = 8, a2.chords = {Gadd9, DFs, Em9, Bm7, Gmaj7, Fsm7, Em9, A}, a2.level_db = 1, a2.swell = 1.0,
    a2.pad_shift = 12, a2.pad = 0.07, a2.bass_notes = 2,
    a2.arp_steps = steps_of({0, 2, 4, 6, 7, 6, 4, 2, 1, 3, 5, 7, 6, 5, 3, 1}, 0.25, 1), a2.arp = 0.12,
    a2.lead_voice = Voice::celesta, a2.lead = 0.2, a2.lead_octave = 1,
    a2.phrases = {varied(theme, 2, 0.3, rng), varied(theme, -1, 0.45, rng)}, a2.counter = 0.15,
    a2.counter_voice = Voice::flute, a2.counter_low = 64;

    Piece piece{{90, 0}, 74, {a, b, a2}, {.pad_verb = 0.45, .arp_verb = 0.3, .arp_echo = 0.12}};
    piece.song.bars = total_bars(piece.sections);
    Mixer mix(piece.song.frames());
    render(mix, piece, rng);
    return finish(mix, {.room = 0.82, .damp = 0.45}, 1.0,
                  {.seconds = 0.6667, .feedback = 0.3, .tone = 0.5}, 0.4);
}

Stereo track_rainbow()
{
    Rng rng(0x4A1B);
    const Chord A{45, {57, 61, 64, 69}}, E{40, {56, 59, 64, 68}}, Fsm{42, {57, 61, 66, 69}},
        D{38, {57, 62, 66, 69}}, Csm{37, {56, 61, 64, 68}}, Bm{47, {59, 62, 66, 71}}, Ehi{40, {59, 64, 68, 71}};
    const Theme theme{4, {{0, 1, 4}, {1, 0.5, 5}, {1.5, 0.5, 4}, {2, 1.5, 2}, {3.5, 0.5, 1}, {4, 1.5, 1},
                          {5.5, 0.5, 2}, {6, 2, 4}, {8, 1, 2}, {9, 0.5, 4}, {9.5, 0.5, 5}, {10, 1.5, 7},
                          {11.5, 0.5, 5}, {12, 2, 5}, {14, 2, 3}}};
    const auto shimmer = steps_of({0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6}, 0.25, 1);
    Section base{.pad = 0.06, .pad_voice = {.attack = 0.4, .release = 1.0, .cutoff = 3.5, .detune = 9}, .bass = 0.3,
                 .bass_notes = 8, .arp = 0.09, .arp_voice = Voice::celesta, .arp_steps = shimmer,
                 .lead_voice = Voice::mallet, .drums = 2};

    Section intro = base;
    intro.chords = {A, E, Fsm, D}, intro.level_db = -2, intro.bass_notes = 1, intro.arp_steps = steps_of({0, 2, 4, 6}, 1, 2),
    intro.drums = 1, intro.sweep_in = true;
    Section a = base;
    a.chords = {A, E, Fsm, D}, a.lead = 0.26, a.phrases = {theme};
    Section a_on = a;
    a_on.level_db = 1, a_on.arp_shift = 24, a_on.arp_steps = steps_of({0, 2, 1, 3, 2, 4, 3, 5, 4, 6, 5, 7, 6, 5, 4, 3}, 0.25, 1),
    a_on.phrases = {varied(theme, 0, 0.45, rng)}, a_on.counter = 0.14, a_on.counter_voice = Voice::harp,
    a_on.counter_low = 62, a_on.drums = 3;
    Section b = base;
    b.bars = 8, b.chords = {D, E, Csm, Fsm, D, E, Bm, Ehi}, b.level_db = 1, b.lead_voice = Voice::flute, b.lead = 0.22,
    b.phrases = {varied(theme, 2, 0.3, rng), varied(theme, 0, 0.4, rng)}, b.arp_shift = 24, b.arp = 0.06,
    b.counter = 0.1, b.counter_voice = Voice::harp, b.counter_low = 57, b.drums = 3, b.sweep_in = true;
    Section down = base;
    down.chords = {Fsm, D, A, E}, down.level_db = -3, down.bass_notes = 1, down.arp_voice = Voice::harp, down.arp = 0.16,
    down.arp_steps = steps_of({0, 2, 4, 7, 6, 4}, 0.5, 2), down.drums = 0, down.glints = 0.15;
    Section a2 = base;
    a2.chords = {A, E, Fsm, D}, a2.level_db = 1.5, a2.arp_steps = steps_of({2, 3, 4, 5, 3, 4, 5, 6, 4, 5, 6, 7, 5, 6, 7, 6}, 0.25, 1),
    a2.lead_voice = Voice::glock, a2.lead = 0.2, a2.lead_octave = 1, a2.phrases = {varied(theme, 0, 0.3, rng)},
    a2.drums = 3, a2.sweep_in = true;
    Section a2_on = a2;
    a2_on.chords = {D, E, A, E}, a2_on.level_db = 2.5, a2_on.arp_voice = Voice::mallet, a2_on.arp = 0.07,
    a2_on.lead_voice = Voice::flute, a2_on.lead = 0.24, a2_on.lead_octave = 0, a2_on.phrases = {varied(theme, -2, 0.4, rng)},
    a2_on.counter = 0.1, a2_on.counter_voice = Voice::celesta, a2_on.counter_low = 76,
    a2_on.sweep_in = false;
    Section out = base;
    out.chords = {D, E, Fsm, E}, out.level_db = -1, out.arp_steps = steps_of({7, 6, 5, 4, 6, 5, 4, 3}, 0.5, 2),
    out.arp_voice = Voice::mallet, out.arp = 0.12, out.drums = 1, out.bass_notes = 4;

    Piece piece{{120, 0}, 69, {intro, a, a_on, b, down, a2, a2_on, out}, {.arp_verb = 0.25, .arp_echo = 0.3, .lead_echo = 0.3}};
    piece.song.bars = total_bars(piece.sections);
    Mixer mix(piece.song.frames());
    render(mix, piece, rng);
    return finish(mix, {.room = 0.7, .damp = 0.5}, 0.8,
                  {.seconds = 0.375, .feedback = 0.35, .tone = 0.5}, 0.5);
}

Stereo track_overtuned()
{
    Rng rng(0x0F7E);
    const Chord Cmaj9{36, {52, 55, 59, 62}}, Cmaj9_hi{36, {55, 59, 62, 64}}, Am9{33, {48, 55, 59, 64}},
        Fmaj7{41, {57, 64, 67, 71}}, Fmaj9{41, {55, 57, 60, 64}}, G6sus{43, {55, 60, 62, 64}}, G7sus{43, {53, 55, 60, 62}},
        Em7{40, {52, 59, 62, 67}}, Dm9{38, {53, 57, 60, 64}}, Bbmaj7{34, {53, 57, 58, 62}}, Am11{45, {55, 60, 62, 64}},
        Abmaj7{44, {51, 55, 60, 67}}, Fm9{41, {51, 56, 60, 67}}, Dbmaj7{37, {53, 56, 60, 65}},
        Ebsus{39, {51, 56, 58, 63}}, Bbsus{46, {53, 58, 60, 65}}, Fm6{41, {50, 56, 60, 65}};
    const Pad drift{.attack = 1.6, .release = 2.8, .cutoff = 2.2, .detune = 12, .drift = 6, .drift_hz = 0.08};
    // Long notes from the pentatonic scale of C, one or two to a bar.
    const Theme theme{8, {{0, 3, 4}, {3, 1, 5}, {4, 4, 7}, {8, 2, 8}, {10, 2, 7}, {12, 4, 4},
                          {16, 3, 5}, {19, 1, 4}, {20, 4, 2}, {24, 2, 1}, {26, 2, 2}, {28, 4, 0}}};
    // A new chord every bar, none twice in the same voicing within a section, so the drift keeps moving.
    Section base{.pad = 0.1, .pad_voice = drift, .bloom = 0.8, .bass = 0.16, .lead_voice = Voice::slow_bell,
                 .glints = 0.09};

    Section open = base;
    open.bars = 8, open.chords = {Cmaj9, Am9, Fmaj7, G6sus, Em7, Fmaj9, Dm9, G7sus}, open.level_db = -2,
    open.glints = 0.14, open.swell = 0.5;
    Section a = base;
    a.bars = 8, a.chords = {Cmaj9_hi, Em7, Am9, Fmaj7, Dm9, Bbmaj7, Fmaj9, G6sus}, a.lead = 0.18, a.phrases = {theme},
    a.swell = -0.5;
    Section b = base;
    b.bars = 8, b.chords = {Abmaj7, Fm9, Dbmaj7, Ebsus, Abmaj7, Bbsus, Fm6, G7sus}, b.level_db = 1, b.pad = 0.11,
    b.pad_shift = -12, b.bloom = 1.5, b.lead_voice = Voice::flute, b.lead = 0.15, b.lead_octave = -1,
    b.phrases = {varied(theme, 0, 0.3, rng)}, b.arp = 0.05, b.arp_voice = Voice::harp,
    b.arp_steps = steps_of({0, 2, 4, 6, 7, 5, 3, 1}, 0.5, 2), b.arp_shift = 12, b.swell = 0.6;
    Section a2 = base;
    a2.bars = 8, a2.chords = {Fmaj7, Cmaj9, Am11, Em7, Fmaj9, Dm9, Am9, G6sus}, a2.level_db = 0.5,
    a2.lead_voice = Voice::celesta, a2.lead = 0.13, a2.lead_octave = 1, a2.phrases = {varied(theme, 0, 0.4, rng)},
    a2.counter = 0.08, a2.counter_voice = Voice::slow_bell, a2.counter_low = 64, a2.glints = 0.1, a2.swell = 0.5;
    Section fade = base;
    fade.bars = 6, fade.chords = {Fmaj7, Dm9, Bbmaj7, Fm6, Dbmaj7, G7sus}, fade.level_db = -3, fade.pad = 0.08,
    fade.bloom = -0.4, fade.swell = -0.7, fade.glints = 0.12;

    Piece piece{{60, 0}, 72, {open, a, b, a2, fade}, {.pad_verb = 0.7, .arp_verb = 0.6, .arp_echo = 0.3,
                                                      .lead_verb = 0.85, .lead_echo = 0.35}};
    piece.song.bars = total_bars(piece.sections);
    Mixer mix(piece.song.frames());
    render(mix, piece, rng);

    // The drone: C and G sines whose cycles fit the loop exactly, breathing slowly.
    const double loop_seconds = static_cast<double>(piece.song.frames()) / kRate;
    auto fitted = [&](double hz) { return std::round(hz * loop_seconds) / loop_seconds; };
    auto breath = [&](double cycles_per_loop, double t) { return table_sin(cycles_per_loop * t / loop_seconds); };
    Stereo drone(piece.song.frames());
    for (std::size_t i = 0; i < drone.frames(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double c = table_sin(fitted(midi_hz(36)) * t) + 0.35 * table_sin(fitted(midi_hz(48)) * t);
        const double g = 0.5 * table_sin(fitted(midi_hz(43)) * t + 0.3);
        drone.l[i] = static_cast<float>(0.16 * (0.8 + 0.2 * breath(9, t)) * (c + 0.7 * g));
        drone.r[i] = static_cast<float>(0.16 * (0.8 + 0.2 * breath(5, t + 3)) * (c + 1.3 * g));
    }
    mix.add(drone, [](std::size_t) { return 1.0; }, 0.2, 0.0);

    return finish(mix, {.room = 0.95, .damp = 0.6, .width = 0.7}, 1.3,
                  {.seconds = 1.5, .feedback = 0.4, .tone = 0.6}, 0.45);
}

}  // namespace datagen::sound
