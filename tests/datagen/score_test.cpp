// The written scores: the notation reads as a musician writes it, and each piece holds to how we
// write music: instruments in their ranges, a harmony that moves at more than one speed, phrases
// that differ in rhythm, themes that come back at their own pitch with something new, an
// accompaniment that breathes, a low register without beating seconds, effects that do not rub
// against the chords under them, and a MIDI file of each score that matches the one in docs/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/datagen/sound/effects.hpp"
#include "tools/datagen/sound/midi.hpp"
#include "tools/datagen/sound/music.hpp"

using namespace datagen::sound;

namespace {

constexpr double kBar = 4;

bool accompanies(Role role) { return role == Role::accompaniment || role == Role::bass || role == Role::percussion; }

const std::vector<Piece>& all_pieces()
{
    static const std::vector<Piece> kept = pieces();
    return kept;
}

// The notes of the melody parts in [from, to) beats, as (beat from `from`, pitch).
std::set<std::pair<double, int>> melody_in(const Score& s, double from, double to)
{
    std::set<std::pair<double, int>> out;
    for (const Part& p : s.parts)
        if (p.role == Role::melody)
            for (const Note& n : p.notes)
                if (n.beat >= from && n.beat < to) out.insert({n.beat - from, n.pitch});
    return out;
}

}  // namespace

TEST(Notation, ReadsNotesChordsAndBars)
{
    struct Pitch {
        const char* name;
        int midi;
    } pitches[] = {{"C4", 60}, {"A4", 69}, {"F#3", 54}, {"Bb2", 46}, {"B#3", 60}, {"Cb4", 59}, {"C-1", 0}};
    for (const Pitch& p : pitches) EXPECT_EQ(parse_pitch(p.name), p.midi) << p.name;
    for (const char* bad : {"H4", "C", "4", "C#x", ""}) EXPECT_THROW(parse_pitch(bad), std::runtime_error) << bad;

    struct Symbol {
        const char* symbol;
        int bass;
        std::vector<int> tones;
    } chords[] = {{"C", 0, {0, 4, 7}},           {"Am7", 9, {9, 0, 4, 7}},     {"F#m7", 6, {6, 9, 1, 4}},
                  {"Bbmaj7", 10, {10, 2, 5, 9}}, {"D/F#", 6, {2, 6, 9}},       {"G7sus4/C", 0, {7, 0, 2, 5}},
                  {"Em9", 4, {4, 7, 11, 2, 6}}};
    for (const Symbol& c : chords) {
        const Chord chord = parse_chord(c.symbol);
        EXPECT_EQ(chord.bass, c.bass) << c.symbol;
        EXPECT_EQ(chord.tones, c.tones) << c.symbol;
    }
    for (const char* bad : {"Cx7", "H", "C/", "C/Q"}) EXPECT_THROW(parse_chord(bad), std::runtime_error) << bad;

    // Lengths hold until changed, `+` sounds notes together, velocities carry, bars are checked.
    Part part{"line", {"test", 0, 0, 127}, Role::melody, {}};
    EXPECT_EQ(part.write(2, "G4:2 A4 | v90 C4+E4:3 r:1 |", 70), 4);
    const std::vector<std::tuple<double, double, int, int>> expected = {
        {8, 2, 67, 70}, {10, 2, 69, 70}, {12, 3, 60, 90}, {12, 3, 64, 90}};
    ASSERT_EQ(part.notes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Note& n = part.notes[i];
        EXPECT_EQ(std::make_tuple(n.beat, n.length, n.pitch, n.velocity), expected[i]) << i;
    }
    EXPECT_THROW(part.write(0, "G4:3 | A4:1 |"), std::runtime_error) << "a bar of three beats";
    EXPECT_THROW(part.write(0, "G4:0 |"), std::runtime_error);

    // A figure plays the chord of its moment: tone indices climb past the top by octaves.
    Score score{"test", 60, 2, {}, {}, {}};
    score.write_chords(0, "C:4 | Am/E:2 G:2 |");
    Part arp{"arp", {"test", 0, 0, 127}, Role::accompaniment, {}};
    arp.figure(score, 0, 2, "0:1 1:1 3:1 B:1", 60, 80);
    std::vector<int> played;
    for (const Note& n : arp.notes) played.push_back(n.pitch);
    EXPECT_EQ(played, (std::vector<int>{60, 64, 72, 60, 60, 64, 74, 67}));
    EXPECT_THROW(arp.figure(score, 0, 1, "0:1 1:1", 60, 80), std::runtime_error) << "a figure short of its bar";
}

