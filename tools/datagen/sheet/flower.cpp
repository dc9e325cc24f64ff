// The flower figure: heads and petals of the three sheet rows.
//
// Geometry in head units: a head image is one unit across, 400 px. The game draws a petal as a
// 0.6 × 1.2 unit quad whose top edge lies 1.044 units out from the head's centre, so a petal
// image is 333 px per unit both ways, and image row py sits at radius rho = 1.044 − py / 333.
// Only rho > 0.5 shows outside the head (the ripple moves it by up to 0.06).
#include <array>

#include "tools/datagen/sheet/pictures.hpp"

namespace datagen::sheet {
namespace {

constexpr float head_px = 400.0f;   // pixels per head unit in a head image
constexpr float petal_px = 1000.0f / 3.0f;  // pixels per head unit in a petal image
constexpr float head_radius = 0.485f;  // 6 px short of the image edge
constexpr float petal_outer = 1.044f;  // radius of the petal image's top edge

// Sunflower-style floret pattern (Vogel's model): seed n at radius c·√n, angle n·golden angle.
class Florets {
public:
    Florets(float radius, int count) : c_(radius / std::sqrt(static_cast<float>(count)))
    {
        const float golden = pi * (3.0f - std::sqrt(5.0f));
        cells_ = static_cast<int>(std::ceil(2.0f * (radius + c_) / c_)) + 2;
        grid_.resize(static_cast<std::size_t>(cells_ * cells_));
        for (int n = 1; n <= count; ++n) {
            const float r = c_ * std::sqrt(static_cast<float>(n) - 0.5f);
            const float a = static_cast<float>(n) * golden;
            const std::array<float, 2> p{r * std::cos(a), r * std::sin(a)};
            grid_[cell_index(p[0], p[1])].push_back(p);
        }
    }

    float spacing() const { return c_; }

    struct Near {
        float dist;    // to the nearest floret centre, in floret spacings
        float dx, dy;  // offset from that centre, in floret spacings
        float second;  // distance to the next nearest centre
    };

    Near nearest(float x, float y) const
    {
        Near best{1e9f, 0, 0, 1e9f};
        const int cx = cell(x), cy = cell(y);
        for (int j = cy - 1; j <= cy + 1; ++j)
            for (int i = cx - 1; i <= cx + 1; ++i) {
                if (i < 0 || j < 0 || i >= cells_ || j >= cells_) continue;
                for (const auto& p : grid_[static_cast<std::size_t>(j * cells_ + i)]) {
                    const float dx = (x - p[0]) / c_, dy = (y - p[1]) / c_;
                    const float d = length(dx, dy);
                    if (d < best.dist)
                        best = {d, dx, dy, best.dist};
                    else if (d < best.second)
                        best.second = d;
                }
            }
        return best;
    }

private:
    int cell(float v) const { return static_cast<int>(std::floor(v / c_)) + cells_ / 2; }
    std::size_t cell_index(float x, float y) const
    {
        return static_cast<std::size_t>(std::clamp(cell(y), 0, cells_ - 1) * cells_ + std::clamp(cell(x), 0, cells_ - 1));
    }

    float c_;
    int cells_ = 0;
    std::vector<std::vector<std::array<float, 2>>> grid_;
};

// Petal outline: half width as a function of radius, widest two thirds of the way out.
struct PetalShape {
    float inner = 0.12f;  // radius where the petal starts (well under the head)
    float outer = 1.02f;  // radius of the tip
    float width = 0.278f;  // largest half width
    float peak = 0.68f;    // where along the petal it is widest, 0..1
    float bluntness = 0.6f;  // 1 gives a pointed tip, smaller rounds it
    float notch = 0.0f;    // depth of a small dent at the tip

