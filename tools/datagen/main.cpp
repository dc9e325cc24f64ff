// datagen [OUTPUT_DIR] [sheet|sounds|all|preview]: makes the game's data files (default: data/, all).
// "sounds FILE" makes only that track, or only the effects with "sounds effects".
// "scores" writes each track's score as a Standard MIDI File into OUTPUT_DIR (docs/sound).
// "measure" prints the listening figures of the sound files in OUTPUT_DIR.
// "preview" reads OUTPUT_DIR/texture.png and writes look-at pictures of it into OUTPUT_DIR/preview.
// datagen OUTPUT_DIR icons: draws the application icons from data/texture.png (packaging/icons).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "tools/datagen/icon/icon.hpp"
#include "tools/datagen/sheet/sheet.hpp"
#include "tools/datagen/sound/sound.hpp"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = argc > 1 ? argv[1] : "data";
    const std::string_view what = argc > 2 ? argv[2] : "all";
    if (what != "all" && what != "sheet" && what != "sounds" && what != "preview" && what != "icons" &&
        what != "measure" && what != "scores") {
        std::fprintf(stderr, "usage: datagen [OUTPUT_DIR] [sheet|sounds|all|preview|icons|measure|scores]\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(dir);
        if (what == "all" || what == "sheet") datagen::sheet::make_sheet(dir);
        if (what == "all" || what == "sounds") datagen::sound::make_sounds(dir, what == "sounds" && argc > 3 ? argv[3] : "");
        if (what == "scores") datagen::sound::write_scores(dir);
        if (what == "measure") datagen::sound::print_measurements(dir);
        if (what == "preview") datagen::sheet::make_preview(dir / "texture.png", dir / "preview");
        if (what == "icons") {
            if (const auto made = datagen::icon::make_icons(dir); !made) throw std::runtime_error(made.error());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
