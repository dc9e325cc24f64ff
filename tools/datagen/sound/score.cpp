/*
 * Turns written notation into timed notes and chord spans. `walk` is the shared reader: it splits
 * a line into tokens, keeps the beat and the current length, checks bar lines, and hands each
 * token's body to a callback that says whether it takes up time. Parts, figures and chord lines
 * differ in that callback. Figures look their chords up by beat, so the chords must be in the
 * Score before a figure is played over them. A throw part way leaves what was already appended in
 * place.
 */
#include "tools/datagen/sound/score.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace datagen::sound {
namespace {

constexpr double kBarBeats = 4;

[[noreturn]] void refuse(std::string_view what, std::string_view token)
{
    throw std::runtime_error(std::string(what) + ": \"" + std::string(token) + "\"");
}

// The pitch class of a note name's letter and accidental; `used` gets how many characters it took.
int pitch_class(std::string_view name, std::size_t& used)
{
    static constexpr int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G') refuse("not a note name", name);
    int pc = kLetters[name[0] - 'A'];
    used = 1;
    if (name.size() > 1 && (name[1] == '#' || name[1] == 'b')) {
        pc += name[1] == '#' ? 1 : -1;
        used = 2;
    }
    // Adding 12 first keeps the remainder from going negative: Cb is -1 and becomes 11, while B#
    // is 12 and becomes 0.
    return (pc + 12) % 12;
}

double parse_number(std::string_view text, std::string_view token)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "2x" is refused. Writing `!(value > 0)` rather than
    // `value <= 0` also refuses NaN.
    if (error != std::errc{} || end != text.data() + text.size() || !(value > 0)) refuse("not a length", token);
    return value;
}

// Tokens are separated by spaces; a bar line is a token of its own wherever it stands.
std::vector<std::string_view> split(std::string_view text)
{
    // The tokens are views into `text`, which must outlive them. "C4|D4" gives C4, | and D4 even
    // without spaces.
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
        std::size_t end = at;
        if (end < text.size() && text[end] == '|') ++end;
        else
            while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '|') ++end;
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// Walks a written line: `event(body, beat, length)` for every note, chord or rest token (the body
// without its length), checking the bar lines; returns the beat where the line ends.
template <class Event>
double walk(double beat, std::string_view text, Event&& event)
{
    // The length starts at one beat on each call; it does not carry over from an earlier line.
    double length = 1;
    for (std::string_view token : split(text)) {
        if (token == "|") {
            // The test is exact, so lengths should be sums that binary fractions hold, such as 0.5
            // or 1.5. Ten notes of 0.4 add up to just under 4 and are refused.
            if (std::fmod(beat, kBarBeats) != 0) refuse("a bar does not add up before", token);
            continue;
        }
        std::string_view body = token;
        if (const auto colon = token.find(':'); colon != std::string_view::npos) {
            length = parse_number(token.substr(colon + 1), token);
            body = token.substr(0, colon);
        }
        // A callback returns false for a token that takes no time, such as a velocity, and the
        // beat stays put.
        if (event(body, beat, length)) beat += length;
    }
    return beat;
}

// A bar begun counts as written: beat 9 gives 3, beat 8 gives 2. The small subtraction keeps a
// beat that rounding left just above a bar line from counting as one more bar.
int bar_after(double beat) { return static_cast<int>(std::ceil(beat / kBarBeats - 1e-9)); }

}  // namespace

int parse_pitch(std::string_view name)
{
    std::size_t used = 0;
    const int pc = pitch_class(name, used);
    int octave = 0;
    const auto digits = name.substr(used);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), octave);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) refuse("not a note name", name);
    // B#3 is C4 and Cb4 is B3: the letter's octave decides.
    const int letter_pc = pitch_class(name.substr(0, 1), used);
    // Only a spelling that crosses the octave moves the class by more than 6. For B#3 the class is
    // 0 and the letter's 11, so 12 is added: 48 + 0 + 12 = 60. For Cb4 they are 11 and 0, so 12 is
    // taken off: 60 + 11 - 12 = 59.
    const int shift = pc - letter_pc > 6 ? -12 : pc - letter_pc < -6 ? 12 : 0;
    return 12 * (octave + 1) + pc + shift;
}

Chord parse_chord(std::string_view symbol)
{
    std::string_view text = symbol;
    std::size_t used = 0;
    Chord chord{std::string(symbol), 0, {}};
    const int root = pitch_class(text, used);
    text = text.substr(used);
    int bass = root;
    if (const auto slash = text.find('/'); slash != std::string_view::npos) {
        bass = pitch_class(text.substr(slash + 1), used);
        // `used` now counts the bass name's characters, and nothing may follow it: "D/F#m" is
        // refused.
        if (slash + 1 + used != text.size()) refuse("not a chord", symbol);
        text = text.substr(0, slash);
    }
    // Intervals above the root, by the symbol's quality.
    struct Quality {
        std::string_view name;
        std::vector<int> intervals;
    };
    static const Quality kQualities[] = {
        {"", {0, 4, 7}},           {"m", {0, 3, 7}},          {"5", {0, 7}},
        {"6", {0, 4, 7, 9}},       {"m6", {0, 3, 7, 9}},      {"7", {0, 4, 7, 10}},
        {"maj7", {0, 4, 7, 11}},   {"m7", {0, 3, 7, 10}},     {"9", {0, 4, 7, 10, 14}},
        {"maj9", {0, 4, 7, 11, 14}}, {"m9", {0, 3, 7, 10, 14}}, {"add9", {0, 4, 7, 14}},
        {"madd9", {0, 3, 7, 14}},  {"sus2", {0, 2, 7}},       {"sus4", {0, 5, 7}},
        {"7sus4", {0, 5, 7, 10}},  {"m11", {0, 3, 7, 10, 17}}, {"69", {0, 4, 7, 9, 14}},
        {"maj7#11", {0, 4, 7, 11, 18}},
    };
    const auto quality = std::find_if(std::begin(kQualities), std::end(kQualities),
                                      [&](const Quality& q) { return q.name == text; });
    if (quality == std::end(kQualities)) refuse("not a chord", symbol);
    chord.bass = bass;
    // Tones above the octave fold down to pitch classes, and `voice` later decides their height.
    // Em9 has root 4 and gives 4, 7, 11, 2, 6.
    for (int interval : quality->intervals) chord.tones.push_back((root + interval) % 12);
    return chord;
}

