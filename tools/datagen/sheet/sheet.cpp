#include "tools/datagen/sheet/sheet.hpp"

#include <cstdio>

#include "tools/datagen/sheet/layout.hpp"
#include "tools/datagen/sheet/pictures.hpp"

namespace datagen::sheet {
namespace {

// Triangular noise in (−1, 1), the same for all channels of a pixel so greys stay grey.
float dither(int x, int y) { return hash01(x, y, 911) + hash01(x, y, 912) - 1.0f; }

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Encodes a painted picture into the sheet: transparent margin ring, straight alpha, sRGB with a
// half-step dither against banding in soft gradients, and the colours of visible pixels spread
// into the transparent ones so bilinear filtering at an edge never blends toward black.
void place(Rgba8Image& sheet, const Region& r, const PixelRect& pr, Image img)
{
    const int w = pr.w(), h = pr.h();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool ring = x < r.margin || x >= w - r.margin || y < r.margin || (!r.open_bottom && y >= h - r.margin);
            if (ring) img.at(x, y) = {};
        }

    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    std::vector<bool> known(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = img.at(x, y);
            const float n = dither(pr.x0 + x, pr.y0 + y);
            const float a = clamp01(c.a);
            const std::uint8_t a8 = to_byte(a * 255.0f + (a > 0.002f && a < 0.998f ? 0.5f * n : 0.0f));
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            rgba[i * 4 + 3] = a8;
            if (a8 == 0) continue;
            known[i] = true;
            const float channels[3] = {c.r / a, c.g / a, c.b / a};
            for (int k = 0; k < 3; ++k) rgba[i * 4 + static_cast<std::size_t>(k)] = to_byte(linear_to_srgb(channels[k]) * 255.0f + 0.5f * n);
        }

    // Spread colours outwards a pixel per pass; the last few pixels far from any ink take the
    // picture's mean colour.
    for (int pass = 0; pass < 24; ++pass) {
        std::vector<std::size_t> filled;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * w + x);
                if (known[i]) continue;
                int sum[3] = {0, 0, 0}, count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                        const std::size_t j = static_cast<std::size_t>(yy * w + xx);
                        if (!known[j]) continue;
                        for (int k = 0; k < 3; ++k) sum[k] += rgba[j * 4 + static_cast<std::size_t>(k)];
                        ++count;
                    }
                if (count == 0) continue;
                for (int k = 0; k < 3; ++k) rgba[i * 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((sum[k] + count / 2) / count);
                filled.push_back(i);
            }
        if (filled.empty()) break;
        for (const std::size_t i : filled) known[i] = true;
    }
    long mean[3] = {0, 0, 0}, count = 0;
    for (std::size_t i = 0; i < known.size(); ++i)
        if (rgba[i * 4 + 3] > 0) {
            for (int k = 0; k < 3; ++k) mean[k] += rgba[i * 4 + static_cast<std::size_t>(k)];
            ++count;
        }
    for (std::size_t i = 0; i < known.size(); ++i)
        if (!known[i] && count > 0)
            for (int k = 0; k < 3; ++k) rgba[i * 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(mean[k] / count);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                sheet.px[static_cast<std::size_t>(((pr.y0 + y) * sheet.w + pr.x0 + x) * 4 + k)] =
                    rgba[static_cast<std::size_t>((y * w + x) * 4 + k)];
}

}  // namespace

Rgba8Image build_sheet()
{
    const Fonts fonts = find_fonts();
    Rgba8Image sheet{sheet_size, sheet_size, std::vector<std::uint8_t>(static_cast<std::size_t>(sheet_size * sheet_size * 4))};
    for (const Region& r : regions) {
        const PixelRect pr = pixel_rect(r);
        place(sheet, r, pr, r.paint(pr.w(), pr.h(), fonts));
    }
    return sheet;
}

void make_sheet(const std::filesystem::path& dir)
{
    write_png(dir / "texture.png", build_sheet());
}

}  // namespace datagen::sheet
