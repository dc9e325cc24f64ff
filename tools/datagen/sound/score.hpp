#pragma once
// A piece as we write it: parts of notes on General MIDI instruments, the chords under them and the
// form, all in beats of 4/4 bars. The generator renders it with sampled instruments and writes it
// out as a Standard MIDI File, and the score tests read it to check the writing itself.
//
// Parts are written in a small text notation, one bar after another:
//   "G4:2 A4 B4 | D5:3 r:1 | C4+E4+G4:4 | v90 B4:1.5 A4:0.5 G4:2"
// A note is a name (C..B, then # or b) and an octave (C4 is middle C), a rest is `r`, notes joined by
// `+` sound together; `:N` gives the length in beats and holds for the notes after it; `vN` sets the
// velocity (1-127) from there on; `|` checks that a bar ends there. Chords are written the same way
// with chord symbols: "G:4 | Em:2 C:2 | D/F#:4" (see `parse_chord`).

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace datagen::sound {

// A General MIDI instrument and the range it is played in.
struct Instrument {
    const char* name;
    int program;       // 0-127; with `drums`, the kit
    int low, high;     // MIDI notes
    bool drums = false;
};

// Written at its place in the piece: beats from the piece's start.
struct Note {
    double beat;
    double length;
    int pitch;
    int velocity;
};

struct Score;

// What a part is for, as the score tests read it.
enum class Role { melody, counter, accompaniment, bass, percussion };

struct Part {
    std::string name;
    Instrument instrument;
    Role role;
    std::vector<Note> notes;
    // The mix: its loudness in LU against the melody's (0), pan -1..1, the width of the sample's
    // own stereo image (0 mono, 1 as recorded), sends into the room and the delay, a gentle low cut
    // (Hz, 0 for none) where the part would muddy the bass, a narrow cut where a sample rings with
    // a resonance of its own, and a level curve over the piece (beat, dB), held flat before its
    // first point and after its last.
    double level = 0, pan = 0, width = 0.6, verb = 0.3, echo = 0, low_cut = 0;
    struct Dip {
        double hz = 0, db = 0, q = 3;
    } dip = {};
    std::vector<std::pair<double, double>> curve = {};

    // Writes `text` from the start of bar `bar` (0-based) at velocity `velocity`; returns the bar
    // after the last one written. Throws on a bad token or a bar that does not add up.
    int write(int bar, std::string_view text, int velocity = 80);

    // Plays the score's chords through a figure of one bar, over `bars` bars from `bar`. The figure
    // is written like a part, with chord tones for notes: `N` is the Nth tone of the chord sounding
    // there, counted up from `low` (past the chord's top, an octave higher), `x` all of its tones up
    // from `low` at once, `B` the chord's bass at or above `low`. Each note sounds for its length
    // times `ring`.
    void figure(const Score& score, int bar, int bars, std::string_view figure, int low, int velocity,
                double ring = 1.0);
};

// A chord: the bass's pitch class and the pitch classes above it, root first.
struct Chord {
    std::string symbol;
    int bass;
    std::vector<int> tones;
};
// "C", "Am", "F#m7", "Bbmaj7", "Dsus4", "Gadd9", "Em9", "C6", "G7", "D/F#", ...
Chord parse_chord(std::string_view symbol);

struct ChordSpan {
    double beat, length;
    Chord chord;
};

// A stretch of the form. A return names the section whose theme it brings back.
struct Section {
    std::string name;
    int first_bar, bars;
    int returns_to = -1;  // index into Score::form
};

struct Score {
    std::string title;
    double bpm;
    int bars;
    std::deque<Part> parts;  // a deque: a part written to stays where it is as others are added
    std::vector<ChordSpan> chords;
    std::vector<Section> form;

    double beat_seconds() const { return 60.0 / bpm; }
    double seconds() const { return bars * 4 * beat_seconds(); }

    Part& part(std::string name, const Instrument& instrument, Role role);
    // Writes chord symbols from the start of bar `bar`, as parts are written; returns the next bar.
    int write_chords(int bar, std::string_view text);
    // The chord sounding at `beat`.
    const Chord& chord_at(double beat) const;
    // The chords sounding anywhere in [beat, beat + length).
    std::vector<const ChordSpan*> chords_in(double beat, double length) const;
};

// Note name to MIDI number ("C4" = 60, "F#3" = 54, "Bb2" = 46); throws on a bad name.
int parse_pitch(std::string_view name);

// A close voicing: each of the chord's tones at the lowest pitch at or above `low`, low to high.
std::vector<int> voice(const Chord& chord, int low);

}  // namespace datagen::sound
