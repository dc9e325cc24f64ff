// Look-at pictures of the sheet itself: the sheet with its rectangles outlined, and close-ups of
// pictures at sizes and tints the game gives them (sRGB texels decoded to linear, tinted, averaged
// over each pixel, straight alpha blending in linear light, sRGB output). Whole scenes are drawn by the real renderer
// with tools/screenshots. Not used by the game; for people checking the art.
#include <array>

#include "tools/datagen/sheet/layout.hpp"
#include "tools/datagen/sheet/paint.hpp"
#include "tools/datagen/sheet/sheet.hpp"

namespace datagen::sheet {
namespace {

// 2D affine map (x, y) -> (a x + c y + e, b x + d y + f); operations multiply on the right.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Affine operator*(const Affine& o) const
    {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.e + c * o.f + e, b * o.e + d * o.f + f};
    }
    Affine translate(float x, float y) const { return *this * Affine{1, 0, 0, 1, x, y}; }
    Affine scale(float x, float y) const { return *this * Affine{x, 0, 0, y, 0, 0}; }
    Affine rotate(float t) const { return *this * Affine{std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0}; }
};

struct Texture {
    int w, h;
    std::vector<Rgba> texels;  // straight alpha, linear colour

    explicit Texture(const Rgba8Image& img) : w(img.w), h(img.h), texels(static_cast<std::size_t>(img.w * img.h))
    {
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = {srgb_to_linear(img.px[i * 4] / 255.0f), srgb_to_linear(img.px[i * 4 + 1] / 255.0f),
                         srgb_to_linear(img.px[i * 4 + 2] / 255.0f), img.px[i * 4 + 3] / 255.0f};
    }
    Rgba sample(float u, float v) const
    {
        const float x = u * static_cast<float>(w) - 0.5f, y = v * static_cast<float>(h) - 0.5f;
        const float fx = std::floor(x), fy = std::floor(y);
        const float tx = x - fx, ty = y - fy;
        auto get = [&](int i, int j) {
            return texels[static_cast<std::size_t>(std::clamp(j, 0, h - 1) * w + std::clamp(i, 0, w - 1))];
        };
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const Rgba p = get(ix, iy), q = get(ix + 1, iy), r = get(ix, iy + 1), s = get(ix + 1, iy + 1);
        auto lerp = [](float m, float n, float t) { return m + (n - m) * t; };
        auto bl = [&](float Rgba::*ch) { return lerp(lerp(p.*ch, q.*ch, tx), lerp(r.*ch, s.*ch, tx), ty); };
        return {bl(&Rgba::r), bl(&Rgba::g), bl(&Rgba::b), bl(&Rgba::a)};
    }
};

struct Target {
    int w, h;
    std::vector<Rgb> px;

    Target(int width, int height, Rgb background)
        : w(width), h(height), px(static_cast<std::size_t>(width * height), background) {}

    void sprite(const Texture& tex, const Affine& m, float ox, float oy, std::array<float, 4> rect, Rgb tint, float alpha)
    {
        // Corners of the quad in target pixels give the bounding box; pixels map back to quad space.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (float qy : {0.0f, 1.0f})
            for (float qx : {0.0f, 1.0f}) {
                const float px_ = m.a * (qx + ox) + m.c * (qy + oy) + m.e, py_ = m.b * (qx + ox) + m.d * (qy + oy) + m.f;
                x0 = std::min(x0, px_), x1 = std::max(x1, px_), y0 = std::min(y0, py_), y1 = std::max(y1, py_);
            }
        const float det = m.a * m.d - m.b * m.c;
        if (std::fabs(det) < 1e-12f) return;
        // Four by four samples per pixel: small sprites come out as the game's filtering of
        // minified pictures shows them, not as one bilinear sample of the full-size sheet would.
        constexpr int n = 4;
        for (int y = std::max(0, static_cast<int>(y0)); y <= std::min(h - 1, static_cast<int>(y1)); ++y)
            for (int x = std::max(0, static_cast<int>(x0)); x <= std::min(w - 1, static_cast<int>(x1)); ++x) {
                Rgba sum{};
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx) {
                        const float dx = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / n - m.e;
                        const float dy = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / n - m.f;
                        const float qx = (m.d * dx - m.c * dy) / det - ox, qy = (-m.b * dx + m.a * dy) / det - oy;
                        if (qx < 0 || qx > 1 || qy < 0 || qy > 1) continue;
                        const Rgba t = tex.sample(rect[0] + qx * rect[2], rect[1] + qy * rect[3]);
                        sum = {sum.r + t.r * t.a, sum.g + t.g * t.a, sum.b + t.b * t.a, sum.a + t.a};
                    }
                if (sum.a <= 0.0f) continue;
                // The samples' premultiplied colour and coverage, blended over the pixel.
                const float a = sum.a / (n * n) * alpha;
                const Rgb c{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a};
                Rgb& dst = px[static_cast<std::size_t>(y * w + x)];
                dst = {c.r * tint.r * a + dst.r * (1 - a), c.g * tint.g * a + dst.g * (1 - a), c.b * tint.b * a + dst.b * (1 - a)};
            }
    }

    // Every pixel as a k × k block, to look at small sprites closely.
    Target enlarged(int k) const
    {
        Target big(w * k, h * k, {});
        for (int y = 0; y < big.h; ++y)
            for (int x = 0; x < big.w; ++x) big.px[static_cast<std::size_t>(y * big.w + x)] = px[static_cast<std::size_t>((y / k) * w + x / k)];
        return big;
    }

    void save(const std::filesystem::path& path) const
    {
        Rgba8Image img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4))};
        for (std::size_t i = 0; i < px.size(); ++i) {
            img.px[i * 4] = static_cast<std::uint8_t>(std::lround(linear_to_srgb(px[i].r) * 255.0f));
            img.px[i * 4 + 1] = static_cast<std::uint8_t>(std::lround(linear_to_srgb(px[i].g) * 255.0f));
            img.px[i * 4 + 2] = static_cast<std::uint8_t>(std::lround(linear_to_srgb(px[i].b) * 255.0f));
            img.px[i * 4 + 3] = 255;
        }
        write_png(path, img);
    }
};

