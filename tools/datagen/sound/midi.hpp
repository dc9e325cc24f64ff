#pragma once
// A score as a Standard MIDI File (format 1, one track a part, 480 ticks a beat), so a musician can
// open it in any notation program or sequencer: the notes as written, without the humanising.

#include <filesystem>
#include <string>

#include "tools/datagen/sound/score.hpp"

namespace datagen::sound {

std::string midi_file(const Score& score);
void write_midi(const std::filesystem::path& path, const Score& score);

}  // namespace datagen::sound
