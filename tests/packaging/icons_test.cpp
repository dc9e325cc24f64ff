// The committed application icons: one per size, square, a round badge with clear corners, and
// the very pictures the data generator draws from the current sprite sheet.
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "tests/e2e/support/harness.hpp"
#include "tools/datagen/icon/icon.hpp"

namespace {

namespace fs = std::filesystem;

// Pixels are stored row by row, four bytes each, alpha last. In a picture 48 wide, at(1, 2) points
// to byte (2 * 48 + 1) * 4 = 388. Coordinates are not checked.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Gives nullopt for a file that is missing, empty or not a decodable PNG. The decoder reads
// straight from `bytes`, which is declared before ctx and so outlives it.
std::optional<Picture> decode(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    std::size_t size = 0;
    if (bytes.empty() || spng_get_ihdr(ctx.get(), &ihdr) != 0 ||
        spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0)
        return std::nullopt;
    // The size is spng's figure for RGBA8 output, so palette or RGB files also end up with four
    // bytes a pixel.
    Picture picture{static_cast<int>(ihdr.width), static_cast<int>(ihdr.height), std::vector<std::uint8_t>(size)};
    if (spng_decode_image(ctx.get(), picture.rgba.data(), size, SPNG_FMT_RGBA8, 0) != 0) return std::nullopt;
    return picture;
}

fs::path icon_path(const fs::path& root, int size)
{
    return root / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps/quillow.png";
}

const fs::path committed = fs::path(QUILLOW_SOURCE_DIR) / "packaging/icons";

TEST(Icons, EverySizeIsARoundBadgeWithClearCorners)
{
    for (const int size : datagen::icon::icon_sizes) {
        SCOPED_TRACE(size);
        const auto icon = decode(icon_path(committed, size));
        ASSERT_TRUE(icon);
        ASSERT_EQ(icon->width, size);
        ASSERT_EQ(icon->height, size);
        // Alpha 0 in two opposite corners and 255 in the centre tell a badge from a filled square.
        EXPECT_EQ(icon->at(0, 0)[3], 0);
        EXPECT_EQ(icon->at(size - 1, size - 1)[3], 0);
        const auto* centre = icon->at(size / 2, size / 2);
        EXPECT_EQ(centre[3], 255);
        // The head is tinted gold: red well above blue.
        EXPECT_GT(centre[0], centre[2] + 60);
    }
}

// Runs the generator into a fresh directory, which has the same layout as the committed one, and
// compares the two pixel by pixel.
TEST(Icons, MatchWhatTheGeneratorDrawsFromTheSheet)
{
    quillow::e2e::TempDir fresh;
    const auto made = quillow::e2e::run_command({DATAGEN, fresh.path().string(), "icons"}, "", std::chrono::minutes(2));
    ASSERT_EQ(made.status, 0) << made.output();
    for (const int size : datagen::icon::icon_sizes) {
        SCOPED_TRACE(size);
        const auto want = decode(icon_path(fresh.path(), size));
        const auto have = decode(icon_path(committed, size));
        ASSERT_TRUE(want && have);
        // The loop below indexes both buffers with one counter, so unequal sizes must stop the
        // test here.
        ASSERT_EQ(want->rgba.size(), have->rgba.size());
        // The largest difference in any single channel decides, not an average: 200 against 202
        // passes, 200 against 203 fails. The bytes are widened to int so that the subtraction can
        // go negative.
        int worst = 0;
        for (std::size_t i = 0; i < want->rgba.size(); ++i)
            worst = std::max(worst, std::abs(int{want->rgba[i]} - int{have->rgba[i]}));
        EXPECT_LE(worst, 2) << "the committed icons are stale: run `datagen packaging/icons icons`";
    }
}

}  // namespace
