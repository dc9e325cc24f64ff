// The sprite sheet in data/: regenerating it gives the same pixels, it decodes as 8-bit RGBA,
// and every picture the game draws sits in its rectangle with a transparent margin, with the
// tinted pictures in light greys.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <spng.h>
#include <unistd.h>

#include "tools/datagen/sheet/layout.hpp"

namespace {

namespace fs = std::filesystem;
using datagen::sheet::Region;
using datagen::sheet::Use;

const fs::path sheet_path = fs::path(QUILLOW_SOURCE_DIR) / "data" / "texture.png";

std::vector<char> read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Decoded {
    spng_ihdr ihdr{};
    std::vector<std::uint8_t> px;  // RGBA8
    std::string error;
};

Decoded decode(const std::vector<char>& file)
{
    Decoded out;
    spng_ctx* ctx = spng_ctx_new(0);
    int err = spng_set_png_buffer(ctx, file.data(), file.size());
    if (err == 0) err = spng_get_ihdr(ctx, &out.ihdr);
    std::size_t size = 0;
    if (err == 0) err = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    if (err == 0) {
        out.px.resize(size);
        err = spng_decode_image(ctx, out.px.data(), size, SPNG_FMT_RGBA8, 0);
    }
    if (err != 0) out.error = spng_strerror(err);
    spng_ctx_free(ctx);
    return out;
}

class Sheet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sheet = new Decoded(decode(read_file(sheet_path))); }
    static void TearDownTestSuite()
    {
        delete sheet;
        sheet = nullptr;
    }

    static const std::uint8_t* texel(int x, int y)
    {
        return &sheet->px[static_cast<std::size_t>((y * datagen::sheet::sheet_size + x) * 4)];
    }

    static Decoded* sheet;
};

Decoded* Sheet::sheet = nullptr;

TEST_F(Sheet, DecodesAsEightBitRgbaOfTheLayoutSize)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    EXPECT_EQ(sheet->ihdr.width, static_cast<std::uint32_t>(datagen::sheet::sheet_size));
    EXPECT_EQ(sheet->ihdr.height, static_cast<std::uint32_t>(datagen::sheet::sheet_size));
    EXPECT_EQ(sheet->ihdr.bit_depth, 8);
    EXPECT_EQ(sheet->ihdr.color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
}

TEST_F(Sheet, RegionsDoNotOverlapAndStayOnTheSheet)
{
    for (std::size_t i = 0; i < datagen::sheet::regions.size(); ++i) {
        const auto a = datagen::sheet::pixel_rect(datagen::sheet::regions[i]);
        EXPECT_GE(a.x0, 0);
        EXPECT_GE(a.y0, 0);
        EXPECT_LE(a.x1, datagen::sheet::sheet_size);
        EXPECT_LE(a.y1, datagen::sheet::sheet_size);
        for (std::size_t j = i + 1; j < datagen::sheet::regions.size(); ++j) {
            const auto b = datagen::sheet::pixel_rect(datagen::sheet::regions[j]);
            const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
            EXPECT_TRUE(apart) << datagen::sheet::regions[i].name << " overlaps " << datagen::sheet::regions[j].name;
        }
    }
}

// Bilinear filtering reads one texel beyond a rectangle's edge; the margin keeps the neighbours'
// texels transparent, and each picture must still show something substantial inside it.
TEST_F(Sheet, EveryPictureHasContentAndATransparentMargin)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    constexpr int ring = 3;
    for (const Region& r : datagen::sheet::regions) {
        SCOPED_TRACE(std::string(r.name));
        const auto pr = datagen::sheet::pixel_rect(r);
        int opaque_in_ring = 0;
        long visible = 0;
        for (int y = pr.y0; y < pr.y1; ++y)
            for (int x = pr.x0; x < pr.x1; ++x) {
                const bool in_ring = x < pr.x0 + ring || x >= pr.x1 - ring || y < pr.y0 + ring ||
                                     (!r.open_bottom && y >= pr.y1 - ring);
                const std::uint8_t a = texel(x, y)[3];
                if (in_ring && a != 0) ++opaque_in_ring;
                if (a >= 32) ++visible;
            }
        EXPECT_EQ(opaque_in_ring, 0);
        EXPECT_GT(visible, static_cast<long>(pr.w()) * pr.h() / 25) << "too little visible content";
    }
}