std::array<float, 4> rect_of(std::string_view name)
{
    for (const Region& r : regions)
        if (r.name == name) return {r.x, r.y, r.w, r.h};
    return {0, 0, 0, 0};
}

// A growing flower's stem standing on (x, y), its foot at 8/9 of the picture's height.
void draw_stem(Target& t, const Texture& tex, float x, float y, float w, float h, Rgb tint)
{
    t.sprite(tex, Affine{}.translate(x, y).scale(w, h), -0.5f, -0.8889f, rect_of("stem"), tint, 1.0f);
}

void draw_centred(Target& t, const Texture& tex, float x, float y, float w, float h, std::string_view name)
{
    t.sprite(tex, Affine{}.translate(x, y).scale(w, h), -0.5f, -0.5f, rect_of(name), {1, 1, 1}, 1.0f);
}

}  // namespace

void make_preview(const std::filesystem::path& sheet_png, const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    const Rgba8Image img = read_png(sheet_png);
    const Texture tex(img);

    // The sheet at half size on a checkerboard, each rectangle outlined.
    {
        Target t(img.w / 2, img.h / 2, {});
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) t.px[static_cast<std::size_t>(y * t.w + x)] = grey(((x / 12 + y / 12) % 2) ? 0.35f : 0.5f);
        t.sprite(tex, Affine{}.scale(static_cast<float>(t.w), static_cast<float>(t.h)), 0, 0, {0, 0, 1, 1}, {1, 1, 1}, 1.0f);
        for (const Region& r : regions) {
            const int x0 = static_cast<int>(r.x * static_cast<float>(t.w)), y0 = static_cast<int>(r.y * static_cast<float>(t.h));
            const int x1 = static_cast<int>((r.x + r.w) * static_cast<float>(t.w)) - 1, y1 = static_cast<int>((r.y + r.h) * static_cast<float>(t.h)) - 1;
            const Rgb c = r.use == Use::tinted ? Rgb{1.0f, 0.1f, 0.6f} : Rgb{0.1f, 0.9f, 1.0f};
            for (int x = x0; x <= x1; ++x) t.px[static_cast<std::size_t>(y0 * t.w + x)] = t.px[static_cast<std::size_t>(y1 * t.w + x)] = c;
            for (int y = y0; y <= y1; ++y) t.px[static_cast<std::size_t>(y * t.w + x0)] = t.px[static_cast<std::size_t>(y * t.w + x1)] = c;
        }
        t.save(dir / "sheet.png");
    }

    const Affine screen{};
    // Close-up, four times enlarged: the tinted head at the sizes the scenes draw it, turned a
    // little from column to column, the growing flowers' stems at their size, and the seed head
    // tinted black on the dusk and as is on space blue.
    {
        Target t(420, 180, {0.895f, 0.92f, 0.96f});
        const std::array<Rgb, 3> tints{{{0.6f, 0.7f, 0.75f}, {0.55f, 0.45f, 0.6f}, {0.9f, 0.9f, 0.95f}}};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const float size = std::array<float, 3>{20.0f, 40.0f, 60.0f}[static_cast<std::size_t>(row)];
                const Affine at = screen.translate(20.0f + 0.5f * size + static_cast<float>(col) * (size + 8.0f),
                                                   14.0f + (row == 0 ? 0.0f : row == 1 ? 26.0f : 74.0f) + 0.5f * size)
                                      .rotate(static_cast<float>(col) * 0.0175f)
                                      .scale(size, size);
                t.sprite(tex, at, -0.5f, -0.5f, rect_of("head"), tints[static_cast<std::size_t>(row)], 1.0f);
            }
        auto fill = [&](int x0, int y0, int x1, int y1, Rgb c) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) t.px[static_cast<std::size_t>(y * t.w + x)] = c;
        };
        fill(296, 100, 416, 180, {0.93f, 0.75f, 0.38f});
        for (int i = 0; i < 3; ++i) {
            const float k = static_cast<float>(i);
            draw_stem(t, tex, 316.0f + 40.0f * k, 174.0f, 38.0f, 135.0f, {0.7f + 0.05f * k, 0.4f + 0.1f * k, 0.8f - 0.05f * k});
        }
        fill(300, 0, 360, 95, {1.0f, 0.5f, 0.29f});
        fill(360, 0, 420, 95, {0.00375f, 0.00375f, 0.03f});
        t.sprite(tex, screen.translate(330, 45).scale(54, 54), -0.5f, -0.5f, rect_of("liftoff_head"), {0, 0, 0}, 1.0f);
        t.sprite(tex, screen.translate(390, 30).scale(30, 30), -0.5f, -0.5f, rect_of("liftoff_head"), {1, 1, 1}, 1.0f);
        t.sprite(tex, screen.translate(390, 70).scale(12, 12), -0.5f, -0.5f, rect_of("liftoff_head"), {1, 1, 1}, 1.0f);
        t.enlarged(4).save(dir / "closeup.png");
    }
    // The interlude pictures four times larger than the scene draws them.
    {
        Target z(1000, 500, {0.9f, 0.9f, 0.9f});
        draw_centred(z, tex, 250, 250, 400, 400, "interlude_rest");
        draw_centred(z, tex, 750, 250, 400, 400, "interlude_bud");
        z.save(dir / "interludes_zoom.png");
    }
}

}  // namespace datagen::sheet
