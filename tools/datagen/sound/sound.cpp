#include "tools/datagen/sound/sound.hpp"

namespace datagen::sound {
void make_sounds(const std::filesystem::path&) {}
}  // namespace datagen::sound