// A tinted picture is multiplied by the game's colour: any hue of its own would muddy it, and a
// dark one would dim every colour the game asks for. Two pictures that only ever take one tint
// lean on it instead: the stem's green lead keeps it a plant under the lilac (tested below), and
// the space petal's warm lead deepens its lemon orange into gold (tested beside this).
TEST_F(Sheet, TintedPicturesAreLightGreys)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    for (const Region& r : datagen::sheet::regions) {
        if (r.use != Use::tinted || r.name == "stem" || r.name == "space_petal") continue;
        SCOPED_TRACE(std::string(r.name));
        const auto pr = datagen::sheet::pixel_rect(r);
        int worst_chroma = 0;
        double sum = 0;
        long count = 0;
        for (int y = pr.y0; y < pr.y1; ++y)
            for (int x = pr.x0; x < pr.x1; ++x) {
                const std::uint8_t* t = texel(x, y);
                if (t[3] < 16) continue;
                worst_chroma = std::max({worst_chroma, std::abs(t[0] - t[1]), std::abs(t[1] - t[2]), std::abs(t[0] - t[2])});
                if (t[3] >= 128) {
                    sum += t[1];
                    ++count;
                }
            }
        EXPECT_LE(worst_chroma, 2);
        ASSERT_GT(count, 0);
        EXPECT_GE(sum / static_cast<double>(count), 200.0) << "mean sRGB level of the opaque part";
    }
}

// Texels decode from sRGB before filtering, as GL_SRGB8_ALPHA8 does.
float srgb_to_linear(std::uint8_t v)
{
    const float c = static_cast<float>(v) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c)
{
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

const Region& region(std::string_view name)
{
    for (const Region& r : datagen::sheet::regions)
        if (r.name == name) return r;
    throw std::logic_error("no region " + std::string(name));
}

// The space figure's petals are tinted (1, 0.7, 0), which leaves blue no part in them: light, with
// red leading green, so the product is a gold and never a dim or greenish one; and opaque to the
// tip, where a see-through petal would turn mustard over the navy.
TEST_F(Sheet, SpacePetalIsWarmLightAndOpaque)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    const auto pr = datagen::sheet::pixel_rect(region("space_petal"));
    int coloured = 0, translucent_inside = 0;
    for (int y = pr.y0; y < pr.y1; ++y)
        for (int x = pr.x0; x < pr.x1; ++x) {
            const std::uint8_t* t = texel(x, y);
            if (t[3] < 16) continue;
            if (t[0] < 230 || t[1] > t[0] || t[1] < 180) ++coloured;
            // Well inside the outline, four texels from any transparent one.
            bool inner = true;
            for (int d = -4; d <= 4 && inner; d += 4)
                for (int e = -4; e <= 4 && inner; e += 4) inner = texel(x + d, y + e)[3] >= 16;
            if (inner && t[3] < 250) ++translucent_inside;
        }
    EXPECT_EQ(coloured, 0) << "texels darker than 230 red, or green above red or below 180";
    EXPECT_EQ(translucent_inside, 0);
}