std::vector<int> voice(const Chord& chord, int low)
{
    std::vector<int> out;
    // The double remainder lifts each class to between 0 and 11 semitones above `low`, even where
    // the difference is negative. C major from 55 gives 60, 64 and 55, sorted to 55, 60, 64, so
    // the lowest tone need not be the root.
    for (int pc : chord.tones) out.push_back(low + ((pc - low) % 12 + 12) % 12);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int Part::write(int bar, std::string_view text, int velocity)
{
    const double end = walk(bar * kBarBeats, text, [&](std::string_view body, double beat, double length) {
        if (body.starts_with('v') && body.size() > 1) {
            int v = 0;
            const auto [at, error] = std::from_chars(body.data() + 1, body.data() + body.size(), v);
            if (error != std::errc{} || at != body.data() + body.size() || v < 1 || v > 127) refuse("not a velocity", body);
            velocity = v;
            return false;
        }
        if (body == "r") return true;
        std::size_t from = 0;
        // `<=` lets the text after a final `+` be read as an empty name, which `parse_pitch`
        // refuses, so "C4+" is an error. Without a further `+`, `from` ends one past the size and
        // the loop stops.
        while (from <= body.size()) {
            const auto plus = std::min(body.find('+', from), body.size());
            notes.push_back({beat, length, parse_pitch(body.substr(from, plus - from)), velocity});
            from = plus + 1;
        }
        return true;
    });
    return bar_after(end);
}

void Part::figure(const Score& score, int bar, int bars, std::string_view figure, int low, int velocity, double ring)
{
    // `velocity` lives outside the bars, so a `v` token inside the figure still holds when the
    // next bar starts, whereas the note length returns to one beat in each bar.
    for (int b = bar; b < bar + bars; ++b) {
        const double end = walk(b * kBarBeats, figure, [&](std::string_view body, double beat, double length) {
            if (body.starts_with('v') && body.size() > 1) {
                velocity = std::stoi(std::string(body.substr(1)));
                return false;
            }
            if (body == "r") return true;
            // The chord is taken at the note's start; a change while the note sounds does not
            // affect it.
            const Chord& chord = score.chord_at(beat);
            const std::vector<int> tones = voice(chord, low);
            auto play = [&](int pitch) { notes.push_back({beat, length * ring, pitch, velocity}); };
            if (body == "x") {
                for (int t : tones) play(t);
            } else if (body == "B") {
                play(low + ((chord.bass - low) % 12 + 12) % 12);
            } else {
                int index = 0;
                const auto [at, error] = std::from_chars(body.data(), body.data() + body.size(), index);
                if (error != std::errc{} || at != body.data() + body.size() || index < 0) refuse("not a chord tone", body);
                const auto n = static_cast<int>(tones.size());
                // With three tones, index 4 is 4 % 3 = 1 and 4 / 3 = 1: the second tone, one
                // octave up. Index 0 is the lowest tone of the voicing, not necessarily the root.
                play(tones[static_cast<std::size_t>(index % n)] + 12 * (index / n));
            }
            return true;
        });
        if (end != (b + 1) * kBarBeats) refuse("a figure does not fill its bar", figure);
    }
}

Part& Score::part(std::string name, const Instrument& instrument, Role role)
{
    parts.push_back({std::move(name), instrument, role, {}});
    return parts.back();
}

int Score::write_chords(int bar, std::string_view text)
{
    // Every body goes to `parse_chord`, so rests and velocities are refused in a chord line.
    const double end = walk(bar * kBarBeats, text, [&](std::string_view body, double beat, double length) {
        chords.push_back({beat, length, parse_chord(body)});
        return true;
    });
    return bar_after(end);
}

const Chord& Score::chord_at(double beat) const
{
    // The chord with the latest start at or before `beat` wins, whatever order they were written
    // in; on a tie the one written last does. Its length is not consulted, so a chord holds across
    // a gap until the next one starts. The reference returned points into `chords` and may dangle
    // once more are added.
    const ChordSpan* sounding = nullptr;
    for (const ChordSpan& c : chords)
        if (c.beat <= beat + 1e-9 && (!sounding || c.beat >= sounding->beat)) sounding = &c;
    if (!sounding) throw std::runtime_error(title + ": no chord at beat " + std::to_string(beat));
    return sounding->chord;
}

std::vector<const ChordSpan*> Score::chords_in(double beat, double length) const
{
    std::vector<const ChordSpan*> out;
    // Both ends are open to touching: for beats 4 to 8, a chord ending at 4 or starting at 8 is
    // left out. The pointers last only until `chords` grows.
    for (const ChordSpan& c : chords)
        if (c.beat < beat + length && c.beat + c.length > beat) out.push_back(&c);
    return out;
}

}  // namespace datagen::sound
