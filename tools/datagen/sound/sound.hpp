#pragma once
#include <filesystem>

namespace datagen::sound {
// Synthesises the five effects and five music tracks and writes them into `dir`.
void make_sounds(const std::filesystem::path& dir);
}  // namespace datagen::sound