// The tinted head drawn untinted as the renderer draws it: a `size`-pixel quad centred at a
// fixed sub-pixel spot, turned by `degrees`, each pixel centre sampled bilinearly from the sheet
// (texels decoded to linear, clamped at the sheet's edge) and encoded back to sRGB levels 0..255.
// Returns the levels of the pixels whose centres lie within 0.4 head units of the centre.
std::vector<float> draw_small_head(const Decoded& sheet, int size, float degrees)
{
    const Region& head = region("head");
    const int n = datagen::sheet::sheet_size;
    auto texel = [&](int x, int y) {
        x = std::clamp(x, 0, n - 1);
        y = std::clamp(y, 0, n - 1);
        const std::uint8_t* t = &sheet.px[static_cast<std::size_t>((y * n + x) * 4)];
        return (srgb_to_linear(t[0]) + srgb_to_linear(t[1]) + srgb_to_linear(t[2])) / 3.0f * (static_cast<float>(t[3]) / 255.0f);
    };
    const float s = static_cast<float>(size);
    const float cx = s + 0.37f, cy = s + 0.61f;
    const float turn = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(turn), si = std::sin(turn);
    std::vector<float> levels;
    for (int y = 0; y < 2 * size; ++y)
        for (int x = 0; x < 2 * size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / s, dy = (static_cast<float>(y) + 0.5f - cy) / s;
            if (dx * dx + dy * dy > 0.4f * 0.4f) continue;
            // Back from the screen into the unturned quad, then into the head's rectangle.
            const float qx = c * dx + si * dy + 0.5f, qy = -si * dx + c * dy + 0.5f;
            const float tx = (head.x + qx * head.w) * static_cast<float>(n) - 0.5f;
            const float ty = (head.y + qy * head.h) * static_cast<float>(n) - 0.5f;
            const float fx = std::floor(tx), fy = std::floor(ty);
            const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
            const float ax = tx - fx, ay = ty - fy;
            const float top = texel(ix, iy) + (texel(ix + 1, iy) - texel(ix, iy)) * ax;
            const float bottom = texel(ix, iy + 1) + (texel(ix + 1, iy + 1) - texel(ix, iy + 1)) * ax;
            levels.push_back(linear_to_srgb(top + (bottom - top) * ay) * 255.0f);
        }
    return levels;
}

// The tinted head is drawn 20-60 px wide from a sheet with one mip level while it turns: detail
// finer than those sizes resolve is sampled sparsely and sparkles. Turned by one degree, its
// inner disc must keep its levels.
TEST_F(Sheet, SmallTintedHeadStaysCalmWhenTurned)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    for (const int size : {20, 40, 60})
        for (const float start : {0.0f, 13.0f, 37.0f, 71.0f}) {
            const std::vector<float> a = draw_small_head(*sheet, size, start);
            const std::vector<float> b = draw_small_head(*sheet, size, start + 1.0f);
            ASSERT_EQ(a.size(), b.size());
            double change = 0;
            for (std::size_t i = 0; i < a.size(); ++i) change += std::fabs(a[i] - b[i]);
            change /= static_cast<double>(a.size());
            EXPECT_LE(change, 1.0) << size << " px, turned from " << start << " degrees: mean change in 1/255";
        }
}

// How much of a square pixel `pixel` head units wide, centred at (x, y) head units from a head's
// centre, a ring of `count` tinted petals covers, laid out as the game lays them (a 0.6 × 1.2
// quad per petal, its top edge 1.044 units out, petal i turned by 2πi / count, no ripple), each
// sampled at its nearest texel and stacked over the others.
float petal_ring_cover(const Decoded& sheet, int count, float pixel, float x, float y)
{
    const Region& petal = region("petal");
    const int n = datagen::sheet::sheet_size;
    constexpr int sub = 6;
    float sum = 0.0f;
    for (int j = 0; j < sub; ++j)
        for (int i = 0; i < sub; ++i) {
            const float px = x + pixel * ((static_cast<float>(i) + 0.5f) / sub - 0.5f);
            const float py = y + pixel * ((static_cast<float>(j) + 0.5f) / sub - 0.5f);
            float clear = 1.0f;
            for (int k = 0; k < count; ++k) {
                const float turn = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(count);
                const float c = std::cos(turn), s = std::sin(turn);
                const float u = (c * px + s * py) / 0.6f + 0.5f, v = (-s * px + c * py) / 1.2f + 0.87f;
                if (u < 0.0f || u >= 1.0f || v < 0.0f || v >= 1.0f) continue;
                const int tx = static_cast<int>((petal.x + u * petal.w) * static_cast<float>(n));
                const int ty = static_cast<int>((petal.y + v * petal.h) * static_cast<float>(n));
                clear *= 1.0f - static_cast<float>(sheet.px[static_cast<std::size_t>((ty * n + tx) * 4 + 3)]) / 255.0f;
            }
            sum += 1.0f - clear;
        }
    return sum / (sub * sub);
}

