/*
 * Pairs each instrument's name with its zero-based program number and the lowest and highest MIDI
 * key of its range, 60 being middle C. An effect passes an entry to the sampler along with its
 * hits and picks pitches inside that range: the charge effect's marimba notes, 88 and 95, stay
 * just under the top of 96. The percussion constants are keys rather than programs, so they belong
 * in a hit's pitch.
 */
#pragma once
// The General MIDI instruments the pieces and effects play, each in the range the real instrument
// is played in (written pitch; the glockenspiel and celesta sound as written here).

#include "tools/datagen/sound/score.hpp"

namespace datagen::sound::gm {

inline constexpr Instrument piano{"Acoustic Grand Piano", 0, 21, 108};
inline constexpr Instrument electric_piano{"Electric Piano 1", 4, 28, 103};
inline constexpr Instrument celesta{"Celesta", 8, 60, 108};
inline constexpr Instrument glockenspiel{"Glockenspiel", 9, 79, 108};
inline constexpr Instrument music_box{"Music Box", 10, 60, 108};
inline constexpr Instrument vibraphone{"Vibraphone", 11, 53, 89};
inline constexpr Instrument marimba{"Marimba", 12, 45, 96};
inline constexpr Instrument tubular_bells{"Tubular Bells", 14, 60, 77};
inline constexpr Instrument nylon_guitar{"Acoustic Guitar (nylon)", 24, 40, 83};
// The acoustic, fretless and bowed basses share 28 to 67, so a line can move between them without
// leaving its range.
inline constexpr Instrument acoustic_bass{"Acoustic Bass", 32, 28, 67};
inline constexpr Instrument fretless_bass{"Fretless Bass", 35, 28, 67};
inline constexpr Instrument cello{"Cello", 42, 36, 76};
inline constexpr Instrument contrabass{"Contrabass", 43, 28, 67};
inline constexpr Instrument pizzicato{"Pizzicato Strings", 45, 28, 96};
inline constexpr Instrument harp{"Orchestral Harp", 46, 24, 103};
inline constexpr Instrument strings{"String Ensemble 1", 48, 28, 96};
inline constexpr Instrument slow_strings{"String Ensemble 2", 49, 28, 96};
inline constexpr Instrument choir{"Choir Aahs", 52, 48, 81};
inline constexpr Instrument voices{"Voice Oohs", 53, 48, 81};
inline constexpr Instrument french_horn{"French Horn", 60, 34, 77};
inline constexpr Instrument oboe{"Oboe", 68, 58, 91};
inline constexpr Instrument clarinet{"Clarinet", 71, 50, 91};
inline constexpr Instrument flute{"Flute", 73, 60, 96};
inline constexpr Instrument recorder{"Recorder", 74, 72, 98};
inline constexpr Instrument warm_pad{"Pad 2 (warm)", 89, 36, 96};
inline constexpr Instrument halo_pad{"Pad 7 (halo)", 94, 36, 96};
// Program 0 is the piano's number too, so the number alone does not tell the two apart; the
// closing true is set on this entry only.
inline constexpr Instrument drums{"Standard Kit", 0, 27, 87, true};

// Pieces of the kit (General MIDI percussion keys).
inline constexpr int kick = 36;
inline constexpr int side_stick = 37;
inline constexpr int closed_hat = 42;
inline constexpr int pedal_hat = 44;
inline constexpr int ride_bell = 53;
inline constexpr int tambourine = 54;
inline constexpr int cabasa = 69;
inline constexpr int shaker = 70;  // maracas
// In General MIDI key 80 is the muted triangle and 81 the ringing one.
inline constexpr int triangle = 80;
inline constexpr int open_triangle = 81;

}  // namespace datagen::sound::gm