    float t(float rho) const { return (rho - inner) / (outer - inner); }
    float half_width(float rho) const
    {
        const float tt = t(rho);
        if (tt <= 0.0f || tt >= 1.0f) return 0.0f;
        const float k = std::log(0.5f) / std::log(peak);
        return width * std::pow(std::max(0.0f, std::sin(pi * std::pow(tt, k))), bluntness);
    }
    // Distance inside the outline (head units), negative outside; close to true near edges.
    float inside(float x, float rho) const
    {
        const float side = half_width(rho) - std::fabs(x);
        const float tip = outer - notch * std::exp(-(x * x) / (0.045f * 0.045f)) - rho;
        const float base = rho - inner;
        return std::min({side, tip, base});
    }
};

struct PetalPoint {
    float x, rho;  // head units
    float t;       // 0 at the petal's start, 1 at its tip
    float edge;    // distance inside the outline, pixels
    float across;  // |x| relative to the half width, 0 on the midrib, 1 on the edge
};

PetalPoint petal_point(const PetalShape& s, float px, float py, int w)
{
    const float x = (px - 0.5f * static_cast<float>(w)) / petal_px;
    const float rho = petal_outer - py / petal_px;
    const float hw = s.half_width(rho);
    return {x, rho, s.t(rho), s.inside(x, rho) * petal_px, hw > 0 ? std::fabs(x) / hw : 1.0f};
}

// A sample of a head image, whose disc is centred in the w x h picture: head units from the centre.
struct HeadPoint {
    float x, y;
    float r;  // distance from the centre
};

HeadPoint head_point(float px, float py, int w, int h)
{
    const float x = (px - 0.5f * static_cast<float>(w)) / head_px;
    const float y = (py - 0.5f * static_cast<float>(h)) / head_px;
    return {x, y, length(x, y)};
}

// How much of a pixel at distance `r` the disc covers, its edge smoothed over a pixel and a half.
float head_coverage(float r) { return cover((r - head_radius) * head_px, 1.6f); }

// Faint veins: the midrib and two side veins that follow the outline.
float petal_veins(const PetalPoint& p)
{
    const float mid = std::exp(-(p.x * p.x) / (0.011f * 0.011f)) * (1.0f - smoothstep(0.55f, 0.95f, p.t));
    const float side_pos = std::fabs(p.across - 0.5f) * 0.5f;
    const float side = std::exp(-(side_pos * side_pos) / (0.035f * 0.035f)) * smoothstep(0.1f, 0.35f, p.t) *
                       (1.0f - smoothstep(0.5f, 0.85f, p.t));
    return std::max(mid, 0.45f * side);
}

}  // namespace

Image paint_head_tinted(int w, int h)
{
    // Drawn 20-60 px wide from a sheet with one mip level, while turning: everything that varies
    // around the centre is broad (the 20 px head resolves about 0.1 head units) and faint, since
    // turning moves it under the pixels; what varies only with the radius is turned into itself
    // and may be stronger. So: a dome, soft rings of florets that bead gently along each ring, a
    // small boss in the middle and a slightly darker rim.
    struct Ring {
        float radius, beads, phase;
    };
    constexpr std::array<Ring, 3> rings{{{0.135f, 9.0f, 0.4f}, {0.235f, 15.0f, 1.7f}, {0.335f, 21.0f, 0.9f}}};
    return render(w, h, 4, [&](float px, float py) {
        const auto [x, y, r] = head_point(px, py, w, h);
        const float coverage = head_coverage(r);
        if (coverage <= 0.0f) return Rgba{};
        const float angle = std::atan2(y, x);
        float g = 1.0f - 0.10f * (r / head_radius) * (r / head_radius);
        for (const Ring& ring : rings) {
            const float bead = 0.5f + 0.5f * std::cos(ring.beads * angle + ring.phase);
            const float d = (r - ring.radius) / 0.034f;
            g *= 1.0f - (0.02f + 0.05f * bead) * std::exp(-d * d);
        }
        // Soft rays between the rings, broad enough for the smallest head.
        const float ray = 0.5f + 0.5f * std::cos(18.0f * angle + 3.0f * r);
        g *= 1.0f - 0.035f * ray * smoothstep(0.12f, 0.24f, r) * (1.0f - smoothstep(0.40f, 0.46f, r));
        // The boss: a lighter centre in a faint darker collar.
        g *= 1.0f + 0.03f * std::exp(-(r * r) / (0.045f * 0.045f));
        g *= 1.0f - 0.035f * std::exp(-((r - 0.07f) * (r - 0.07f)) / (0.025f * 0.025f));
        g *= 1.0f - 0.08f * smoothstep(0.40f, head_radius, r);
        return layer(grey(g), coverage);
    });
}

Image paint_petal_tinted(int w, int h)
{
    // Up to fifteen of these ring a head 20-45 px across: narrow enough, with rounded tips, that
    // a gap shows between each two of them out toward the tips even then, so the ring reads as
    // petals and not as a scalloped disc; wide enough that eight of them still make a flower.
    const PetalShape shape{.width = 0.2f, .peak = 0.6f, .bluntness = 0.55f};
    return render(w, h, 4, [&](float px, float py) {
        const PetalPoint p = petal_point(shape, px, py, w);
        const float coverage = cover(-p.edge, 1.4f);
        if (coverage <= 0.0f) return Rgba{};
        // The gradient runs over the part that shows outside the head (radius 0.5 and out, with
        // the ripple's reach), from a light shade at the head to full light at the tip. The shade
        // stays light: at 10-30 px the petals' bases, their edges and the gaps between them
        // average into one ring around the disc, and a darker base reads there as a grey ring,
        // a button rather than a pale flower.
        float g = 0.93f + 0.07f * smoothstep(0.4f, 0.93f, p.t);
        g *= 1.0f - 0.06f * petal_veins(p);
        g *= 0.9f + 0.1f * smoothstep(0.0f, 6.0f, p.edge);
        return layer(grey(g), coverage);
    });
}

Image paint_head_gold(int w, int h)
{
    // The lift-off flower draws this head tinted black, so its alpha alone must carry the form of
    // a ripe seed head: a slightly irregular outline with a soft edge, and toward it the seeds
    // stand apart, their gaps letting the sky through. The moon shows the same picture as is.
    const Florets florets(0.46f, 120);
    const Rgb deep = hex(0x9a5a16), gold = hex(0xe5ae45), pale = hex(0xf7dc8e), seed = hex(0x7a4a1c);
    constexpr float ring = 0.36f;  // where the seeds begin to stand apart
    return render(w, h, 4, [&](float px, float py) {
        const auto [x, y, r] = head_point(px, py, w, h);
        const float angle = std::atan2(y, x);
        const float outline = 0.458f + 0.009f * std::sin(5.0f * angle + 1.0f) + 0.006f * std::sin(9.0f * angle + 2.3f) +
                              0.004f * std::sin(14.0f * angle + 0.4f);
        if (r >= outline + 0.02f) return Rgba{};
        const Florets::Near f = florets.nearest(x, y);
        const float bead = 1.0f - smoothstep(0.4f, 0.75f, f.dist);
        // 0 inside the ring of loose seeds, 1 at the outline.
        const float out = smoothstep(ring, outline, r);
        // Faint gaps between the seeds in the middle, so the dark disc has a grain; toward the
        // outline the seeds thin to four fifths and the gaps open to the sky.
        const float grain = 0.07f * (1.0f - bead) * smoothstep(0.12f, ring, r);
        const float seeds = (1.0f - grain) * (1.0f - out * (0.2f + 0.65f * (1.0f - bead)));
        const float edge = cover((r - outline) * head_px, 7.0f);
        const float alpha = seeds * edge;
        if (alpha <= 0.0f) return Rgba{};
        Rgb c = r < 0.2f ? mix(deep, gold, smoothstep(0.0f, 0.2f, r)) : mix(gold, pale, smoothstep(0.2f, 0.38f, r));
        c = mix(c, seed, 0.55f * out * bead);
        c = c * (1.0f - 0.25f * (1.0f - smoothstep(0.3f, 0.9f, f.dist)) * (1.0f - out));
        return layer(c, alpha);
    });
}

Image paint_petal_cream(int w, int h)
{
    const PetalShape shape{.width = 0.275f, .peak = 0.66f, .bluntness = 0.55f};
    const Rgb base = hex(0xeedcae), tip = hex(0xfffaf0), vein = hex(0xdcc088), edge = hex(0xe6d2a4);
    return render(w, h, 4, [&](float px, float py) {
        const PetalPoint p = petal_point(shape, px, py, w);
        const float coverage = cover(-p.edge, 1.4f);
        if (coverage <= 0.0f) return Rgba{};
        Rgb c = mix(base, tip, smoothstep(0.05f, 0.6f, p.t));
        c = mix(c, vein, 0.45f * petal_veins(p));
        c = mix(edge, c, smoothstep(0.0f, 9.0f, p.edge));
        return layer(c, coverage);
    });
}

Image paint_head_glow(int w, int h)
{
    // Drawn 300 units wide and turning slowly: a smooth light with no pattern to shimmer, a warm
    // white core melting through gold into a glow that fades out at the rim.
    const std::array<Rgb, 4> ramp{hex(0xfffdf5), hex(0xfff1c4), hex(0xffd576), hex(0xffb040)};
    return render(w, h, 4, [&](float px, float py) {
        const auto [x, y, r] = head_point(px, py, w, h);
        if (r >= head_radius) return Rgba{};
        const float t = r / head_radius;
        const Rgb c = t < 0.35f ? mix(ramp[0], ramp[1], smoothstep(0.0f, 0.35f, t))
                      : t < 0.7f ? mix(ramp[1], ramp[2], smoothstep(0.35f, 0.7f, t))
                                 : mix(ramp[2], ramp[3], smoothstep(0.7f, 1.0f, t));
        const float alpha = 1.0f - smoothstep(0.74f, 1.0f, t);
        return layer(c, alpha * alpha * (3.0f - 2.0f * alpha));
    });
}

Image paint_petal_flame(int w, int h)
{
    // Tinted orange (1, 0.7, 0) by the game, which alone gives a lemon yellow: the picture takes
    // some green away itself, more toward the head, so the petals show a warm gold, lighter
    // toward their tips. Opaque to the tip, since the navy behind would turn a see-through tip
    // mustard.
    const PetalShape shape{.inner = 0.1f, .width = 0.2f, .peak = 0.5f, .bluntness = 0.85f};
    const Rgb deep = hex(0xffd8c8), light = hex(0xfff2e8);
    return render(w, h, 4, [&](float px, float py) {
        const PetalPoint p = petal_point(shape, px, py, w);
        const float coverage = cover(-p.edge, 1.6f);
        if (coverage <= 0.0f) return Rgba{};
        const float streak = std::exp(-(p.across * p.across) / (0.35f * 0.35f));
        Rgb c = mix(deep, light, smoothstep(0.45f, 0.95f, p.t));
        c = c * (0.86f + 0.14f * streak);
        return layer(c, coverage);
    });
}

}  // namespace datagen::sheet