// Growing, the heads are 20-45 px across with eight to fifteen petals. The petals must read as
// petals there, not as a scalloped disc: around the ring, near the tips, the pixels between two
// petals let most of the background through while those on a petal are covered.
TEST_F(Sheet, PetalRingShowsItsGapsAtSmallSizes)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    constexpr float radius = 0.93f;  // head units, where a petal narrows toward its tip
    for (const int size : {20, 30, 45})
        for (const int count : {8, 12, 15}) {
            const float pixel = 1.0f / static_cast<float>(size);
            const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(count);
            float worst_gap = 0.0f, worst_petal = 1.0f;
            for (int k = 0; k < count; ++k) {
                // Straight out from petal k, and halfway to the next one (up on the screen is -y).
                const float on = step * static_cast<float>(k), between = on + 0.5f * step;
                worst_petal = std::min(worst_petal, petal_ring_cover(*sheet, count, pixel, radius * std::sin(on), -radius * std::cos(on)));
                worst_gap = std::max(worst_gap, petal_ring_cover(*sheet, count, pixel, radius * std::sin(between),
                                                                 -radius * std::cos(between)));
            }
            std::printf("%2d petals at %d px: cover at most %.2f between petals, at least %.2f on them\n", count, size,
                        worst_gap, worst_petal);
            EXPECT_LE(worst_gap, 0.5f) << count << " petals at " << size << " px: cover between two petals";
            EXPECT_GE(worst_petal, 0.9f) << count << " petals at " << size << " px: cover on a petal";
        }
}

// The growing flowers' stem is tinted lilac by the game, about (0.75, 0.5, 0.75), which halves
// green against red and blue: the stem's own green lead must outlast that, so the stalk shows
// green on screen, and a stalk a quarter of the picture wide keeps it from reading as wire at
// 36-40 units.
TEST_F(Sheet, TintedStemIsGreenUnderTheLilacTintAndStout)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    const auto pr = datagen::sheet::pixel_rect(region("stem"));
    double sum[3] = {0, 0, 0};
    long count = 0;
    for (int y = pr.y0; y < pr.y1; ++y)
        for (int x = pr.x0; x < pr.x1; ++x) {
            const std::uint8_t* t = texel(x, y);
            if (t[3] < 250) continue;
            for (int k = 0; k < 3; ++k) sum[k] += srgb_to_linear(t[k]);
            ++count;
        }
    ASSERT_GT(count, 0);
    constexpr double lilac[3] = {0.75, 0.5, 0.75};
    double shown[3];
    for (int k = 0; k < 3; ++k)
        shown[k] = linear_to_srgb(static_cast<float>(sum[k] / static_cast<double>(count) * lilac[k])) * 255.0;
    const std::string colour =
        "tinted mean " + std::to_string(shown[0]) + ", " + std::to_string(shown[1]) + ", " + std::to_string(shown[2]);
    EXPECT_GE(shown[1] - shown[0], 15.0) << colour;
    EXPECT_GE(shown[1] - shown[2], 15.0) << colour;
    EXPECT_GE(sum[1] / static_cast<double>(count), 0.6) << "a tint multiplies it: a dark stem would dim every stem colour";

    // The stalk between the blossom, which covers the top third, and the foot at 8/9: the opaque
    // run through the middle column; leaves only widen it.
    const int mid = (pr.x0 + pr.x1) / 2;
    int narrowest = pr.w();
    for (int y = pr.y0 + pr.h() * 3 / 8; y < pr.y0 + pr.h() * 8 / 9 - 10; ++y) {
        int x0 = mid, x1 = mid;
        while (x0 > pr.x0 && texel(x0 - 1, y)[3] >= 128) --x0;
        while (x1 < pr.x1 - 1 && texel(x1 + 1, y)[3] >= 128) ++x1;
        narrowest = std::min(narrowest, texel(mid, y)[3] >= 128 ? x1 - x0 + 1 : 0);
    }
    EXPECT_GE(narrowest * 4, pr.w()) << "narrowest stalk " << narrowest << " of " << pr.w() << " px";
}

