#include "tools/datagen/sheet/sheet.hpp"

namespace datagen::sheet {
void make_sheet(const std::filesystem::path&) {}
}  // namespace datagen::sheet
