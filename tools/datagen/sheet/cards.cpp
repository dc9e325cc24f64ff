// Text cards: the title, the three focus hints and the end card, set with FreeType.
//
// Glyphs are rendered unhinted at four times the size and boxed down, which gives even edges and
// fractional glyph positions; the card then layers a soft halo, a thin light outline and the fill.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tools/datagen/sheet/pictures.hpp"

namespace datagen::sheet {
namespace {

// Font::line uses this factor for the type size, the ink box and the box filter, so they must all
// change together. At 4, a glyph lands on quarter steps of an output pixel.
constexpr int oversample = 4;

struct LibraryDeleter {
    void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Owns one FreeType library and one face opened from it. line() is const but sets the face's size
// and overwrites its glyph slot, so two threads must not share a Font.
class Font {
public:
    explicit Font(const std::filesystem::path& path)
    {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("FreeType init failed");
        // Handed to its owner before the face is opened, so the throw below still releases the
        // library.
        lib_.reset(lib);
        FT_Face face = nullptr;
        if (FT_New_Face(lib_.get(), path.c_str(), 0, &face) != 0)
            throw std::runtime_error("Could not open font " + path.string());
        face_.reset(face);
    }

    // One line of text as coverage at 1×, cropped to its ink with `pad` empty pixels around.
    Mask line(std::string_view text, float size_px, int pad) const
    {
        FT_Face face = face_.get();
        // Width 0 means "same as the height". The size is rounded to whole oversampled pixels, so
        // 30.1 becomes 120, which is 30 px in the output.
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(size_px * oversample)));
        struct Placed {
            int x, y, w, h;
            std::vector<unsigned char> bits;
            int pitch;
        };
        std::vector<Placed> glyphs;
        long pen = 0;  // 26.6 fixed point
        FT_UInt previous = 0;
        // An inverted box, so the first glyph with ink sets all four sides. The text must hold at
        // least one such glyph.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
        // Each byte is looked up as a character code of its own, so the text has to be ASCII. The
        // cast keeps a high byte from turning negative.
        for (const char ch : text) {
            const FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(ch));
            if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
                FT_Vector k;
                // Unfitted kerning keeps its fraction, in the same 26.6 units as the pen.
                FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &k);
                pen += k.x;
            }
            if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
                throw std::runtime_error("Could not render a glyph");
            const FT_GlyphSlot g = face->glyph;
            // The shift drops the pen's fraction: a pen of 200 is 3.125 pixels and gives 3.
            // bitmap_top counts upwards from the baseline while rows here grow downwards, hence
            // the minus sign.
            Placed p{static_cast<int>(pen >> 6) + g->bitmap_left, -g->bitmap_top, static_cast<int>(g->bitmap.width),
                     static_cast<int>(g->bitmap.rows), {}, g->bitmap.pitch};
            // Copied because the next FT_Load_Glyph reuses the slot's bitmap.
            p.bits.assign(g->bitmap.buffer, g->bitmap.buffer + static_cast<std::ptrdiff_t>(g->bitmap.rows) * g->bitmap.pitch);
            // A space has no bitmap: it moves the pen but must not stretch the ink box.
            if (p.w > 0 && p.h > 0) {
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x + p.w);
                y1 = std::max(y1, p.y + p.h);
            }
            glyphs.push_back(std::move(p));
            pen += g->advance.x;
            previous = index;
        }
        // Align the ink box to whole output pixels, then add the padding.
        x0 -= ((x0 % oversample) + oversample) % oversample;
        // % keeps the sign of a negative number, so the remainder is brought into 0..3 first: -45
        // gives 3 and moves out to -48.
        y0 -= ((y0 % oversample) + oversample) % oversample;
        // Rounded up to whole output pixels, so the box filter never reads past the edge: 45
        // becomes 48.
        const int big_w = (x1 - x0 + oversample - 1) / oversample * oversample;
        const int big_h = (y1 - y0 + oversample - 1) / oversample * oversample;
        Mask big(big_w, big_h);
        for (const Placed& p : glyphs)
            for (int j = 0; j < p.h; ++j)
                for (int i = 0; i < p.w; ++i) {
                    float& dst = big.at(p.x - x0 + i, p.y - y0 + j);
                    // Neighbouring glyphs may overlap after kerning, so their coverage adds up and
                    // is capped at full. Rows are pitch bytes apart, which can be more than the
                    // width.
                    dst = std::min(1.0f, dst + static_cast<float>(p.bits[static_cast<std::size_t>(j * p.pitch + i)]) / 255.0f);
                }
        Mask out(big_w / oversample + 2 * pad, big_h / oversample + 2 * pad);
        for (int y = 0; y < big_h / oversample; ++y)
            for (int x = 0; x < big_w / oversample; ++x) {
                float s = 0;
                for (int j = 0; j < oversample; ++j)
                    for (int i = 0; i < oversample; ++i) s += big.at(x * oversample + i, y * oversample + j);
                out.at(x + pad, y + pad) = s / (oversample * oversample);
            }
        return out;
    }

    // The size at which `text` fills at most `max_w` × `max_h` pixels of ink.
    float fit(std::string_view text, float max_w, float max_h) const
    {
        constexpr float probe = 100.0f;
        // Unhinted outlines scale linearly, so one trial setting is enough. If the probe's ink is
        // 400 × 80 and the limit 500 × 120, the ratios are 1.25 and 1.5, and the smaller gives
        // size 125.
        const Mask m = line(text, probe, 0);
        return probe * std::min(max_w / static_cast<float>(m.w), max_h / static_cast<float>(m.h));
    }

private:
    // Must stay declared before face_: members are destroyed in reverse order, and
    // FT_Done_FreeType would free a face that is still open, leaving face_ to release it again.
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> lib_;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face_;
};