// Both stems' leaves end in a tip inside their pictures, not in a cut along the margin: in the
// three columns farthest out a leaf is only a few texels tall, and it still reaches well out from
// the stalk. Leaves are the opaque texels clear of the stalk between the blossom and the grass.
TEST_F(Sheet, LeavesEndInATipInsideTheirPictures)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    for (const std::string_view name : {"stem", "liftoff_stem"}) {
        SCOPED_TRACE(std::string(name));
        const auto pr = datagen::sheet::pixel_rect(region(name));
        const int mid = (pr.x0 + pr.x1) / 2;
        const int y0 = pr.y0 + pr.h() / 5, y1 = pr.y0 + pr.h() * 8 / 9 - 60;
        const auto opaque = [&](int x, int y) { return texel(x, y)[3] >= 128; };
        // The stalk: its widest half in the rows where nothing grows beside it.
        int stalk = 0;
        for (int y = y0; y < y1; ++y) {
            int x = mid;
            while (x < pr.x1 - 1 && opaque(x + 1, y)) ++x;
            if (x - mid < pr.w() / 5) stalk = std::max(stalk, x - mid);
        }
        // Where the stalk's edge is on one side in a row, counted out from the middle.
        const auto edge = [&](int side, int row) {
            int d = 0;
            while (d < pr.w() / 2 - 1 && opaque(mid + side * (d + 1), row)) ++d;
            return d;
        };
        // Each leaf, one side at a time from the top: the opaque texels beyond the stalk,
        // gathered into the rows they run over.
        std::vector<std::pair<int, int>> found;  // side, farthest column from the middle
        for (const int side : {-1, 1}) {
            int y = y0;
            while (y < y1) {
                const auto beyond = [&](int row) {
                    for (int d = stalk + 3; d < pr.w() / 2; ++d)
                        if (opaque(mid + side * d, row)) return true;
                    return false;
                };
                if (!beyond(y)) {
                    ++y;
                    continue;
                }
                const int top = y;
                while (y < y1 && beyond(y)) ++y;
                int far = 0;
                for (int row = top; row < y; ++row)
                    for (int d = stalk + 3; d < pr.w() / 2; ++d)
                        if (opaque(mid + side * d, row)) far = std::max(far, d);
                // Rows of the leaf in each of its three outermost columns.
                int tallest = 0;
                for (int d = far - 2; d <= far; ++d) {
                    int tall = 0;
                    for (int row = top; row < y; ++row) tall += opaque(mid + side * d, row) ? 1 : 0;
                    tallest = std::max(tallest, tall);
                }
                // Out from the stalk's edge just above the leaf.
                const int reach = far - edge(side, top - 3);
                std::printf("%s leaf on side %d, rows %d-%d: reaches %d texels from the stalk, %d tall at its tip\n",
                            std::string(name).c_str(), side, top - pr.y0, y - pr.y0, reach, tallest);
                EXPECT_LE(tallest, 6) << "a leaf cut flat, rows " << top - pr.y0 << "-" << y - pr.y0;
                EXPECT_GE(reach, 55) << "a short leaf, rows " << top - pr.y0 << "-" << y - pr.y0;
                found.emplace_back(side, far);
            }
        }
        EXPECT_EQ(found.size(), 3u) << "two leaves on the right and one on the left";
    }
}

