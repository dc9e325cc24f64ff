// The sprite sheet in data/: regenerating it gives the same pixels, it decodes as 8-bit RGBA,
// and every picture the game draws sits in its rectangle with a transparent margin, with the
// tinted pictures in light greys.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
// dark one would dim every colour the game asks for.
TEST_F(Sheet, TintedPicturesAreLightGreys)
{
    ASSERT_TRUE(sheet->error.empty()) << sheet->error;
    for (const Region& r : datagen::sheet::regions) {
        if (r.use != Use::tinted) continue;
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