class Pieces : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Pieces, PlayEveryNoteInItsInstrumentsRange)
{
    const Score& s = all_pieces()[GetParam()].score;
    for (const Part& p : s.parts) {
        EXPECT_FALSE(p.notes.empty()) << p.name;
        for (const Note& n : p.notes) {
            EXPECT_GE(n.pitch, p.instrument.low) << p.name << " at beat " << n.beat;
            EXPECT_LE(n.pitch, p.instrument.high) << p.name << " at beat " << n.beat;
        }
    }
}

TEST_P(Pieces, MoveTheirHarmonyAtMoreThanOneSpeed)
{
    const Score& s = all_pieces()[GetParam()].score;
    bool two_in_a_bar = false, held_two_bars = false;
    for (int bar = 0; bar < s.bars; ++bar) two_in_a_bar |= s.chords_in(bar * kBar, kBar).size() >= 2;
    for (const ChordSpan& c : s.chords) held_two_bars |= c.length >= 2 * kBar;
    EXPECT_TRUE(two_in_a_bar) << "no bar changes chord within it";
    EXPECT_TRUE(held_two_bars) << "no chord is held for two bars";
    double end = 0;
    for (const ChordSpan& c : s.chords) {
        EXPECT_NEAR(c.beat, end, 1e-9) << "a gap or overlap in the chords before " << c.chord.symbol;
        end = c.beat + c.length;
    }
    EXPECT_NEAR(end, s.bars * kBar, 1e-9);
}

// A phrase's rhythm: where its melody notes start, bar by bar.
TEST_P(Pieces, VaryTheRhythmOfTheirPhrases)
{
    const Score& s = all_pieces()[GetParam()].score;
    std::map<std::set<double>, int> patterns;
    int phrases = 0;
    for (int bar = 0; bar + 4 <= s.bars; bar += 4) {
        std::set<double> onsets;
        for (const auto& [beat, pitch] : melody_in(s, bar * kBar, (bar + 4) * kBar)) onsets.insert(beat);
        if (onsets.empty()) continue;
        ++patterns[onsets];
        ++phrases;
    }
    ASSERT_GE(phrases, 2);
    for (const auto& [pattern, count] : patterns) EXPECT_LE(2 * count, phrases) << "one rhythm in most phrases";
}

TEST_P(Pieces, BringTheirThemesBackAtPitchWithSomethingNew)
{
    const Score& s = all_pieces()[GetParam()].score;
    int returns = 0;
    for (const Section& back : s.form) {
        if (back.returns_to < 0) continue;
        ++returns;
        SCOPED_TRACE(back.name);
        const Section& first = s.form[static_cast<std::size_t>(back.returns_to)];
        // The theme's first two bars, at their pitch and their place in the bar.
        const auto theme = melody_in(s, first.first_bar * kBar, (first.first_bar + 2) * kBar);
        ASSERT_FALSE(theme.empty());
        std::set<std::pair<double, int>> heard;
        for (const Part& p : s.parts)
            for (const Note& n : p.notes)
                if (n.beat >= back.first_bar * kBar && n.beat < (back.first_bar + 2) * kBar)
                    heard.insert({n.beat - back.first_bar * kBar, n.pitch});
        std::size_t restated = 0;
        for (const auto& note : theme) restated += heard.count(note);
        EXPECT_GE(10 * restated, 8 * theme.size()) << "the theme does not come back at its own pitch and beat";

        // Something new: a part that plays in one and not the other, or other notes under it.
        auto voices = [&](const Section& section) {
            std::map<std::string, std::vector<std::pair<double, int>>> out;
            for (const Part& p : s.parts)
                for (const Note& n : p.notes)
                    if (n.beat >= section.first_bar * kBar && n.beat < (section.first_bar + section.bars) * kBar &&
                        p.role != Role::melody)
                        out[p.name].push_back({n.beat - section.first_bar * kBar, n.pitch});
            for (const Part& p : s.parts)
                if (p.role == Role::melody)
                    for (const Note& n : p.notes)
                        if (n.beat >= section.first_bar * kBar && n.beat < (section.first_bar + 2) * kBar)
                            out["melody on " + std::string(p.instrument.name)].push_back({0, 0});
            return out;
        };
        EXPECT_NE(voices(first), voices(back)) << "the return is the same music again";
    }
    EXPECT_GE(returns, 1) << "no theme comes back";
}

