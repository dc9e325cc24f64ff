// Stems: a stout stalk, over a quarter of the image wide so that it stays a stem when drawn 36
// units wide, with three leaves, standing on its foot at 8/9 of the image height, with a little
// mound of earth, a tuft of grass and roots fading out below.
#include <array>

#include "tools/datagen/sheet/pictures.hpp"

namespace datagen::sheet {
namespace {

struct StemPalette {
    Rgb shadow, body, light, rim;  // across the stalk, left rim catching the low sun
    Rgb leaf_base, leaf_tip, midrib;
    Rgb soil, grass, root;
};

struct Leaf {
    float attach_y;   // where it leaves the stalk, pixels
    float side;       // +1 right, −1 left
    float angle;      // above the horizontal, radians
    float length;     // pixels
    float width;      // largest half width, pixels
    float droop;      // bend of the axis outwards and down toward the tip
};

// The upper leaf shows in the lift-off view, whose bottom edge cuts the stem just under the
// blossom's petals; the lower two show beneath the growing flowers' blossoms, where the stem is
// drawn about a fifth of its size, so they are broad enough to stay leaves there. Each rises
// steeply from the stalk and arches outwards, so that its tip, the point farthest out, ends well
// inside the picture's margin instead of being cut by it.
constexpr std::array<Leaf, 3> leaves{{
    {400.0f, 1.0f, 1.2f, 90.0f, 22.0f, 0.004f},
    {545.0f, -1.0f, 1.2f, 90.0f, 26.0f, 0.004f},
    {675.0f, 1.0f, 1.2f, 90.0f, 26.0f, 0.004f},
}};

Image paint_stem(int w, int h, const StemPalette& pal)
{
    const float cx0 = 0.5f * static_cast<float>(w);
    const float foot = static_cast<float>(h) * 8.0f / 9.0f;
    const float top = 10.0f;
    auto centre = [&](float y) { return cx0 + 4.0f * std::sin(pi * clamp01((foot - y) / (foot - top))); };
    auto half_width = [&](float y) { return 26.0f + 4.0f * clamp01((y - top) / (foot - top)); };

    return render(w, h, 3, [&](float px, float py) {
        Rgba out;

        // Roots under the foot, thinning and fading into the ground.
        if (py > foot - 4.0f) {
            const std::array<float, 4> spread{-0.55f, -0.15f, 0.25f, 0.6f};
            for (std::size_t i = 0; i < spread.size(); ++i) {
                const float depth = py - foot;
                const float rx = cx0 + spread[i] * depth * 0.9f + 3.0f * std::sin(depth * 0.09f + static_cast<float>(i) * 1.7f);
                const float rw = std::max(0.7f, 5.0f - depth * 0.055f);
                const float fade = 1.0f - smoothstep(25.0f, 80.0f + 8.0f * static_cast<float>(i % 2), depth);
                out = over(layer(pal.root, cover(std::fabs(px - rx) - rw, 1.5f) * fade), out);
            }
        }

        // A low mound of earth around the foot, fading out downwards.
        {
            const float dx = (px - cx0) / 64.0f, dy = (py - (foot + 10.0f)) / 17.0f;
            const float d = (length(dx, dy) - 1.0f) * 17.0f;
            const float fade = 1.0f - smoothstep(foot + 8.0f, foot + 60.0f, py);
            const float tone = 0.85f + 0.15f * smoothstep(foot + 14.0f, foot - 6.0f, py) +
                               0.06f * (value_noise(px * 0.25f, py * 0.25f, 7) - 0.5f);
            out = over(layer(pal.soil * tone, cover(d, 3.0f) * fade * 0.95f), out);
        }

        // The stalk.
        {
            const float cx = centre(py), hw = half_width(py);
            const float a = (px - cx) / hw;
            const float d = std::max(std::fabs(px - cx) - hw, top - py);
            if (d < 2.0f && py < foot + 6.0f) {
                Rgb c = mix(pal.shadow, pal.body, smoothstep(1.0f, 0.3f, a));
                c = mix(c, pal.light, 0.8f * std::exp(-((a + 0.25f) * (a + 0.25f)) / 0.12f));
                c = mix(c, pal.rim, 0.3f * smoothstep(-0.75f, -1.0f, a));
                // Fine lengthwise fibres.
                c = c * (0.97f + 0.03f * std::sin(a * 9.0f + 0.3f * std::sin(py * 0.05f)));
                const float fade = 1.0f - smoothstep(foot, foot + 6.0f, py);
                out = over(layer(c, cover(d, 1.2f) * fade), out);
            }
        }

        // Leaves: a pointed lens along an arching axis, midrib darker, tips lighter.
        for (const Leaf& leaf : leaves) {
            const float ax = centre(leaf.attach_y) + leaf.side * (half_width(leaf.attach_y) - 4.0f);
            const float dx = (px - ax) * leaf.side, dy = py - leaf.attach_y;
            const float ca = std::cos(leaf.angle), sa = std::sin(leaf.angle);
            const float u = dx * ca - dy * sa;       // along the leaf
            float v = dx * sa + dy * ca;             // across, positive below the axis
            v -= leaf.droop * u * u;
            const float s = u / leaf.length;
            if (s <= -0.05f || s >= 1.05f) continue;
            const float ss = clamp01(s);
            // Widest two fifths of the way out, narrowing to a point.
            const float hw = leaf.width * std::max(0.0f, std::sin(pi * std::pow(ss, 0.75f)));
            const float d = std::max(std::fabs(v) - hw, std::max(-u, u - leaf.length));
            const float coverage = cover(d, 1.3f);
            if (coverage <= 0.0f) continue;
            Rgb c = mix(pal.leaf_base, pal.leaf_tip, smoothstep(0.1f, 0.95f, ss));
            // The upper half faces the sky and is a little lighter.
            c = c * (v < 0 ? 1.0f : 0.9f);
            c = mix(c, pal.midrib, 0.7f * std::exp(-(v * v) / 2.2f) * (1.0f - smoothstep(0.7f, 1.0f, ss)));
            out = over(layer(c, coverage), out);
        }

        // A tuft of grass blades around the foot, in front of everything.
        for (int i = 0; i < 9; ++i) {
            const float fi = static_cast<float>(i);
            const float base_x = cx0 - 44.0f + fi * 11.0f + 4.0f * (hash01(i, 0, 31) - 0.5f);
            const float len = 22.0f + 22.0f * hash01(i, 1, 31) * (1.0f - std::fabs(fi - 4.0f) / 6.0f);
            const float lean = (fi - 4.0f) * 0.09f + 0.25f * (hash01(i, 2, 31) - 0.5f);
            const float base_y = foot + 4.0f;
            const float t = (base_y - py) / len;
            if (t < -0.1f || t > 1.1f) continue;
            const float tt = clamp01(t);
            const float bx = base_x + lean * len * tt * tt * 1.2f;
            const float bw = 3.2f * (1.0f - tt) + 0.3f;
            const float d = std::max({std::fabs(px - bx) - bw, py - base_y, (base_y - len) - py});
            const float coverage = cover(d, 1.2f);
            out = over(layer(pal.grass * (0.85f + 0.25f * tt), coverage), out);
        }
        return out;
    });
}

}  // namespace

Image paint_stem_tinted(int w, int h)
{
    // Light greens whose green is about twice their red and blue: the game multiplies them by a
    // lilac of about (0.75, 0.5, 0.75), which halves green against the others, and this lead keeps
    // the product a sage green plant instead of a grey wire.
    return paint_stem(w, h, {.shadow = hex(0x92cc8a), .body = hex(0x98e692), .light = hex(0xc4f8ba), .rim = hex(0xb6f0ae),
                             .leaf_base = hex(0x90e288), .leaf_tip = hex(0xb8f4ac), .midrib = hex(0x7abe72),
                             .soil = hex(0xbcb2a6), .grass = hex(0x9adc90), .root = hex(0xaca294)});
}

Image paint_stem_liftoff(int w, int h)
{
    return paint_stem(w, h, {.shadow = hex(0x2c4a28), .body = hex(0x4d7c38), .light = hex(0x8ab85a),
                             .rim = hex(0xf0a868), .leaf_base = hex(0x3f7434), .leaf_tip = hex(0x8cbf5e),
                             .midrib = hex(0x2e5426), .soil = hex(0x4a3026), .grass = hex(0x3b5e2c),
                             .root = hex(0x5a4030)});
}

}  // namespace datagen::sheet
