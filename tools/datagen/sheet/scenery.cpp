// Small pictures and the lift-off scenery, all shown in their own colours.
#include <array>

#include "tools/datagen/sheet/pictures.hpp"

namespace datagen::sheet {
namespace {

// Half width of a petal-like lens along s in 0..1, widest at `peak`.
float lens(float s, float width, float peak, float bluntness)
{
    if (s <= 0.0f || s >= 1.0f) return 0.0f;
    const float k = std::log(0.5f) / std::log(peak);
    return width * std::pow(std::max(0.0f, std::sin(pi * std::pow(s, k))), bluntness);
}

// The round window each interlude picture is drawn in: a sky over a meadow hill, filled to a
// crisp edge, so that at 100 px on the scene's light grey it reads as one clear picture rather
// than a few marks fading into the page.
struct Ground {
    float cx, cy, radius;
    Rgb sky_top, sky_low;

    float hill(float x) const { return cy + 0.3f * radius + 4.0f * std::cos((x - cx) / 22.0f); }

    Rgba paint(float px, float py) const
    {
        const float disc = inside(px, py);
        if (disc <= 0.0f) return {};
        const float h = hill(px);
        const Rgb sky = mix(sky_top, sky_low, smoothstep(cy - radius, h, py));
        const Rgb meadow = mix(hex(0x9ccb76), hex(0x5f9446), smoothstep(h, h + 30.0f, py));
        return layer(mix(sky, meadow, cover(h - py, 1.8f)), disc);
    }
    // Everything in the picture is cut to the window.
    float inside(float px, float py) const { return cover(length(px - cx, py - cy) - radius, 1.8f); }
};

// A small rotated petal for the interludes: base at (x0, y0), pointing along `angle`.
Rgba small_petal(float px, float py, float x0, float y0, float angle, float len, float width, Rgb base, Rgb tip)
{
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float u = (px - x0) * ca + (py - y0) * sa, v = -(px - x0) * sa + (py - y0) * ca;
    const float s = u / len;
    const float hw = lens(s, width, 0.6f, 0.6f);
    const float d = std::max({std::fabs(v) - hw, -u, u - len});
    const float coverage = cover(d, 1.4f);
    if (coverage <= 0.0f) return {};
    Rgb c = mix(base, tip, smoothstep(0.1f, 0.9f, s));
    c = c * (v < 0 ? 1.0f : 0.9f);
    return layer(c, coverage);
}

}  // namespace

Image paint_flying_petal(int w, int h)
{
    // The game draws this 2:1 picture on an L × 0.8 L quad, stretching it 1.6 times across, so the
    // petal is laid out in drawn proportions (y measured in x's units) and squeezed into the
    // picture: on screen it comes out a slender petal with a soft point, not a blunt wedge.
    constexpr float stretch = 1.6f;
    const float x0 = 12.0f, x1 = static_cast<float>(w) - 12.0f, cy = 0.5f * static_cast<float>(h);
    const Rgb blush = hex(0xf08fb0), body = hex(0xfcdde7), tip = hex(0xfff6f8), deep = hex(0xe9a3bb);
    return render(w, h, 4, [&](float px, float py) {
        const float s = (px - x0) / (x1 - x0);
        const float y = (py - cy) * stretch;
        // A gentle curl: the midline arches up a little.
        const float mid = 4.0f - 9.0f * std::sin(pi * clamp01(s));
        const float hw = lens(s, 36.0f, 0.58f, 0.72f);
        const float across_d = (std::fabs(y - mid) - hw) / stretch;  // in picture pixels
        const float d = std::max({across_d, x0 - px, px - x1});
        const float coverage = cover(d, 1.4f);
        if (coverage <= 0.0f) return Rgba{};
        const float across = hw > 0 ? (y - mid) / hw : 0.0f;
        Rgb c = mix(blush, body, smoothstep(0.0f, 0.35f, s));
        c = mix(c, tip, smoothstep(0.5f, 1.0f, s));
        // Lit on top, curling into a pinker shade underneath, with a faint midrib.
        c = mix(c, deep, 0.45f * smoothstep(0.1f, 1.0f, across));
        c = c * (1.0f + 0.05f * smoothstep(0.0f, -0.8f, across));
        c = mix(c, deep, 0.3f * std::exp(-(y - mid) * (y - mid) / 6.0f) * (1.0f - smoothstep(0.5f, 0.9f, s)));
        c = mix(deep, c, smoothstep(0.0f, 4.0f, -d));
        return layer(c, coverage);
    });
}

Image paint_star(int w, int h)
{
    const float cx = 0.5f * static_cast<float>(w), cy = 0.5f * static_cast<float>(h);
    const float limit = 0.5f * static_cast<float>(std::min(w, h)) - 5.0f;
    return render(w, h, 4, [&](float px, float py) {
        const float x = px - cx, y = py - cy, r = length(x, y);
        // The light is one smooth Gaussian core, a seventh of the cell wide (standard deviation
        // 17 of 125 texels): the game never draws a star so small that this core is under about
        // 2.5 px across, and a footprint that smooth sums to the same light wherever it falls
        // between pixels. Four faint rays are an extra that only the large stars resolve.
        const float core = std::exp(-(r * r) / (2.0f * 17.0f * 17.0f));
        auto ray = [](float along, float across, float reach, float width) {
            return std::exp(-(across * across) / (2.0f * width * width)) * std::exp(-std::fabs(along) / reach);
        };
        const float rays = 0.22f * (ray(x, y, 18.0f, 2.4f) + ray(y, x, 18.0f, 2.4f)) * smoothstep(5.0f, 18.0f, r);
        const float window = 1.0f - smoothstep(limit - 14.0f, limit, r);
        const float a = clamp01(core + rays) * window;
        const Rgb c = mix(hex(0xdae6ff), hex(0xfffdf6), smoothstep(0.2f, 0.8f, core));
        return layer(c, a);
    });
}

Image paint_interlude_rest(int w, int h)
{
    // A breezy morning: blue sky, the petal's path and a wisp of wind in white.
    const Ground ground{0.5f * static_cast<float>(w), 0.5f * static_cast<float>(h), 0.5f * static_cast<float>(w) - 6.0f,
                        hex(0x94bde3), hex(0xd2e6f4)};
    const Rgb pink = hex(0xf4a7c0), pale = hex(0xfde6ee);
    return render(w, h, 4, [&](float px, float py) {
        Rgba out = ground.paint(px, py);
        const float inside = ground.inside(px, py);
        // The path the petal came down on: dots growing as they near it.
        for (int i = 0; i < 7; ++i) {
            const float t = static_cast<float>(i) / 7.0f;
            const float dx = 18.0f + t * 38.0f, dy = 26.0f + 50.0f * t * t - 10.0f * std::sin(t * pi);
            const float rad = 0.9f + 1.3f * t;
            out = over(layer(hex(0xf7bfd2), cover(length(px - dx, py - dy) - rad, 1.0f) * (0.4f + 0.5f * t) * inside), out);
        }
        // A wisp of wind above.
        {
            const float wy = 34.0f + 4.0f * std::sin((px - 50.0f) / 11.0f);
            const float along = smoothstep(50.0f, 64.0f, px) * (1.0f - smoothstep(90.0f, 106.0f, px));
            out = over(layer(hex(0xffffff), cover(std::fabs(py - wy) - 0.8f, 1.0f) * along * 0.85f * inside), out);
        }
        // The petal resting on the hill, with a soft shadow.
        const float rest_x = 58.0f, rest_y = ground.hill(rest_x + 13.0f) - 3.5f;
        {
            const float sx = (px - rest_x - 14.0f) / 15.0f, sy = (py - rest_y - 4.0f) / 3.0f;
            out = over(layer(hex(0x3f6a33), 0.35f * std::exp(-(sx * sx + sy * sy)) * inside), out);
        }
        out = over(scale_alpha(small_petal(px, py, rest_x, rest_y, -0.1f, 28.0f, 7.0f, pink, pale), inside), out);
        return out;
    });
}

Image paint_interlude_bud(int w, int h)
{
    // Dawn: a warm sky, and the bud glowing against it.
    const Ground ground{0.5f * static_cast<float>(w), 0.5f * static_cast<float>(h), 0.5f * static_cast<float>(w) - 6.0f,
                        hex(0xf2b48c), hex(0xfddcb0)};
    const float cx = ground.cx;
    const float foot = ground.hill(cx) + 2.0f;
    const float bud_y = 40.0f;  // centre of the bud
    return render(w, h, 4, [&](float px, float py) {
        Rgba out = ground.paint(px, py);
        const float inside = ground.inside(px, py);
        // A warm glow behind the bud: it is about to open and rise.
        {
            const float r = length(px - cx, py - bud_y);
            out = over(layer(hex(0xfff4cc), 0.7f * std::exp(-(r * r) / (2.0f * 15.0f * 15.0f)) * inside), out);
        }
        // Stem and two leaves.
        {
            const float sx = cx + 1.5f * std::sin((py - bud_y) / 12.0f);
            const float d = std::max(std::fabs(px - sx) - 2.0f, std::max(bud_y - py, py - foot));
            out = over(layer(hex(0x4f8a3a), cover(d, 1.4f) * inside), out);
        }
        out = over(scale_alpha(small_petal(px, py, cx + 1.0f, 72.0f, -0.65f, 17.0f, 4.5f, hex(0x4f8a3a), hex(0x8cc262)), inside), out);
        out = over(scale_alpha(small_petal(px, py, cx - 1.0f, 78.0f, pi + 0.55f, 15.0f, 4.2f, hex(0x4f8a3a), hex(0x8cc262)), inside), out);
        // The bud: a closed teardrop, green sepals cupping pink petals.
        {
            const float u = (bud_y + 9.0f - py) / 24.0f;  // 0 at the bottom, 1 at the tip
            const float hw = lens(u, 8.0f, 0.35f, 0.7f);
            const float d = std::max({std::fabs(px - cx) - hw, py - (bud_y + 9.0f), (bud_y - 15.0f) - py});
            const float coverage = cover(d, 1.4f) * inside;
            if (coverage > 0.0f) {
                const float across = hw > 0 ? (px - cx) / hw : 0.0f;
                Rgb c = mix(hex(0xf7a0bb), hex(0xffe1c2), smoothstep(0.3f, 1.0f, u));
                c = c * (1.0f - 0.12f * smoothstep(-0.2f, 1.0f, across));
                // A fold line between the two outer petals.
                c = mix(c, hex(0xe0819f), 0.5f * std::exp(-((across + 0.25f) * (across + 0.25f)) / 0.01f) * smoothstep(0.2f, 0.5f, u));
                const float sepal = 1.0f - smoothstep(0.22f + 0.12f * std::fabs(std::sin(across * 4.0f)), 0.3f + 0.12f * std::fabs(std::sin(across * 4.0f)), u);
                c = mix(c, hex(0x5c9a44), sepal);
                out = over(layer(c, coverage), out);
            }
        }
        // Three little sparks rising from the bud.
        const std::array<std::array<float, 3>, 3> sparks{{{-13.0f, 19.0f, 2.0f}, {11.0f, 16.0f, 1.8f}, {0.0f, 11.0f, 2.3f}}};
        for (const auto& s : sparks) {
            const float sx = px - (cx + s[0]), sy = py - s[1];
            const float plus = std::min(std::fabs(sx), std::fabs(sy));
            const float reach = std::max(std::fabs(sx), std::fabs(sy));
            const float a = cover(plus - 0.8f, 1.4f) * cover(reach - 2.2f * s[2], 1.4f) + cover(length(sx, sy) - s[2] * 0.7f, 1.4f);
            out = over(layer(hex(0xf5c242), clamp01(a) * inside), out);
        }
        return out;
    });
}

Image paint_cloud(int w, int h)
{
    struct Lobe {
        float x, y, rx, ry;
    };
    // A long evening cloud: a wide flat body with two softer swells on top, pixels from the
    // image centre; noise frays the outline.
    constexpr std::array<Lobe, 4> lobes{{{0, 10, 106, 30}, {-46, -10, 56, 32}, {34, -16, 52, 34}, {-4, -30, 30, 22}}};
    const float cx = 0.5f * static_cast<float>(w), cy = 0.5f * static_cast<float>(h);
    auto body = [&](float x, float y) {
        float e = -1.0f;
        for (const Lobe& l : lobes) {
            const float qx = (x - l.x) / l.rx, qy = (y - l.y) / l.ry;
            e = std::max(e, 1.0f - (qx * qx + qy * qy));
        }
        // Ragged above, smoother along the underside.
        const float rough = 0.75f - 0.35f * smoothstep(-20.0f, 30.0f, y);
        return e + rough * (fbm((x + 500.0f) / 34.0f, (y + 500.0f) / 26.0f, 17, 4) - 0.5f);
    };
    const float limit = 0.5f * static_cast<float>(w) - 8.0f;
    return render(w, h, 2, [&](float px, float py) {
        const float x = px - cx, y = py - cy;
        const float d = body(x, y);
        float a = smoothstep(0.0f, 0.42f, d);
        a *= 1.0f - smoothstep(limit - 12.0f, limit, std::max(std::fabs(x), std::fabs(y)));
        if (a <= 0.0f) return Rgba{};
        // Lit by the low sun from below: warm peach underneath, dusky rose and lavender above,
        // with lighter wisps where the cloud thins toward the light.
        const float below = smoothstep(-44.0f, 34.0f, y);
        const float lit = clamp01(0.5f + 1.5f * (d - body(x - 5.0f, y + 8.0f)));
        Rgb c = mix(hex(0xb89ac6), hex(0xe7a9bd), smoothstep(0.0f, 0.75f, below + 0.3f * (lit - 0.5f)));
        c = mix(c, hex(0xffcda6), smoothstep(0.55f, 1.0f, below) * 0.85f);
        c = mix(c, hex(0xfff0dc), 0.3f * smoothstep(0.55f, 0.9f, lit) * below);
        return layer(c, a * 0.95f);
    });
}

Image paint_backdrop(int w, int h)
{
    // A dusk landscape that runs across the whole picture: a far hazy range on the horizon with
    // the sun setting behind it, a nearer range and a meadow ridge the flower stands on, mist
    // lying in the valleys between them. The sky fades by its height above the horizon, so the
    // picture ends in a band that follows the hills. Every range keeps its tone across the middle,
    // so the flower does not stand in a spotlight, and pales into the evening haze toward the
    // sides.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float sun_u = 0.30f, sun_v = 0.655f, sun_r = 0.046f;
    const Rgb evening = hex(0xffbc93);  // the scene's background colour, which the sky becomes
    auto ridge = [](float u, float base, float amp, float freq, float phase, std::uint32_t seed) {
        return base + amp * std::sin(u * freq + phase) + 0.6f * amp * (fbm(u * 5.0f, 0.5f, seed, 3) - 0.5f);
    };
    struct Range {
        float crest;     // height of the crest line here, in picture heights
        Rgb top, foot;   // at the crest and where the range meets the mist below it
        float mist;      // how far below the crest the mist has fully risen
    };
    return render(w, h, 2, [&](float px, float py) {
        const float u = px / fw, v = py / fh;
        const float pxu = 1.0f / fw;  // one pixel in u
        const float far = ridge(u, 0.675f, 0.012f, 9.0f, 1.0f, 41);
        const float mid = ridge(u, 0.752f, 0.02f, 4.2f, 2.3f, 43);
        const float meadow_line = ridge(u, 0.858f, 0.014f, 3.1f, 0.4f, 47) + 0.25f * (u - 0.5f) * (u - 0.5f);
        // Grass blades along the meadow's edge.
        const float meadow = meadow_line - 0.008f * std::pow(value_noise(u * 300.0f, 0.0f, 53), 2.0f) + 0.005f * value_noise(u * 60.0f, 3.0f, 59);
        const std::array<Range, 3> ranges{{
            {far, hex(0xf1b195), hex(0xf8c4a4), 0.05f},
            {mid, hex(0xdc9a94), hex(0xf0b8a0), 0.07f},
            {meadow, hex(0xbe8490), hex(0xa8707f), 0.2f},
        }};
        const float above = far - v;  // height above the horizon, in picture heights

        // Sky: golden along the horizon, brightest around the sun, turning into the evening
        // colour with height; a few soft rose streaks lie along the horizon.
        const float sun_glow = std::exp(-((u - sun_u) * (u - sun_u)) / 0.05f);
        // The golden band thins away from the sun and is gone before the sides.
        const float band = std::exp(-((u - 0.42f) * (u - 0.42f)) / 0.07f);
        Rgb sky = mix(hex(0xffe3ab), hex(0xffcf9c), smoothstep(0.0f, 0.1f, above) * (1.0f - 0.5f * sun_glow));
        sky = mix(sky, evening, std::max(smoothstep(0.06f, 0.3f, above) * (1.0f - 0.35f * sun_glow), 1.0f - band));
        const float streak = smoothstep(0.55f, 0.75f, fbm(u * 3.0f, above * 26.0f, 23, 3)) *
                             std::exp(-((above - 0.17f) * (above - 0.17f)) / 0.004f);
        sky = mix(sky, hex(0xf49a8c), 0.3f * streak);
        Rgba out = layer(sky, 1.0f - smoothstep(0.14f, 0.42f, above));

        // The low sun and its halo, half gone behind the far range.
        {
            const float r = length(u - sun_u, v - sun_v);
            out = over(layer(hex(0xfff0c0), 0.55f * std::exp(-(r * r) / (2.0f * 0.065f * 0.065f))), out);
            out = over(layer(hex(0xfff8e4), cover((r - sun_r) / pxu, 2.0f)), out);
        }
        // The ranges from far to near, each reaching the bottom; under each crest its colour
        // pales into the mist in front of the next range.
        for (const Range& range : ranges) {
            const float below = v - range.crest;
            const Rgb c = mix(range.top, range.foot, smoothstep(0.0f, range.mist, below));
            out = over(layer(c, cover(-below / pxu, 1.5f)), out);
        }
        // The sun lights the haze along the horizon around it, over the far range too.
        {
            const float r = length((u - sun_u) * 0.6f, v - (sun_v + 0.03f));
            out = over(layer(hex(0xffd9a8), 0.35f * std::exp(-(r * r) / (2.0f * 0.05f * 0.05f)) * out.a), out);
        }

        // Toward the sides the land dissolves into the evening haze, the scene's background
        // colour, over the outer third of the picture: a few hundred pixels on screen, so that
        // the sprite's own border is the background and the hills seem to go on beyond it.
        if (out.a <= 0.0f) return out;
        const float side = std::min(u, 1.0f - u);
        const Rgb c = mix(Rgb{out.r / out.a, out.g / out.a, out.b / out.a}, evening, 1.0f - smoothstep(0.0f, 0.36f, side));
        return layer(c, out.a);
    });
}

}  // namespace datagen::sheet
