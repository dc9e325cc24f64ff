#pragma once
#include <filesystem>

namespace datagen::sound {
// Synthesises the five effects and five music tracks and writes them into `dir`.
void make_sounds(const std::filesystem::path& dir);

// Prints the listening figures of the ten files in `dir`: loudness, true peak, band shares, twins,
// the effects' loudness over their scene's music at the game's mixer volumes, onset steps.
void print_measurements(const std::filesystem::path& dir);
}  // namespace datagen::sound