// In every eight bars the accompaniment rests or thins somewhere: fewer of its parts sound for a
// moment than at its fullest.
TEST_P(Pieces, LetTheirAccompanimentBreathe)
{
    const Score& s = all_pieces()[GetParam()].score;
    for (int bar = 0; bar < s.bars; bar += 8) {
        const int end = std::min(s.bars, bar + 8);
        int fullest = 0, thinnest = 1 << 20;
        for (double t = bar * kBar; t < end * kBar; t += 0.25) {
            int sounding = 0;
            for (const Part& p : s.parts) {
                if (!accompanies(p.role)) continue;
                sounding += std::any_of(p.notes.begin(), p.notes.end(), [&](const Note& n) {
                    // A hit sounds for a beat at least; a held note as long as it is held.
                    return n.beat <= t && t < n.beat + std::max(n.length, p.role == Role::percussion ? 0.5 : 0.0);
                });
            }
            fullest = std::max(fullest, sounding);
            thinnest = std::min(thinnest, sounding);
        }
        EXPECT_LT(thinnest, fullest) << "bars " << bar + 1 << "-" << end << " never rest or thin";
    }
}

// Two notes under 125 Hz a semitone or a whole tone apart beat audibly.
TEST_P(Pieces, KeepTheLowRegisterFreeOfSeconds)
{
    const Score& s = all_pieces()[GetParam()].score;
    std::vector<const Note*> low;
    for (const Part& p : s.parts)
        if (!p.instrument.drums)
            for (const Note& n : p.notes)
                if (440.0 * std::pow(2.0, (n.pitch - 69) / 12.0) < 125.0) low.push_back(&n);
    for (const Note* a : low)
        for (const Note* b : low) {
            const int apart = std::abs(a->pitch - b->pitch);
            const bool together = a->beat < b->beat + b->length && b->beat < a->beat + a->length;
            EXPECT_FALSE(together && (apart == 1 || apart == 2))
                << "notes " << a->pitch << " and " << b->pitch << " at beat " << std::max(a->beat, b->beat);
        }
}

INSTANTIATE_TEST_SUITE_P(Scores, Pieces, ::testing::Range<std::size_t>(0, 5),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = all_pieces()[info.param].score.title;
                             std::erase(name, ' ');
                             return name;
                         });

// An effect may sound in any bar of its scene: in at most a tenth of them may one of its notes sit
// a semitone above a tone of the chord that sounds.
TEST(EffectNotes, FitTheChordsOfTheirScene)
{
    for (const EffectNotes& effect : effect_notes()) {
        SCOPED_TRACE(effect.file);
        const auto piece = std::find_if(all_pieces().begin(), all_pieces().end(),
                                        [&](const Piece& p) { return p.file == effect.over; });
        ASSERT_NE(piece, all_pieces().end());
        const Score& s = piece->score;
        int rubbing = 0;
        for (int bar = 0; bar < s.bars; ++bar) {
            bool rubs = false;
            for (const ChordSpan* c : s.chords_in(bar * kBar, kBar))
                for (int tone : c->chord.tones)
                    for (int pitch : effect.pitches) rubs |= pitch % 12 == (tone + 1) % 12;
            rubbing += rubs;
        }
        EXPECT_LE(10 * rubbing, s.bars) << rubbing << " of " << s.bars << " bars";
    }
}

// docs/sound holds each score as a Standard MIDI File: a musician's copy, kept up to date.
TEST(ScoreFiles, AreWrittenAsMidiAndMatchDocs)
{
    for (const Piece& piece : all_pieces()) {
        SCOPED_TRACE(piece.file);
        const std::string bytes = midi_file(piece.score);
        ASSERT_GE(bytes.size(), 14u);
        EXPECT_EQ(bytes.substr(0, 4), "MThd");
        const auto tracks = (static_cast<unsigned char>(bytes[10]) << 8) | static_cast<unsigned char>(bytes[11]);
        EXPECT_EQ(tracks, static_cast<int>(piece.score.parts.size()) + 1);
        const auto kept = std::filesystem::path(QUILLOW_SOURCE_DIR) / "docs/sound" /
                          std::filesystem::path(piece.file).replace_extension(".mid");
        std::ifstream in(kept, std::ios::binary);
        const std::string committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(committed == bytes) << kept << " is not the score as written; run `datagen docs/sound scores`";
    }
}
