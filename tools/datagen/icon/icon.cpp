// The application icon: the game's figure drawn the way the game draws it (a ring of petals under
// a head, both from the tinted sheet row), but rendered on the CPU with supersampling so that every
// size is sharp, on a round night-blue badge that reads on light and dark desktops alike.
#include "tools/datagen/icon/icon.hpp"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace datagen::icon {
namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // linear light, premultiplied
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 8-bit sRGB, straight alpha
};

using SpngCtx = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

float srgb_to_linear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c)
{
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

std::expected<Image, std::string> read_png(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot open " + path.string());
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};

    SpngCtx ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) return std::unexpected("out of memory");
    spng_set_image_limits(ctx.get(), 16384, 16384);
    spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    std::size_t size = 0;
    if (int err = spng_get_ihdr(ctx.get(), &ihdr); err != 0 ||
        (err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) != 0)
        return std::unexpected(path.string() + ": " + spng_strerror(err));
    Image image{static_cast<int>(ihdr.width), static_cast<int>(ihdr.height), std::vector<std::uint8_t>(size)};
    if (int err = spng_decode_image(ctx.get(), image.rgba.data(), size, SPNG_FMT_RGBA8, 0); err != 0)
        return std::unexpected(path.string() + ": " + spng_strerror(err));
    return image;
}

std::expected<void, std::string> write_png(const std::filesystem::path& path, const Image& image)
{
    SpngCtx ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) return std::unexpected("out of memory");
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx.get(), &ihdr);
    if (int err = spng_encode_image(ctx.get(), image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG,
                                    SPNG_ENCODE_FINALIZE);
        err != 0)
        return std::unexpected(path.string() + ": " + spng_strerror(err));
    std::size_t len = 0;
    int err = 0;
    std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &len, &err), std::free);
    if (!png) return std::unexpected(path.string() + ": " + spng_strerror(err));

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(png.get()), static_cast<std::streamsize>(len));
    if (!out) return std::unexpected("cannot write " + path.string());
    return {};
}

// One picture on the sheet, sampled bilinearly in its own 0..1 coordinates and clamped half a
// texel inside its rectangle so that no neighbour bleeds in.
class SheetPicture {
public:
    SheetPicture(const Image& sheet, double x, double y, double w, double h)
        : sheet_(sheet),
          x0_(static_cast<float>(x * sheet.width)),
          y0_(static_cast<float>(y * sheet.height)),
          w_(static_cast<float>(w * sheet.width)),
          h_(static_cast<float>(h * sheet.height))
    {
        for (int i = 0; i < 256; ++i) to_linear_[i] = srgb_to_linear(static_cast<float>(i) / 255.0f);
    }

    Rgba sample(float u, float v) const
    {
        const float px = std::clamp(x0_ + u * w_, x0_ + 0.5f, x0_ + w_ - 0.5f) - 0.5f;
        const float py = std::clamp(y0_ + v * h_, y0_ + 0.5f, y0_ + h_ - 0.5f) - 0.5f;
        const int ix = static_cast<int>(px);
        const int iy = static_cast<int>(py);
        const float fx = px - static_cast<float>(ix);
        const float fy = py - static_cast<float>(iy);
        const Rgba a = texel(ix, iy), b = texel(ix + 1, iy), c = texel(ix, iy + 1), d = texel(ix + 1, iy + 1);
        auto mix = [&](float p, float q, float s, float t) {
            return (p * (1 - fx) + q * fx) * (1 - fy) + (s * (1 - fx) + t * fx) * fy;
        };
        return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
    }

private:
    Rgba texel(int x, int y) const
    {
        x = std::clamp(x, 0, sheet_.width - 1);
        y = std::clamp(y, 0, sheet_.height - 1);
        const std::uint8_t* p = &sheet_.rgba[(static_cast<std::size_t>(y) * sheet_.width + x) * 4];
        const float a = static_cast<float>(p[3]) / 255.0f;
        return {to_linear_[p[0]] * a, to_linear_[p[1]] * a, to_linear_[p[2]] * a, a};
    }

    const Image& sheet_;
    float x0_, y0_, w_, h_;
    std::array<float, 256> to_linear_{};
};

