// Look-at pictures: the sheet with its rectangles outlined, and mock-ups of the scenes drawn the
// way the game draws them (sRGB texels decoded to linear, tinted, bilinear, straight alpha
// blending in linear light, sRGB output). Not used by the game; for people checking the art.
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
        for (int y = std::max(0, static_cast<int>(y0)); y <= std::min(h - 1, static_cast<int>(y1)); ++y)
            for (int x = std::max(0, static_cast<int>(x0)); x <= std::min(w - 1, static_cast<int>(x1)); ++x) {
                const float dx = static_cast<float>(x) + 0.5f - m.e, dy = static_cast<float>(y) + 0.5f - m.f;
                const float qx = (m.d * dx - m.c * dy) / det - ox, qy = (-m.b * dx + m.a * dy) / det - oy;
                if (qx < 0 || qx > 1 || qy < 0 || qy > 1) continue;
                const Rgba t = tex.sample(rect[0] + qx * rect[2], rect[1] + qy * rect[3]);
                const float a = t.a * alpha;
                Rgb& dst = px[static_cast<std::size_t>(y * w + x)];
                dst = {t.r * tint.r * a + dst.r * (1 - a), t.g * tint.g * a + dst.g * (1 - a), t.b * tint.b * a + dst.b * (1 - a)};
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

struct Head {
    float size;
    Rgb centre, petal;
    float sheet_y = 0.0f;
    int petals = 12;
    float wave = 0.0f, phase = 0.0f;
    int waves = 0;
    float rotation = 0.0f;
};

// The flower figure as the game draws it: petals around, then the head over their inner ends.
void draw_head(Target& t, const Texture& tex, const Affine& m, const Head& head)
{
    const Affine h = m.rotate(head.rotation).scale(head.size, head.size);
    for (int i = 0; i < head.petals; ++i) {
        const float a = static_cast<float>(i) / (static_cast<float>(head.petals) * 0.5f) * 3.1415927f;
        const Affine p = h.rotate(a).scale(0.6f, 1.2f);
        const float y = std::sin(static_cast<float>(head.waves) * a - head.phase) * head.wave - 0.87f;
        t.sprite(tex, p, -0.5f, y, {0.2f, head.sheet_y, 0.1f, 0.2f}, head.petal, 1.0f);
    }
    t.sprite(tex, h, -0.5f, -0.5f, {0.0f, head.sheet_y, 0.2f, 0.2f}, head.centre, 1.0f);
}

void draw_stem(Target& t, const Texture& tex, float x, float y, float w, float h, bool liftoff, Rgb tint)
{
    t.sprite(tex, Affine{}.translate(x, y).scale(w, h), -0.5f, -0.8889f, {liftoff ? 0.8f : 0.9f, 0.2f, 0.1f, 0.45f}, tint, 1.0f);
}

void draw_centred(Target& t, const Texture& tex, float x, float y, float w, float h, std::string_view name, float alpha = 1.0f, float angle = 0.0f)
{
    t.sprite(tex, Affine{}.translate(x, y).rotate(angle).scale(w, h), -0.5f, -0.5f, rect_of(name), {1, 1, 1}, alpha);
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
            draw_stem(t, tex, 316.0f + 40.0f * k, 174.0f, 38.0f, 135.0f, false, {0.7f + 0.05f * k, 0.4f + 0.1f * k, 0.8f - 0.05f * k});
        }
        fill(300, 0, 360, 95, {1.0f, 0.5f, 0.29f});
        fill(360, 0, 420, 95, {0.00375f, 0.00375f, 0.03f});
        t.sprite(tex, screen.translate(330, 45).scale(54, 54), -0.5f, -0.5f, rect_of("liftoff_head"), {0, 0, 0}, 1.0f);
        t.sprite(tex, screen.translate(390, 30).scale(30, 30), -0.5f, -0.5f, rect_of("liftoff_head"), {1, 1, 1}, 1.0f);
        t.sprite(tex, screen.translate(390, 70).scale(12, 12), -0.5f, -0.5f, rect_of("liftoff_head"), {1, 1, 1}, 1.0f);
        t.enlarged(4).save(dir / "closeup.png");
    }
    // Intro: the field of heads under the title card.
    {
        Target t(1280, 720, {0.895f, 0.92f, 0.96f});
        std::uint32_t seed = 1;
        for (int i = 0; i < 40; ++i) {
            const float x = hash01(i, 0, seed) * 1280.0f, y = hash01(i, 1, seed) * 720.0f, b = 0.6f + 0.6f * hash01(i, 2, seed);
            draw_head(t, tex, screen.translate(x, y),
                      {40.0f + 60.0f * hash01(i, 3, seed), {0.9f * b, 0.9f * b, 0.95f * b}, {0.7f * b, 0.7f * b, 0.8f * b}, 0.0f,
                       8 + i % 6, 0.03f, static_cast<float>(i), 4, hash01(i, 4, seed) * 6.28f});
        }
        draw_head(t, tex, screen.translate(640, 300), {260.0f, {0.4f, 0.6f, 0.8f}, {0.2f, 0.2f, 0.6f}, 0.0f, 12, 0.03f, 1.0f, 4});
        draw_centred(t, tex, 640, 428, 800, 300, "title");
        t.save(dir / "intro.png");
    }
    // Focus: one head on pink, the hints at 80 %.
    {
        Target t(1280, 720, {0.9f, 0.7f, 0.8f});
        draw_head(t, tex, screen.translate(640, 360), {200.0f, {0.7f, 0.35f, 0.2f}, {0.25f, 0.3f, 0.7f}, 0.0f, 9, 0.05f, 0.5f, 3});
        draw_centred(t, tex, 640, 100, 600, 150, "hint_complete", 0.8f);
        draw_centred(t, tex, 640, 620, 600, 150, "hint_restart", 0.8f);
        t.save(dir / "focus_finished.png");
        Target s(1280, 720, {0.9f, 0.7f, 0.8f});
        draw_head(s, tex, screen.translate(640, 360), {200.0f, {0.15f, 0.1f, 0.1f}, {0.25f, 0.2f, 0.2f}, 0.0f, 5});
        draw_centred(s, tex, 640, 620, 600, 150, "hint_start", 0.8f);
        s.save(dir / "focus_start.png");
    }
    // Growing: rows of flowers on gold.
    {
        Target t(1280, 720, {0.93f, 0.75f, 0.38f});
        for (int i = 0; i < 18; ++i) {
            const float x = 100.0f + static_cast<float>(i % 6) * 216.0f, y = 230.0f + static_cast<float>(i / 6) * 220.0f;
            const float w = 36.0f + 4.0f * hash01(i, 0, 5), len = 120.0f + 30.0f * hash01(i, 1, 5);
            const Rgb stem{0.7f + 0.1f * hash01(i, 2, 5), 0.4f + 0.2f * hash01(i, 3, 5), 0.7f + 0.1f * hash01(i, 4, 5)};
            draw_stem(t, tex, x, y, w, len, false, stem);
            const Rgb centre{0.3f + 0.4f * hash01(i, 5, 5), 0.3f + 0.4f * hash01(i, 6, 5), 0.3f + 0.4f * hash01(i, 7, 5)};
            const Rgb petal{0.1f + 0.4f * hash01(i, 8, 5), 0.1f + 0.4f * hash01(i, 9, 5), 0.1f + 0.4f * hash01(i, 10, 5)};
            draw_head(t, tex, screen.translate(x, y - len * 0.86f),
                      {w * 0.5f * 3.25f, centre, petal, 0.0f, 8 + i % 8, 0.04f, static_cast<float>(i), 4, hash01(i, 11, 5) * 6.0f});
        }
        t.save(dir / "growing.png");
    }
    // Petal flight: petals tumbling over red.
    {
        Target t(1280, 720, {1.0f, 0.0f, 0.1f});
        for (int i = 0; i < 30; ++i) {
            const float l = 45.0f + 55.0f * hash01(i, 0, 9);
            draw_centred(t, tex, hash01(i, 1, 9) * 1280.0f, hash01(i, 2, 9) * 720.0f, l, 0.8f * l, "flying_petal", 1.0f, hash01(i, 3, 9) * 6.28f);
        }
        t.save(dir / "petals.png");
    }
    // Interludes, and the same pictures four times larger.
    {
        Target t(1280, 720, {0.9f, 0.9f, 0.9f});
        draw_centred(t, tex, 440, 360, 100, 100, "interlude_rest");
        draw_centred(t, tex, 840, 360, 100, 100, "interlude_bud");
        draw_centred(t, tex, 440, 160, 400 * 0.4f, 400 * 0.4f, "star");
        t.save(dir / "interludes.png");
        Target z(1000, 500, {0.9f, 0.9f, 0.9f});
        draw_centred(z, tex, 250, 250, 400, 400, "interlude_rest");
        draw_centred(z, tex, 750, 250, 400, 400, "interlude_bud");
        z.save(dir / "interludes_zoom.png");
    }
    // Lift-off at the start, and a view higher up with the clouds.
    {
        Target t(1280, 720, {1.0f, 0.5f, 0.29f});
        const Affine view = screen.translate(640, 360);
        const Affine g = view.scale(1024, 1024).translate(-0.015f, -0.14f);
        t.sprite(tex, g, -0.5f, -0.5f, rect_of("backdrop"), {1, 1, 1}, 1);
        t.sprite(tex, view.translate(0, 600).scale(120, 600), -0.5f, -0.8889f, rect_of("liftoff_stem"), {1, 1, 1}, 1);
        draw_head(t, tex, view.translate(0, 600 - 600 * 0.86f).scale(60, 60), {3.0f, {0, 0, 0}, {1, 1, 1}, 0.2f, 8});
        t.save(dir / "liftoff.png");

        Target c(1280, 720, {1.0f, 0.42f, 0.29f});
        const float zoom = 2.0f, camera = -1400.0f;
        const Affine up = screen.translate(640, 360).scale(1 / zoom, 1 / zoom).translate(0, -camera);
        const Affine gu = up.scale(1024, 1024).translate(-0.015f, -0.14f);
        c.sprite(tex, gu, -0.5f, -0.5f, rect_of("backdrop"), {1, 1, 1}, 1);
        c.sprite(tex, gu.translate(0.5f, -1.1f), -0.5f, -0.5f, rect_of("cloud"), {1, 1, 1}, 1);
        c.sprite(tex, gu.translate(0.5f, -1.1f).translate(-1.3f, -0.6f), -0.5f, -0.5f, rect_of("cloud"), {1, 1, 1}, 1);
        draw_head(c, tex, up.translate(0, 600 - 516 - 900).scale(60, 60), {3.0f, {0, 0, 0}, {1, 1, 1}, 0.2f, 8});
        c.save(dir / "liftoff_climb.png");
    }
    // Space: the glowing head, dark heads, stars, a moon, the end card.
    {
        Target t(1280, 720, {0.00375f, 0.00375f, 0.03f});
        const Affine view = screen.translate(640, 360).scale(1 / 1.6f, 1 / 1.6f);
        for (int i = 0; i < 120; ++i) {
            const float s = 10.0f + 70.0f * hash01(i, 0, 13);
            t.sprite(tex, view.translate(hash01(i, 1, 13) * 2200 - 1100, hash01(i, 2, 13) * 1200 - 600).scale(s, s), -0.5f, -0.5f,
                     rect_of("star"), {1, 1, 1}, 0.3f + 0.7f * hash01(i, 3, 13));
        }
        for (int i = 0; i < 40; ++i) {
            const float m = 0.5f + hash01(i, 0, 17), s = 1.5f + 13.5f * hash01(i, 1, 17);
            draw_head(t, tex, view.translate(hash01(i, 2, 17) * 2000 - 1000, hash01(i, 3, 17) * 1100 - 550),
                      {s * s, {0.005f * m, 0.005f * m, 0.04f * m}, {0.005f * m, 0.005f * m, 0.04f * m}, 0.0f, 8, 0, 0, 0, hash01(i, 4, 17) * 6});
        }
        draw_head(t, tex, view, {300.0f, {1, 1, 1}, {1, 0.7f, 0}, 0.8f, 16, 0.04f, 2.0f, 8});
        draw_head(t, tex, view.translate(-560, -180), {75.0f, {0.6f, 0.4f, 0.5f}, {0.2f, 0.3f, 0.45f}, 0.0f, 10, 0.03f, 1.0f, 4});
        draw_head(t, tex, view.translate(-440, -140).scale(10, 10), {3.0f, {1, 1, 1}, {1, 1, 1}, 0.2f, 8});
        draw_centred(t, tex, 640, 580, 900, 300, "end");
        t.save(dir / "space.png");
    }
}

}  // namespace datagen::sheet
