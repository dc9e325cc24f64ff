#pragma once
#include <filesystem>
#include <string_view>

namespace datagen::sound {
// Plays the five music tracks and five effects with sampled instruments and writes them into `dir`;
// with `only`, just that track (its file name) or the effects ("effects").
void make_sounds(const std::filesystem::path& dir, std::string_view only = {});

// Writes each track's score into `dir` as a Standard MIDI File named after the track.
void write_scores(const std::filesystem::path& dir);

// Prints the listening figures of the ten files in `dir`: loudness, true peak, band shares, twins;
// the top end's partials and lines, brightness second by second, 2-5 kHz harshness, centroid, low
// end, loudness range and the bass's worst bar of wobble; the effects' loudness over their scene's
// music at the game's mixer volumes, onset steps, and the charge tick's third-octave bands.
void print_measurements(const std::filesystem::path& dir);
}  // namespace datagen::sound