// The end card is drawn over the space scene's navy: its glow must stay golden there, even in the
// narrow gaps between letters where it is only partly opaque (a dim, see-through gold over navy
// reads as brown). The card composed over the navy in linear light, as the renderer blends it.
TEST_F(Sheet, EndCardGlowStaysGoldenOverTheNavy)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    const auto pr = datagen::sheet::pixel_rect(region("end"));
    constexpr float navy[3] = {0.00375f, 0.00375f, 0.03f};
    // The letters are a light cream, the glow a deeper gold with far less blue.
    const auto ink = [&](int x, int y) { return texel(x, y)[3] >= 250 && texel(x, y)[2] >= 150; };
    int gaps = 0, brown = 0;
    for (int y = pr.y0; y < pr.y1; ++y)
        for (int x = pr.x0 + 8; x < pr.x1 - 8; ++x) {
            // Between two letters: not ink, with ink within eight texels on both sides.
            if (ink(x, y) || texel(x, y)[2] >= 150) continue;
            bool left = false, right = false;
            for (int d = 1; d <= 8; ++d) {
                left = left || ink(x - d, y);
                right = right || ink(x + d, y);
            }
            if (!left || !right) continue;
            const std::uint8_t* t = texel(x, y);
            const float a = static_cast<float>(t[3]) / 255.0f;
            float shown[3];
            for (int k = 0; k < 3; ++k) shown[k] = linear_to_srgb(srgb_to_linear(t[k]) * a + navy[k] * (1.0f - a)) * 255.0f;
            ++gaps;
            if (shown[0] < 160.0f || shown[2] > 0.6f * shown[0]) ++brown;
        }
    std::printf("%d texels between letters, %d of them dim or brown over the navy\n", gaps, brown);
    ASSERT_GT(gaps, 100);
    EXPECT_LE(brown, gaps / 20);
}

// Transparent texels next to a picture carry its edge colour, so filtering across the edge
// fades the picture out instead of darkening it.
TEST_F(Sheet, TransparentTexelsBesideAPictureCarryItsColour)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    const auto head = datagen::sheet::pixel_rect(datagen::sheet::regions[0]);
    // Just outside the head's disc, on its horizontal centre line.
    const int y = (head.y0 + head.y1) / 2;
    for (int x = head.x0 + 1; x < head.x0 + 5; ++x) {
        const std::uint8_t* t = texel(x, y);
        EXPECT_EQ(t[3], 0);
        EXPECT_GE(t[0], 150) << "x " << x;
    }
}

TEST(SheetGenerator, RegeneratesTheCommittedSheet)
{
    const fs::path binary = fs::path(QUILLOW_BINARY_DIR) / "tools" / "datagen" / "datagen";
    ASSERT_TRUE(fs::exists(binary)) << binary;
    const fs::path dir = fs::temp_directory_path() / ("quillow_sheet_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string command = "\"" + binary.string() + "\" \"" + dir.string() + "\" sheet";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::vector<char> fresh = read_file(dir / "texture.png");
    const std::vector<char> committed = read_file(sheet_path);
    fs::remove_all(dir);
    ASSERT_FALSE(fresh.empty());
    if (fresh == committed) return;
    // Another zlib may compress differently; the pixels must still agree.
    const Decoded a = decode(fresh), b = decode(committed);
    ASSERT_TRUE(a.error.empty()) << a.error;
    ASSERT_TRUE(b.error.empty()) << b.error;
    EXPECT_TRUE(a.px == b.px) << "regenerated sheet differs from data/texture.png; rerun datagen and commit";
}

}  // namespace
