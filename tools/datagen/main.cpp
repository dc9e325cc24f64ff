// datagen [OUTPUT_DIR] [sheet|sounds|all]: makes the game's data files (default: data/, all).
// datagen OUTPUT_DIR icons: draws the application icons from data/texture.png (packaging/icons).
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "tools/datagen/icon/icon.hpp"
#include "tools/datagen/sheet/sheet.hpp"
#include "tools/datagen/sound/sound.hpp"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = argc > 1 ? argv[1] : "data";
    const std::string_view what = argc > 2 ? argv[2] : "all";
    if (what != "all" && what != "sheet" && what != "sounds" && what != "icons") {
        std::fprintf(stderr, "usage: datagen [OUTPUT_DIR] [sheet|sounds|icons|all]\n");
        return 2;
    }
    if (what == "icons") {
        const auto made = datagen::icon::make_icons(dir);
        if (!made) std::fprintf(stderr, "datagen: %s\n", made.error().c_str());
        return made ? 0 : 1;
    }
    std::filesystem::create_directories(dir);
    if (what == "all" || what == "sheet") datagen::sheet::make_sheet(dir);
    if (what == "all" || what == "sounds") datagen::sound::make_sounds(dir);
    return 0;
}
