#pragma once
// The painters: one function per picture, each returning an image of the region's pixel size in
// premultiplied linear light. Margins are left transparent by the painters themselves.
#include <filesystem>

#include "tools/datagen/sheet/paint.hpp"

namespace datagen::sheet {

// Flower figure rows (flower.cpp). Heads are 400 × 400, petals 200 × 400.
Image paint_head_tinted(int w, int h);
Image paint_petal_tinted(int w, int h);
Image paint_head_gold(int w, int h);
Image paint_petal_cream(int w, int h);
Image paint_head_glow(int w, int h);
Image paint_petal_flame(int w, int h);

// Stems, 200 × 900, foot at 8/9 of the height (stems.cpp).
Image paint_stem_tinted(int w, int h);
Image paint_stem_liftoff(int w, int h);

// Small pictures and scenery (scenery.cpp).
Image paint_flying_petal(int w, int h);
Image paint_star(int w, int h);
Image paint_interlude_rest(int w, int h);
Image paint_interlude_bud(int w, int h);
Image paint_cloud(int w, int h);
Image paint_backdrop(int w, int h);

// Text cards (cards.cpp), set in two rounded faces from Debian's font packages.
struct Fonts {
    std::filesystem::path title;  // rounded display face
    std::filesystem::path body;   // rounded text face
};
Fonts find_fonts();
Image paint_title(int w, int h, const Fonts& fonts);
Image paint_hint(int w, int h, const Fonts& fonts, const char* text);
Image paint_end(int w, int h, const Fonts& fonts);

}  // namespace datagen::sheet
