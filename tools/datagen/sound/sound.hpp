#pragma once
#include <filesystem>

namespace datagen::sound {
// Plays the five music tracks and five effects with sampled instruments and writes them into `dir`.
void make_sounds(const std::filesystem::path& dir);

// Writes each track's score into `dir` as a Standard MIDI File named after the track.
void write_scores(const std::filesystem::path& dir);

// Prints the listening figures of the ten files in `dir`: loudness, true peak, band shares, twins,
// the effects' loudness over their scene's music at the game's mixer volumes, onset steps.
void print_measurements(const std::filesystem::path& dir);
}  // namespace datagen::sound
