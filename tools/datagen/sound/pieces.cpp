// The five pieces as written. Each part is a line of the small notation in score.hpp; the
// accompaniments are figures played through the written chords. Bars are counted from 0 here.

#include <string>

#include "tools/datagen/sound/instruments.hpp"
#include "tools/datagen/sound/music.hpp"

namespace datagen::sound {
namespace {

// Writes the same bar of a percussion line `bars` times from `bar`.
void repeat(Part& part, int bar, int bars, std::string_view pattern)
{
    for (int b = bar; b < bar + bars; ++b) part.write(b, pattern);
}

// A level curve of a swell every `every` bars over `bars` bars: from `low` dB at each start up to
// `high` at the end, falling back over the first beat of the next.
std::vector<std::pair<double, double>> swells(int bars, int every, double low, double high)
{
    std::vector<std::pair<double, double>> curve;
    for (int b = 0; b < bars; b += every) {
        curve.push_back({b * 4.0 + (b == 0 ? 0.0 : 1.0), low});
        curve.push_back({(b + every) * 4.0, high});
    }
    return curve;
}

}  // namespace

Piece piece_ost()
{
    Score s{"OST", 70, 24, {}, {}, {}};
    s.form = {{"intro", 0, 2}, {"A", 2, 8}, {"B", 10, 6}, {"A'", 16, 6, 1}, {"coda", 22, 2}};
    s.write_chords(0, "G:4 | Cadd9:4 |"
                      "G:4 | D/F#:4 | Em7:4 | Cmaj7:4 | G/B:4 | C:4 | Am7:2 D:2 | G:4 |"
                      "Em:4 | Bm7:4 | Cmaj7:4 | G/B:4 | Am7:4 | D7sus4:2 D:2 |"
                      "G:4 | D/F#:4 | Am7:4 | Fmaj7:2 Cmaj7:2 | Am7:2 D7sus4:2 | G:4 |"
                      "Cmaj7:8 |");

    // The theme enters after the intro, falls and rises round the fifth, and breathes between phrases.
    Part& flute = s.part("theme", gm::flute, Role::melody);
    flute.level = 0, flute.pan = 0.1, flute.verb = 0.35, flute.echo = 0.12;
    const char* theme = "D5:1.5 B4:0.5 G4:1 B4:1 | A4:3 r:1 | G4:1 B4:1 E5:1.5 D5:0.5 |";
    flute.write(2, theme, 78);
    flute.write(5, "B4:3 r:1 | D5:1.5 B4:0.5 G4:1 G5:1 | E5:2 D5:1 C5:1 | C5:1 B4:1 A4:1.5 F#4:0.5 | G4:3 r:1 |", 80);
    // The return: the theme at its own pitch, then a new turn over the lydian F.
    flute.write(16, theme, 84);
    flute.write(19, "B4:2 C5:1 E5:1 | C5:1.5 B4:0.5 A4:1 G4:1 | G4:4 |", 86);

    // The minor side: an answer on the horn, lower and later in the bar.
    Part& answer = s.part("answer", gm::french_horn, Role::melody);
    answer.level = -1, answer.pan = -0.15, answer.verb = 0.35, answer.echo = 0.1;
    answer.write(10, "r:1 E4:1 G4:1 B4:1 | D5:2 F#4:2 | r:0.5 E4:0.5 G4:1 B4:2 | A4:1 G4:1 D4:2 |"
                       "r:1 C5:1 B4:1 A4:1 | G4:2 F#4:2 |", 74);

    // Under the return, a cello line moving against the theme.
    Part& cello = s.part("counter", gm::cello, Role::counter);
    cello.level = -5, cello.pan = -0.3, cello.verb = 0.4;
    cello.write(16, "B3:2 D4:2 | A3:2 F#3:2 | E3:1 G3:1 C4:2 | A3:2 G3:2 | C4:2 A3:2 | B3:4 |", 70);

    Part& strings = s.part("strings", gm::slow_strings, Role::accompaniment);
    strings.level = -6, strings.pan = -0.1, strings.verb = 0.5, strings.low_cut = 140;
    strings.figure(s, 0, 2, "x:4", 55, 52);
    strings.figure(s, 2, 8, "x:4", 55, 58);
    strings.figure(s, 10, 6, "x:4", 52, 64);
    strings.figure(s, 16, 6, "x:4", 55, 70);
    strings.figure(s, 22, 2, "x:4", 55, 62);

    Part& celesta = s.part("arpeggio", gm::celesta, Role::accompaniment);
    celesta.level = -9, celesta.pan = 0.35, celesta.verb = 0.45, celesta.echo = 0.2;
    celesta.figure(s, 0, 2, "0:1 2:1 4:1 2:1", 67, 58, 1.5);
    celesta.figure(s, 2, 7, "0:0.5 1:0.5 2:0.5 3:0.5 4:0.5 3:0.5 2:0.5 1:0.5", 67, 60, 1.5);
    celesta.figure(s, 9, 1, "0:1 2:1 4:2", 67, 56, 1.5);
    celesta.figure(s, 16, 6, "4:1 3:0.5 2:0.5 r:1 5:1", 79, 54, 2);
    // The close falls in quarters into the opening's own quarters.
    celesta.figure(s, 22, 1, "4:2 2:2", 72, 50, 1.5);
    celesta.figure(s, 23, 1, "4:1 3:1 2:1 1:1", 67, 58, 1.5);

    Part& harp = s.part("harp", gm::harp, Role::accompaniment);
    harp.level = -7, harp.pan = -0.35, harp.verb = 0.4, harp.echo = 0.1;
    harp.figure(s, 10, 5, "0:0.5 2:0.5 4:0.5 5:0.5 6:1 4:1", 52, 64, 2);
    harp.figure(s, 15, 1, "x:2 x:2", 52, 58, 1);
    harp.figure(s, 16, 6, "0:1 1:1 2:0.5 3:0.5 4:1", 55, 60, 2);

    // A soft shaker where the music moves most, silent in the opening and the close.
    Part& shaker = s.part("shaker", gm::drums, Role::percussion);
    shaker.level = -17, shaker.pan = 0.3, shaker.verb = 0.3;
    repeat(shaker, 10, 5, "v30 A#4:1 v22 A#4:0.5 v26 A#4:0.5 v30 A#4:1 v22 A#4:1");
    repeat(shaker, 16, 6, "v32 A#4:0.5 v22 A#4:0.5 v28 A#4:0.5 v22 A#4:0.5 v32 A#4:0.5 v22 A#4:0.5 v28 A#4:1");

    Part& bass = s.part("bass", gm::acoustic_bass, Role::bass);
    bass.level = -2, bass.verb = 0.05;
    bass.figure(s, 0, 2, "B:4", 36, 64);
    bass.figure(s, 2, 3, "B:2 B:2", 36, 70);
    bass.figure(s, 5, 1, "B:3 r:1", 36, 66);
    bass.figure(s, 6, 3, "B:2 B:2", 36, 70);
    bass.figure(s, 9, 1, "B:2 r:2", 36, 66);
    bass.figure(s, 10, 6, "B:1.5 B:0.5 B:2", 36, 70);
    bass.figure(s, 16, 6, "B:2 B:2", 36, 74);
    bass.figure(s, 22, 2, "B:4", 36, 60);

    return {"OST.ogg", std::move(s), {.room = 0.85, .damp = 0.3}, 0.9, {.seconds = 0.857, .feedback = 0.3, .tone = 0.5},
            0.4, {}, 0x0570, 2, 5};
}

Piece piece_bokeh()
{
    Score s{"Bokeh", 80, 24, {}, {}, {}};
    s.form = {{"intro", 0, 2}, {"A", 2, 8}, {"B", 10, 6}, {"A'", 16, 8, 1}};
    s.write_chords(0, "Fmaj7:8 |"
                      "Fmaj7:4 | Am7:4 | Bbmaj7:4 | Gm7:2 C7:2 | Fmaj7:4 | Dm9:4 | Gm9:4 | C7sus4:4 |"
                      "Dm:4 | Bbmaj7:4 | Gm7:4 | Am7:4 | Dm9:4 | Bbmaj7:2 C:2 |"
                      "Fmaj7:4 | Am7:4 | Bbmaj7:4 | Gm7:2 C7:2 | Dm7:4 | Bbmaj7:4 | Gm9:4 | C9:4 |");

    // Low in the flute, where it is soft and breathy.
    const char* opening = "A4:1 G4:1 E4:2 | C4:1.5 D4:0.5 E4:2 | F4:1 E4:0.5 D4:0.5 D4:1 C4:1 | D4:2 r:1 C4:1 |";
    Part& flute = s.part("theme", gm::flute, Role::melody);
    flute.level = 0, flute.pan = 0.1, flute.verb = 0.4, flute.echo = 0.15;
    flute.write(2, opening, 72);
    flute.write(6, "A4:1 G4:1 E4:1 C4:1 | D4:2.5 E4:0.5 F4:1 | A4:3 G4:1 | F4:2 r:2 |", 76);
    // High and sparse over the return, like lights out of focus.
    Part& glow = s.part("high flute", gm::flute, Role::counter);
    glow.level = -10, glow.pan = 0.3, glow.verb = 0.55, glow.echo = 0.25;
    glow.write(16, "r:2 C6:2 | E6:2 r:2 | r:2 D6:2 | r:4 | C6:2 A5:2 | r:2 Bb5:2 | r:2 D6:2 | Bb5:2 r:2 |", 60);

    // The middle: an answer on the cello, close by.
    Part& answer = s.part("answer", gm::cello, Role::melody);
    answer.level = -1, answer.pan = -0.15, answer.verb = 0.35, answer.echo = 0.1;
    answer.dip = {2650, -5};  // the sample's nasal ring high up
    answer.write(10, "r:1 D4:1 F4:1 A4:1 | C5:3 A4:1 | Bb4:1.5 A4:0.5 G4:2 | E4:2 r:2 |"
                       "r:0.5 F4:0.5 A4:1 E5:2 | D5:2 C5:1 Bb4:1 |", 72);

    // The return: the theme at its pitch on the vibraphone, then new harmony under its second half.
    Part& vibes = s.part("theme, vibraphone", gm::vibraphone, Role::melody);
    vibes.level = 0, vibes.pan = -0.1, vibes.verb = 0.45, vibes.echo = 0.2;
    vibes.write(16, opening, 84);
    vibes.write(20, "A4:1.5 F4:0.5 E4:1 D4:1 | D4:2 F4:2 | A4:2 G4:1 F4:1 | E4:2 r:2 |", 84);

    Part& piano = s.part("electric piano", gm::electric_piano, Role::accompaniment);
    piano.level = -6, piano.pan = -0.2, piano.verb = 0.4, piano.echo = 0.15;
    piano.figure(s, 0, 2, "v56 x:1.5 v46 x:2.5", 53, 56);
    piano.figure(s, 2, 7, "v60 x:1.5 v48 x:1 r:1.5", 53, 60);
    piano.figure(s, 9, 1, "x:4", 53, 52);
    piano.figure(s, 10, 6, "r:0.5 x:1.5 r:0.5 x:1.5", 53, 58);
    piano.figure(s, 16, 7, "v62 x:1 r:0.5 v50 x:1 x:1.5", 53, 62);
    piano.figure(s, 23, 1, "x:4", 53, 54);

    Part& voices = s.part("voices", gm::voices, Role::accompaniment);
    voices.level = -10, voices.verb = 0.6, voices.low_cut = 180;
    voices.figure(s, 10, 6, "x:4", 60, 54);
    voices.figure(s, 16, 8, "x:4", 60, 50);

    Part& glints = s.part("glints", gm::celesta, Role::accompaniment);
    glints.level = -15, glints.pan = 0.5, glints.verb = 0.45, glints.echo = 0.15;
    glints.figure(s, 0, 8, "r:1.5 3:0.5 r:1 5:1", 79, 50, 2);
    glints.figure(s, 8, 2, "r:2.5 2:0.5 r:1", 79, 46, 2);
    glints.figure(s, 10, 6, "r:3 4:0.5 r:0.5", 84, 48, 2);

    // Brushed time on a shaker, soft enough to feel rather than hear.
    Part& shaker = s.part("shaker", gm::drums, Role::percussion);
    shaker.level = -19, shaker.pan = -0.3, shaker.verb = 0.25;
    repeat(shaker, 2, 7, "v34 A#4:1 v24 A#4:0.5 v30 A#4:0.5 v34 A#4:1 v24 A#4:0.5 v28 A#4:0.5");
    repeat(shaker, 10, 5, "r:1 v30 A#4:1 r:1 v30 A#4:0.5 v22 A#4:0.5");
    repeat(shaker, 16, 7, "v36 A#4:1 v24 A#4:0.5 v30 A#4:0.5 v36 A#4:1 v24 A#4:0.5 v30 A#4:0.5");

    Part& bass = s.part("bass", gm::acoustic_bass, Role::bass);
    bass.level = -2.5, bass.verb = 0.05;
    bass.figure(s, 0, 2, "B:4", 36, 60);
    bass.figure(s, 2, 8, "B:2.5 B:1.5", 36, 66);
    bass.figure(s, 10, 6, "B:3 r:1", 36, 64);
    bass.figure(s, 16, 8, "B:1.5 B:1 B:1.5", 36, 68);

    return {"Bokeh.ogg", std::move(s), {.room = 0.8, .damp = 0.3}, 1.0, {.seconds = 0.5625, .feedback = 0.4, .tone = 0.45},
            0.45, {}, 0xB0CE, 1, 6};
}

Piece piece_golden_glow()
{
    Score s{"Golden Glow", 90, 28, {}, {}, {}};
    s.form = {{"A", 0, 8}, {"B", 8, 8}, {"A'", 16, 8, 0}, {"tag", 24, 4}};
    s.write_chords(0, "D:4 | A/C#:4 | Bm7:4 | Gmaj7:4 | Em7:4 | G:2 A:2 | Bm7:2 A/C#:2 | D:4 |"
                      "Bm:4 | F#m7:4 | Gmaj7:4 | D/F#:4 | Em9:4 | Cmaj7:4 | Gmaj7:4 | A7sus4:2 A:2 |"
                      "Bm7:4 | A/C#:4 | Gmaj7:4 | D/F#:4 | Em7:4 | Cmaj7:2 A:2 | Bm7:2 A/C#:2 | D:4 |"
                      "Gmaj7:8 | A7sus4:4 | A:4 |");

    const char* opening = "F#5:2 A5:1 G5:1 | E5:3 r:1 | D5:1 E5:1 F#5:1 A5:1 | F#5:4 |"
                          "G5:1.5 F#5:0.5 E5:1 D5:1 | B4:2 C#5:2 | D5:1 F#5:1 E5:1.5 D5:0.5 |";
    Part& oboe = s.part("theme", gm::oboe, Role::melody);
    oboe.level = 0, oboe.pan = 0.1, oboe.verb = 0.35, oboe.echo = 0.1;
    oboe.write(0, opening, 76);
    oboe.write(7, "D5:2 r:2 |", 72);
    // The tag's last bar leads back into the theme.
    oboe.write(27, "r:2 D5:1 E5:1 |", 72);

    // The middle: the cello takes the tune, low and warm.
    Part& cello = s.part("cello", gm::cello, Role::melody);
    cello.level = 0, cello.pan = -0.25, cello.verb = 0.35;
    cello.write(8, "B3:2 D4:1 F#4:1 | A4:2 E4:2 | B3:1 D4:1 F#4:2 | E4:1 D4:1 A3:2 |"
                   "G3:1 B3:1 F#4:2 | E4:3 G4:1 | F#4:2 D4:2 | E4:2 C#4:2 |", 78);
    // The return: the theme at its pitch on the flute over new chords, the cello against it.
    Part& flute = s.part("theme, flute", gm::flute, Role::melody);
    flute.level = 0, flute.pan = 0.15, flute.verb = 0.35, flute.echo = 0.12;
    flute.write(16, opening, 84);
    flute.write(23, "D5:4 |", 80);
    Part& counter = s.part("counter", gm::cello, Role::counter);
    counter.level = -5, counter.pan = -0.3, counter.verb = 0.35;
    counter.write(16, "B3:1 C#4:1 D4:2 | E4:2 C#4:2 | B3:2 D4:2 | A3:2 F#3:2 | G3:2 B3:2 | E4:2 A3:2 |"
                      "D4:2 E4:2 | F#4:4 |", 70);
    // The tag: the theme's opening an octave and more up, as an echo.
    Part& celesta = s.part("echo", gm::celesta, Role::counter);
    celesta.level = -6, celesta.pan = 0.4, celesta.verb = 0.55, celesta.echo = 0.3;
    celesta.write(24, "F#6:2 A6:1 G6:1 | E6:3 r:1 | r:4 | r:4 |", 66);

    // The strings swell every eight bars, and over the tag's four rise into the theme as it comes
    // round again.
    Part& strings = s.part("strings", gm::strings, Role::accompaniment);
    strings.level = -4, strings.verb = 0.5, strings.low_cut = 140;
    strings.curve = swells(24, 8, -5, 1.5);
    strings.curve.insert(strings.curve.end(), {{24 * 4 + 1, -5}, {28 * 4, 2}});
    strings.figure(s, 0, 16, "x:4", 57, 60);
    strings.figure(s, 16, 8, "x:4", 62, 68);
    strings.figure(s, 24, 4, "x:4", 57, 64);

    Part& harp = s.part("harp", gm::harp, Role::accompaniment);
    harp.level = -5, harp.pan = -0.3, harp.verb = 0.35, harp.echo = 0.1;
    harp.figure(s, 0, 7, "0:0.5 1:0.5 2:0.5 3:0.5 4:0.5 3:0.5 2:0.5 1:0.5", 50, 66, 2);
    harp.figure(s, 7, 1, "x:2 r:2", 50, 60, 1);
    harp.figure(s, 8, 8, "0:0.5 2:0.5 4:0.5 2:0.5 1:1 3:1", 55, 62, 2);
    harp.figure(s, 16, 7, "0:0.5 1:0.5 2:0.5 3:0.5 4:0.5 5:0.5 6:0.5 5:0.5", 57, 66, 2);
    harp.figure(s, 23, 1, "x:4", 57, 60, 1);
    harp.figure(s, 24, 4, "0:1 2:1 4:2", 55, 56, 2);

    // A shaker, barely there, from the middle on.
    Part& shaker = s.part("shaker", gm::drums, Role::percussion);
    shaker.level = -14, shaker.pan = 0.3, shaker.verb = 0.2;
    repeat(shaker, 8, 15, "v40 A#4:0.5 v26 A#4:0.25 v30 A#4:0.25 v36 A#4:0.5 v26 A#4:0.25 v30 A#4:0.25 "
                          "v40 A#4:0.5 v26 A#4:0.25 v30 A#4:0.25 v36 A#4:0.5 v26 A#4:0.25 v30 A#4:0.25");
    repeat(shaker, 23, 1, "v36 A#4:1 r:3");

    Part& bass = s.part("bass", gm::acoustic_bass, Role::bass);
    bass.level = -3, bass.verb = 0.1;
    bass.figure(s, 0, 8, "B:4", 38, 66);
    bass.figure(s, 8, 8, "B:3 r:1", 38, 64);
    bass.figure(s, 16, 8, "B:2 B:2", 38, 70);
    bass.figure(s, 24, 3, "B:4", 38, 60);
    bass.figure(s, 27, 1, "B:3 r:1", 38, 60);

    return {"Golden_Glow.ogg", std::move(s), {.room = 0.82, .damp = 0.3, .width = 0.8}, 1.0,
            {.seconds = 0.6667, .feedback = 0.3, .tone = 0.5}, 0.35, {}, 0x601D, 4.5, 4};
}

Piece piece_rainbow()
{
    Score s{"Rainbow Noise", 120, 36, {}, {}, {}};
    s.form = {{"intro", 0, 4}, {"A", 4, 8}, {"B", 12, 8}, {"break", 20, 4}, {"A'", 24, 8, 1}, {"out", 32, 4}};
    s.write_chords(0, "A:4 | E/G#:4 | F#m7:4 | Dmaj7:2 E:2 |"
                      "A:4 | E/G#:4 | F#m7:4 | Dmaj7:2 E:2 | A:4 | C#m7:4 | Dmaj7:4 | Esus4:2 E:2 |"
                      "Dmaj7:4 | E:4 | C#m7:4 | F#m7:4 | Bm7:4 | E/G#:4 | A/C#:2 D:2 | Esus4:2 E:2 |"
                      "F#m7:8 | Dmaj7:4 | Esus4:4 |"
                      "A:4 | E/G#:4 | F#m7:4 | Dmaj7:2 E:2 | F#m7:4 | Bm7:2 C#m7:2 | Dmaj7:4 | Esus4:2 E:2 |"
                      "Dmaj7:4 | E:4 | F#m7:4 | Esus4:2 E:2 |");

    const char* opening = "E5:1 C#5:0.5 E5:0.5 A5:1.5 G#5:0.5 | F#5:1 E5:1 B4:2 |"
                          "C#5:0.5 E5:0.5 A5:1 G#5:1 E5:1 | F#5:2 E5:1.5 r:0.5 |";
    Part& piano = s.part("theme", gm::piano, Role::melody);
    piano.level = 0, piano.pan = 0.1, piano.verb = 0.3, piano.echo = 0.15;
    piano.write(4, opening, 80);
    piano.write(8, "E5:1 C#5:0.5 E5:0.5 A5:1 B5:1 | G#5:3 E5:1 | F#5:1 A5:1 C#6:1.5 B5:0.5 | A5:2 G#5:1 r:1 |", 84);
    piano.write(32, "r:2 A5:1 B5:1 | G#5:2 E5:2 | r:4 |", 70);

    Part& flute = s.part("flute", gm::flute, Role::melody);
    flute.level = 0, flute.pan = -0.1, flute.verb = 0.35, flute.echo = 0.15;
    flute.write(12, "A5:3 F#5:1 | G#5:2 B5:2 | E5:4 | r:1 C#5:1 E5:1 F#5:1 | D6:3 C#6:1 | B5:2 G#5:2 |"
                    "A5:2 F#5:2 | E5:2 r:2 |", 80);
    // The return: the theme at its pitch on the flute, a new close over F#m, Bm and C#m.
    flute.write(24, opening, 86);
    flute.write(28, "A5:1 C#6:0.5 A5:0.5 F#5:2 | B5:1.5 A5:0.5 G#5:2 | F#5:1 A5:1 C#6:1 E6:1 | B5:2 G#5:2 |", 88);
    Part& counter = s.part("piano counter", gm::piano, Role::counter);
    counter.level = -7, counter.pan = 0.25, counter.verb = 0.3;
    counter.write(24, "A3:2 C#4:2 | B3:2 G#3:2 | A3:2 C#4:2 | D4:2 E4:2 | C#4:2 A3:2 | D4:2 E4:2 | F#4:2 D4:2 | E4:4 |", 70);

    Part& celesta = s.part("shimmer", gm::celesta, Role::accompaniment);
    celesta.level = -8, celesta.pan = 0.4, celesta.verb = 0.3, celesta.echo = 0.25;
    const char* shimmer = "0:0.25 1:0.25 2:0.25 3:0.25 1:0.25 2:0.25 3:0.25 4:0.25 2:0.25 3:0.25 4:0.25 5:0.25 3:0.25 "
                          "4:0.25 5:0.25 6:0.25";
    celesta.figure(s, 0, 4, "0:1 2:1 4:1 6:1", 69, 56, 1.5);
    celesta.figure(s, 4, 7, shimmer, 69, 58, 1.5);
    celesta.figure(s, 11, 1, "6:1 4:1 2:2", 69, 54, 1.5);
    celesta.figure(s, 20, 4, "0:0.5 2:0.5 4:0.5 7:0.5 6:1 4:1", 69, 52, 2);
    celesta.figure(s, 24, 7, shimmer, 76, 58, 1.5);
    celesta.figure(s, 31, 1, "x:4", 76, 50, 1);

    Part& marimba = s.part("marimba", gm::marimba, Role::accompaniment);
    marimba.level = -7, marimba.pan = -0.4, marimba.verb = 0.25, marimba.echo = 0.1;
    marimba.figure(s, 12, 7, "0:0.5 2:0.5 1:0.5 3:0.5 2:0.5 4:0.5 3:0.5 5:0.5", 57, 62, 1.2);
    marimba.figure(s, 19, 1, "x:1 r:3", 57, 58, 1);
    marimba.figure(s, 32, 4, "0:0.5 2:0.5 4:1 3:0.5 1:0.5 2:1", 57, 56, 1.2);

    Part& strings = s.part("strings", gm::strings, Role::accompaniment);
    strings.level = -10, strings.verb = 0.45, strings.low_cut = 160;
    strings.figure(s, 0, 36, "x:4", 57, 56);

    Part& bass = s.part("bass", gm::acoustic_bass, Role::bass);
    bass.level = -3, bass.verb = 0.05;
    bass.figure(s, 0, 4, "B:4", 33, 64);
    bass.figure(s, 4, 7, "B:1.5 B:0.5 r:0.5 B:1 B:0.5", 33, 74);
    bass.figure(s, 11, 1, "B:1 r:3", 33, 70);
    bass.figure(s, 12, 8, "B:1 r:0.5 B:0.5 B:1 B:1", 33, 74);
    bass.figure(s, 20, 4, "B:4", 33, 62);
    bass.figure(s, 24, 8, "B:1.5 B:0.5 r:0.5 B:1 B:0.5", 33, 76);
    bass.figure(s, 32, 4, "B:2 B:1.5 r:0.5", 33, 66);

    // Light percussion that plays and rests: a soft kick, hats and a shaker.
    Part& kit = s.part("kit", gm::drums, Role::percussion);
    kit.level = -9, kit.verb = 0.12;
    const char* hats = "v46 F#2:0.5 v30 F#2 v40 F#2 v30 F#2 v46 F#2 v30 F#2 v40 F#2 v30 F#2";
    const char* kick = "v70 C2:1.5 v56 C2:0.5 r:0.5 v62 C2:1.5";
    const char* shaker = "v34 A#4:0.25 v22 A#4 v28 A#4 v22 A#4 v34 A#4 v22 A#4 v28 A#4 v22 A#4 v34 A#4 v22 A#4 v28 A#4 "
                         "v22 A#4 v34 A#4 v22 A#4 v28 A#4 v22 A#4";
    repeat(kit, 0, 4, "v40 A#4:1 v30 A#4:1 v40 A#4:1 v30 A#4:1");
    repeat(kit, 4, 8, hats);
    repeat(kit, 4, 7, kick);
    repeat(kit, 12, 8, hats);
    repeat(kit, 12, 8, shaker);
    repeat(kit, 12, 7, "v66 C2:2 v60 C2:2");
    repeat(kit, 23, 1, "r:3 v40 G#5:1");
    repeat(kit, 24, 8, hats);
    repeat(kit, 24, 7, kick);
    repeat(kit, 28, 4, shaker);
    repeat(kit, 32, 4, "v36 F#2:1 v28 F#2:1 v36 F#2:1 v28 F#2:1");

    // Gusts of wind, each its own: up into B, down into the break, a quick high rise into the
    // return, a low slow rise under the close.
    std::vector<Wind> winds = {
        {10 * 4 + 2, 3.0, 350, 4500, 1.8, 0.8, 0.16, -0.5},
        {20 * 4, 5.0, 5500, 700, 1.2, 0.3, 0.12, 0.4},
        {23 * 4, 2.0, 900, 7000, 3.0, 0.9, 0.1, 0.0},
        {33 * 4, 4.0, 250, 2500, 1.5, 0.6, 0.14, 0.6},
    };
    return {"Rainbow_Noise_Shortened.ogg", std::move(s), {.room = 0.7, .damp = 0.3}, 0.8,
            {.seconds = 0.375, .feedback = 0.35, .tone = 0.5}, 0.45, std::move(winds), 0x4A1B, 1, 0};
}

Piece piece_overtuned()
{
    Score s{"Overtuned", 60, 40, {}, {}, {}};
    s.form = {{"open", 0, 8}, {"A", 8, 8}, {"B", 16, 12}, {"A'", 28, 8, 1}, {"fade", 36, 4}};
    s.write_chords(0, "Cmaj9:4 | Am7/C:4 | Fmaj9/C:8 | Em7/C:4 | Dm9/C:4 | Fmaj7/C:4 | Gsus4/C:4 |"
                      "Cmaj9:4 | Em7/C:4 | Am7/C:4 | Fmaj7/C:4 | Dm9/C:4 | Bb/C:4 | Fmaj9/C:2 G7sus4/C:2 | Cmaj9:4 |"
                      "Abmaj7:8 | Fm9:4 | Dbmaj7:4 | Bbm9:4 | Ebsus4:4 | Abmaj7:4 | Fm9:2 Dbmaj7:2 | Bbm9:4 |"
                      "Ebsus4:4 | Cm7:4 | G7sus4:4 |"
                      "Am7/C:4 | Em7/C:4 | Fmaj7/C:4 | Am7/C:4 | Bb/C:4 | Dm7/C:4 | Fmaj9/C:2 G7sus4/C:2 | Cmaj9:4 |"
                      "Fmaj9/C:4 | Dm9/C:4 | Cmaj9:8 |");

    const char* theme = "E5:3 G5:1 | B5:4 | A5:2 G5:1 E5:1 | E5:4 | D5:1.5 C5:0.5 D5:2 | F5:3 r:1 | A5:2 G5:1 F5:1 |"
                        "E5:4 |";
    Part& vibes = s.part("theme", gm::vibraphone, Role::melody);
    vibes.level = 0, vibes.pan = -0.15, vibes.verb = 0.7, vibes.echo = 0.3;
    vibes.write(8, theme, 70);
    // Over the return the vibraphone answers each bar of the flute from above.
    Part& answer = s.part("answer", gm::vibraphone, Role::counter);
    answer.level = -7, answer.pan = 0.35, answer.verb = 0.75, answer.echo = 0.35;
    answer.write(28, "r:2 C6:2 | r:2 D6:2 | r:2 C6:2 | r:2 A5:2 | r:2 F5:2 | r:2 A5:2 | r:2 D5:2 | C5:4 |", 56);

    Part& cello = s.part("cello", gm::cello, Role::melody);
    cello.level = 0, cello.pan = 0.1, cello.verb = 0.55, cello.echo = 0.15;
    cello.write(16, "r:2 Eb4:2 | C4:3 Bb3:1 | Ab3:2 C4:2 | F4:4 | Db4:2 C4:2 | Bb3:4 | r:1 Eb4:1 G4:2 | Ab4:2 F4:2 |"
                    "Db4:3 C4:1 | Bb3:2 Ab3:2 | G3:4 | F3:2 r:2 |", 72);

    Part& flute = s.part("theme, flute", gm::flute, Role::melody);
    flute.level = -1, flute.pan = -0.1, flute.verb = 0.65, flute.echo = 0.3;
    flute.write(28, theme, 70);

    // Slow bell tones out of the chords, far off in the room.
    Part& bells = s.part("bells", gm::celesta, Role::accompaniment);
    bells.level = -10, bells.pan = 0.45, bells.verb = 0.9, bells.echo = 0.4;
    bells.figure(s, 0, 8, "r:0.5 3:1.5 1:1 4:1", 72, 52, 2.5);
    bells.figure(s, 8, 8, "r:2.5 4:1.5", 79, 46, 2.5);
    bells.figure(s, 16, 12, "r:3 2:1", 72, 44, 3);
    bells.figure(s, 28, 8, "r:1 2:1.5 5:1.5", 84, 42, 2.5);
    bells.figure(s, 36, 4, "r:1.5 4:1.5 2:1", 72, 44, 2.5);

    // The harp walks through the flat middle and comes back, lighter, under the return.
    Part& harp = s.part("harp", gm::harp, Role::accompaniment);
    harp.level = -8, harp.pan = -0.35, harp.verb = 0.7, harp.echo = 0.25;
    harp.figure(s, 16, 11, "0:1 2:1 4:1 3:0.5 1:0.5", 55, 60, 2.5);
    harp.figure(s, 27, 1, "x:4", 55, 54, 1);
    harp.figure(s, 28, 8, "4:1.5 2:1.5 0:1", 67, 52, 2.5);

    // The pad breathes in slow swells over two bars.
    Part& pad = s.part("pad", gm::warm_pad, Role::accompaniment);
    pad.level = -5, pad.width = 0.3, pad.verb = 0.6, pad.low_cut = 150;
    pad.curve = swells(40, 2, -4, 0);
    pad.figure(s, 0, 40, "x:4", 52, 60);

    Part& strings = s.part("strings", gm::slow_strings, Role::accompaniment);
    strings.level = -7, strings.pan = 0.2, strings.verb = 0.7, strings.low_cut = 160;
    strings.figure(s, 8, 8, "x:4", 60, 56);
    strings.figure(s, 16, 12, "x:4", 55, 62);
    strings.figure(s, 28, 8, "x:4", 64, 60);

    // A low C and G under everything sitting on C; in the flat middle the bass moves instead, by
    // thirds, fourths and fifths only.
    Part& drone = s.part("drone", gm::contrabass, Role::bass);
    drone.level = -6, drone.verb = 0.3, drone.width = 0;
    for (int bar : {0, 2, 4, 6, 8, 10, 12, 14, 28, 30, 32, 34, 36, 38}) drone.write(bar, "C2+G2:8 |", 56);
    Part& bass = s.part("bass", gm::contrabass, Role::bass);
    bass.level = -4, bass.verb = 0.2;
    bass.figure(s, 16, 12, "B:3.75 r:0.25", 33, 62);

    // Solar wind: soft gusts of noise far off, each with its own band, length and direction.
    std::vector<Wind> winds = {
        {3 * 4, 7.0, 1800, 9000, 0.8, 0.55, 0.045, -0.6},
        {13 * 4 + 2, 5.0, 9000, 2500, 1.0, 0.35, 0.036, 0.5},
        {21 * 4, 9.0, 900, 6000, 0.7, 0.7, 0.04, 0.2},
        {31 * 4 + 1, 6.0, 7000, 1500, 1.2, 0.4, 0.036, -0.4},
        {37 * 4, 8.0, 2500, 11000, 0.9, 0.6, 0.036, 0.6},
    };
    return {"Overtuned.ogg", std::move(s), {.room = 0.95, .damp = 0.4, .width = 0.6}, 1.2,
            {.seconds = 1.5, .feedback = 0.4, .tone = 0.6}, 0.4, std::move(winds), 0x0F7E, 4, 7.5};
}

}  // namespace datagen::sound