// Copies `src` into `dst` with its centre at (cx, cy).
void place(Mask& dst, const Mask& src, float cx, float cy)
{
    // The corner is rounded to a whole pixel, so the mask is copied without resampling and stays
    // sharp.
    const int ox = static_cast<int>(std::lround(cx - 0.5f * static_cast<float>(src.w)));
    const int oy = static_cast<int>(std::lround(cy - 0.5f * static_cast<float>(src.h)));
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            const int tx = ox + x, ty = oy + y;
            if (tx < 0 || ty < 0 || tx >= dst.w || ty >= dst.h) continue;
            // The maximum keeps ink placed earlier where the new mask is empty.
            dst.at(tx, ty) = std::max(dst.at(tx, ty), src.at(x, y));
        }
}

// outline_px is not an exact stroke width: it sets the blur the outline is cut from, and 0 leaves
// the outline out.
struct CardStyle {
    Rgb fill_top, fill_bottom;  // vertical gradient across the ink
    Rgb outline;
    float outline_px;
    Rgb halo;
    float halo_sigma, halo_alpha;
};

Image compose_card(const Mask& ink, const CardStyle& style, float ink_top, float ink_bottom)
{
    // The empty mask is never sampled, since the loop tests the same condition.
    const Mask outline = style.outline_px > 0.0f ? blur(ink, style.outline_px * 0.6f) : Mask{};
    const Mask halo = blur(ink, style.halo_sigma);
    Image img(ink.w, ink.h);
    for (int y = 0; y < ink.h; ++y)
        for (int x = 0; x < ink.w; ++x) {
            const float t = smoothstep(ink_top, ink_bottom, static_cast<float>(y) + 0.5f);
            // The gain fills the halo out near the letters: blurred ink above about 0.45 already
            // reaches halo_alpha.
            Rgba c = layer(style.halo, clamp01(halo.at(x, y) * 2.2f) * style.halo_alpha);
            // The narrow range turns the soft blur into a firm rim just outside the letters.
            if (style.outline_px > 0.0f) c = over(layer(style.outline, smoothstep(0.02f, 0.22f, outline.at(x, y))), c);
            c = over(layer(mix(style.fill_top, style.fill_bottom, t), ink.at(x, y)), c);
            img.at(x, y) = c;
        }
    return img;
}

// One line of text in the middle of its own card.
Image one_line_card(int w, int h, const Mask& line, const CardStyle& style)
{
    Mask ink(w, h);
    const float cy = 0.5f * static_cast<float>(h);
    place(ink, line, 0.5f * static_cast<float>(w), cy);
    const float half = 0.5f * static_cast<float>(line.h);
    return compose_card(ink, style, cy - half, cy + half);
}

}  // namespace

Fonts find_fonts()
{
    const Fonts fonts{"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
                      "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"};
    if (!std::filesystem::exists(fonts.title))
        throw std::runtime_error("missing " + fonts.title.string() + " (Debian package fonts-comfortaa)");
    if (!std::filesystem::exists(fonts.body))
        throw std::runtime_error("missing " + fonts.body.string() + " (Debian package fonts-quicksand)");
    return fonts;
}

Image paint_title(int w, int h, const Fonts& fonts)
{
    const Font font(fonts.title);
    const std::string_view text = "Quillow";
    // Leaves 65 px at the sides and 55 px above and below for the halo to fade out in.
    const Mask line = font.line(text, font.fit(text, static_cast<float>(w) - 130.0f, static_cast<float>(h) - 110.0f), 0);
    return one_line_card(w, h, line,
                         {.fill_top = hex(0x2a2264), .fill_bottom = hex(0x6b2a78), .outline = hex(0xfdfaff),
                          .outline_px = 5.0f, .halo = hex(0xffffff), .halo_sigma = 11.0f, .halo_alpha = 0.7f});
}

Image paint_hint(int w, int h, const Fonts& fonts, const char* text)
{
    const Font font(fonts.body);
    // The cap stops a short hint from growing to fill its card.
    const float size = std::min(font.fit(text, static_cast<float>(w) - 90.0f, static_cast<float>(h) - 70.0f), 64.0f);
    const Mask line = font.line(text, size, 0);
    return one_line_card(w, h, line,
                         {.fill_top = hex(0x36103a), .fill_bottom = hex(0x4a1446), .outline = hex(0xfff5fa),
                          .outline_px = 4.0f, .halo = hex(0xfff5fa), .halo_sigma = 8.0f, .halo_alpha = 0.85f});
}

Image paint_end(int w, int h, const Fonts& fonts)
{
    const Font title(fonts.title), body(fonts.body);
    const Mask first = title.line("the end", 64.0f, 0);
    const Mask second = body.line("thank you for playing", 30.0f, 0);
    Mask ink(w, h);
    const float cx = 0.5f * static_cast<float>(w);
    const float gap = 16.0f;
    // Both lines are centred as one block. With heights 50 and 30 on a card 200 high, total is 96
    // and top 52, so the line centres fall at 77 and 133.
    const float total = static_cast<float>(first.h + second.h) + gap;
    const float top = 0.5f * (static_cast<float>(h) - total);
    place(ink, first, cx, top + 0.5f * static_cast<float>(first.h));
    place(ink, second, cx, top + static_cast<float>(first.h) + gap + 0.5f * static_cast<float>(second.h));
    // The gradient runs once across both lines, from the top of the first to the bottom of the
    // second.
    return compose_card(ink,
                        {.fill_top = hex(0xfff1d2), .fill_bottom = hex(0xffd9a6), .outline = {},
                         .outline_px = 0.0f, .halo = hex(0xffc95a), .halo_sigma = 5.0f, .halo_alpha = 1.0f},
                        top, top + total);
}

}  // namespace datagen::sheet