// The figure, in head units (the head is a disc of diameter 1), drawn as the game does: each
// petal is the unit quad offset by (-0.5, y), scaled (0.6, 1.2) and turned to its angle.
constexpr int petal_count = 10;
constexpr float wave = 0.04f;  // a light ripple, frozen
constexpr int wave_count = 5;
constexpr Rgba center_color{1.0f, 0.62f, 0.12f, 1.0f};  // warm gold
constexpr Rgba petal_color{0.98f, 0.36f, 0.52f, 1.0f};  // rose
constexpr Rgba badge_inner{0.05f, 0.07f, 0.24f, 1.0f};  // night blue, lighter in the middle
constexpr Rgba badge_outer{0.012f, 0.016f, 0.07f, 1.0f};
constexpr float figure_radius = 1.11f;  // the petals' tips, ripple included, with a little air
constexpr float badge_radius = 0.98f;  // of the icon's half size

Rgba over(Rgba dst, Rgba src)
{
    const float k = 1.0f - src.a;
    return {src.r + dst.r * k, src.g + dst.g * k, src.b + dst.b * k, src.a + dst.a * k};
}

Rgba tinted(Rgba texel, Rgba tint)
{
    return {texel.r * tint.r, texel.g * tint.g, texel.b * tint.b, texel.a};
}

// The colour at a point of the icon, `p` in units of the icon's half size from its centre.
Rgba shade(const SheetPicture& head, const SheetPicture& petal, float px, float py)
{
    Rgba out{};
    const float r = std::hypot(px, py);
    if (r < badge_radius) {
        const float t = r / badge_radius;
        const float k = t * t;
        out = {badge_inner.r + (badge_outer.r - badge_inner.r) * k, badge_inner.g + (badge_outer.g - badge_inner.g) * k,
               badge_inner.b + (badge_outer.b - badge_inner.b) * k, 1.0f};
    }

    // Into head units: the petal tips come to just inside the badge.
    const float hx = px * figure_radius;
    const float hy = py * figure_radius;
    for (int i = 0; i < petal_count; ++i) {
        const float a = static_cast<float>(i) / (static_cast<float>(petal_count) * 0.5f) * std::numbers::pi_v<float>;
        const float y = std::sin(static_cast<float>(wave_count) * a) * wave - 0.87f;
        // Undo the petal's turn and scale to land in its quad.
        const float c = std::cos(a), s = std::sin(a);
        const float qx = (c * hx + s * hy) / 0.6f;
        const float qy = (-s * hx + c * hy) / 1.2f;
        const float u = qx + 0.5f;
        const float v = qy - y;
        if (u < 0 || u > 1 || v < 0 || v > 1) continue;
        out = over(out, tinted(petal.sample(u, v), petal_color));
    }
    if (std::abs(hx) <= 0.5f && std::abs(hy) <= 0.5f)
        out = over(out, tinted(head.sample(hx + 0.5f, hy + 0.5f), center_color));
    return out;
}

Image render(const SheetPicture& head, const SheetPicture& petal, int size)
{
    // Many samples per pixel: the sheet's pictures are far larger than the small icons.
    const int ss = size <= 64 ? 8 : 4;
    Image image{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    const float half = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgba sum{};
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    const float fx = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / static_cast<float>(ss)) / half - 1.0f;
                    const float fy = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / static_cast<float>(ss)) / half - 1.0f;
                    const Rgba c = shade(head, petal, fx, fy);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                }
            }
            const float n = static_cast<float>(ss * ss);
            const float a = sum.a / n;
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            if (a > 0) {
                p[0] = byte(linear_to_srgb(sum.r / n / a));
                p[1] = byte(linear_to_srgb(sum.g / n / a));
                p[2] = byte(linear_to_srgb(sum.b / n / a));
            }
            p[3] = byte(a);
        }
    }
    return image;
}

}  // namespace

std::expected<void, std::string> make_icons(const std::filesystem::path& dir, const std::filesystem::path& sheet_path)
{
    const auto sheet = read_png(sheet_path);
    if (!sheet) return std::unexpected(sheet.error());
    // Row 0 holds the tinted head and petal, drawn in white and greys.
    const SheetPicture head(*sheet, 0.0, 0.0, 0.2, 0.2);
    const SheetPicture petal(*sheet, 0.2, 0.0, 0.1, 0.2);

    for (const int size : icon_sizes) {
        const auto folder = dir / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());
        const auto path = folder / "quillow.png";
        if (auto written = write_png(path, render(head, petal, size)); !written) return written;
        std::printf("%s\n", path.string().c_str());
    }
    return {};
}

}  // namespace datagen::icon
