#pragma once
// Writers for the two formats the game reads: 16-bit PCM WAV and Ogg Vorbis.

#include <filesystem>
#include <string_view>

#include "tools/datagen/sound/dsp.hpp"

namespace datagen::sound {

// 16-bit stereo PCM at 44 100 Hz, samples rounded to the nearest step and clamped.
void write_wav(const std::filesystem::path& path, const Stereo& s);

// Ogg Vorbis at a fixed VBR quality with a fixed stream serial, so the bytes repeat run to run.
void write_ogg(const std::filesystem::path& path, const Stereo& s, float quality, std::string_view title);

}  // namespace datagen::sound
