// What a sheet rectangle's picture covers, found from its alpha: the box and corner cuts the vertex
// shader draws instead of the whole quad.

#include "ostrel/src/renderer/fit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ostrel::renderer::PictureFits;
using ostrel::renderer::PictureShape;

// A 40 x 20 sheet, transparent but for the texels `covered` says are drawn.
template <class Covered>
ostrel::png::Image sheet_where(Covered covered, std::uint8_t alpha = 200)
{
    ostrel::png::Image image{40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 0)};
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (covered(int(x), int(y))) image.rgba[(y * image.width + x) * 4 + 3] = alpha;
        }
    }
    return image;
}

// The left half of the sheet, 20 x 20 texels.
constexpr std::array<float, 4> left_half{0.0f, 0.0f, 0.5f, 1.0f};

void expect_box(const PictureShape& shape, std::array<float, 4> box)
{
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(shape.box[i], box[i], 1e-6f) << "box edge " << i;
}

TEST(PictureFits, BoxAndCutsHoldEveryCoveredTexelAndNoMore)
{
    // A diamond of texels around (9.5, 9.5) in the left half: |x - 9.5| + |y - 9.5| <= 6.
    const PictureFits fits(sheet_where([](int x, int y) {
        return x < 20 && std::abs(x - 9.5) + std::abs(y - 9.5) <= 6.0;
    }));
    const PictureShape shape = fits.fit(left_half, 0);
    // Texels 4..15 on each axis are covered somewhere: the box is [4, 16) of 20.
    expect_box(shape, {0.2f, 0.2f, 0.8f, 0.8f});
    // The covered texel nearest the low-low corner along the diagonal is (4, 9) or (9, 4) and
    // its neighbours: i + j is at least 13, five past the box's corner at (4, 4).
    for (const float cut : shape.cuts) EXPECT_FLOAT_EQ(cut, 5.0f);
}

TEST(PictureFits, AMirroredRectangleHasItsCutsAtTheMirroredCorners)
{
    // A triangle in the top-left corner of the left half, x + y <= 4: its box is 5 x 5 texels and
    // only the corner away from it is cut (by 4, capped at half the box).
    const PictureFits fits(sheet_where([](int x, int y) { return x + y <= 4; }));
    const PictureShape plain = fits.fit(left_half, 0);
    expect_box(plain, {0.0f, 0.0f, 0.25f, 0.25f});
    EXPECT_EQ(plain.cuts, (std::array{0.0f, 0.0f, 2.5f, 0.0f}));
    // Drawn mirrored left to right, the triangle is at the quad's (1, 0) corner.
    const PictureShape mirrored = fits.fit({0.5f, 0.0f, -0.5f, 1.0f}, 0);
    expect_box(mirrored, {0.75f, 0.0f, 1.0f, 0.25f});
    EXPECT_EQ(mirrored.cuts[0], plain.cuts[1]);
    EXPECT_EQ(mirrored.cuts[1], plain.cuts[0]);
    EXPECT_EQ(mirrored.cuts[2], plain.cuts[3]);
    EXPECT_EQ(mirrored.cuts[3], plain.cuts[2]);
}

TEST(PictureFits, CoarserLevelsTakeInWhatTheFilterReachesPastTheRectangle)
{
    // The right half is covered from its fifth column on: out of reach at level 0, within it at
    // level 1, whose filter reaches past the rectangle's edge.
    const PictureFits fits(sheet_where([](int x, int) { return x >= 25; }));
    const PictureShape level0 = fits.fit(left_half, 0);
    expect_box(level0, {0.5f, 0.5f, 0.5f, 0.5f});  // nothing drawn: a point in the middle
    const PictureShape level1 = fits.fit(left_half, 1);
    EXPECT_GT(level1.box[2], 1.0f);
    EXPECT_LE(level1.box[0], 1.25f);
}

TEST(PictureFits, TheOpaqueBoxKeepsTheFiltersReachInsideFullyOpaqueTexels)
{
    struct Case {
        const char* what;
        std::uint8_t alpha;
        int level;
        bool mirrored;
        std::array<float, 4> opaque;  // empty: all zero
    } cases[] = {
        // The left half fully opaque, the sheet's edge and the transparent right half around it:
        // each texel's reach at level 0 is 3.25 texels, so five texels in from every side are safe.
        {"level 0", 255, 0, false, {0.25f, 0.25f, 0.75f, 0.75f}},
        {"level 0 mirrored", 255, 0, true, {0.25f, 0.25f, 0.75f, 0.75f}},
        // Level 1 reaches 5.5 texels: seven in.
        {"level 1", 255, 1, false, {0.35f, 0.35f, 0.65f, 0.65f}},
        // Level 2 reaches 10: nothing of the 20 texels is that far from the edge.
        {"level 2", 255, 2, false, {}},
        // Almost opaque does not hide what is under it.
        {"alpha 254", 254, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureFits fits(sheet_where([](int x, int) { return x < 20; }, c.alpha));
        const PictureShape shape = fits.fit(c.mirrored ? std::array{0.5f, 0.0f, -0.5f, 1.0f} : left_half, c.level);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(shape.opaque[i], c.opaque[i], 1e-6f) << "edge " << i;
    }
    // One texel short of opaque in the middle takes away every box whose reach would read it.
    const PictureFits holed(sheet_where([](int x, int y) { return x < 20 && !(x == 10 && y == 10); }, 255));
    const PictureShape shape = holed.fit(left_half, 0);
    const float x0 = shape.opaque[0] * 20, y0 = shape.opaque[1] * 20, x1 = shape.opaque[2] * 20, y1 = shape.opaque[3] * 20;
    EXPECT_TRUE(x1 <= x0 || y1 <= y0 || x1 <= 10 - 4 || x0 >= 11 + 4 || y1 <= 10 - 4 || y0 >= 11 + 4)
        << "[" << x0 << ", " << x1 << ") x [" << y0 << ", " << y1 << ") reaches the texel at (10, 10)";
}

TEST(PictureFits, RectanglesItCannotFitAreDrawnWhole)
{
    const PictureFits fits(sheet_where([](int, int) { return true; }));
    const PictureShape whole{};
    for (const std::array<float, 4> rect : {std::array{-0.1f, 0.0f, 0.5f, 1.0f}, std::array{0.6f, 0.0f, 0.5f, 1.0f},
                                            std::array{0.0f, 0.0f, 0.0f, 1.0f}, std::array{0.0f, 0.0f, NAN, 1.0f}}) {
        const PictureShape shape = fits.fit(rect, 0);
        EXPECT_EQ(shape.box, whole.box);
        EXPECT_EQ(shape.cuts, whole.cuts);
    }
}

TEST(PictureFits, EachRectangleGetsOneShapeNumberUntilTheTableIsFullWhichIsSaidOnce)
{
    std::ostringstream report;
    PictureFits fits(sheet_where([](int x, int y) { return x == 5 && y == 5; }), {}, report);
    EXPECT_EQ(fits.shape_of({0.0f, 0.0f, 0.0f, 0.0f}), PictureFits::whole_quad);
    const auto first = fits.shape_of(left_half);
    EXPECT_NE(first, PictureFits::whole_quad);
    // Asked again after enough others to push it out of the recent ones, it keeps its number.
    for (int i = 1; i <= 6; ++i) fits.shape_of({0.0f, 0.0f, 0.05f * float(i), 0.5f});
    EXPECT_EQ(fits.shape_of(left_half), first);

    for (std::size_t i = 0; fits.shapes().size() < PictureFits::max_shapes; ++i) {
        fits.shape_of({0.0f, 0.0f, 0.5f, 0.01f + 0.0001f * float(i)});
    }
    EXPECT_EQ(report.str(), "");
    // Past the table, new pictures are drawn whole, asked for however often, and known ones keep
    // their shapes; the one line names the first picture left out.
    for (int frame = 0; frame < 3; ++frame) {
        for (const auto& recent : {left_half, std::array{0.9f, 0.0f, 0.1f, 0.1f}}) fits.shape_of(recent);
        EXPECT_EQ(fits.shape_of({0.1f, 0.1f, 0.2f, 0.25f}), PictureFits::whole_quad);
        EXPECT_EQ(fits.shape_of({0.3f, 0.1f, 0.2f, 0.2f}), PictureFits::whole_quad);
        EXPECT_EQ(fits.shape_of(left_half), first);
    }
    EXPECT_EQ(fits.shapes().size(), PictureFits::max_shapes);
    EXPECT_EQ(report.str(),
              "The renderer's table of 1024 picture shapes is full: the picture at (0.9, 0, 0.1, 0.1) on the sheet "
              "and every later new one are drawn as whole squares\n");
}

TEST(PictureFits, NamedPicturesAreFittedAtOnceInTheirOrder)
{
    const auto sheet = sheet_where([](int x, int y) { return x + y <= 4; });
    const std::array<std::array<float, 4>, 3> named{left_half, std::array{0.5f, 0.0f, -0.5f, 1.0f},
                                                    std::array{0.5f, 0.0f, 0.5f, 0.5f}};
    PictureFits fits(sheet, named);
    ASSERT_EQ(fits.shapes().size(), 1 + named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        SCOPED_TRACE(i);
        for (int level = 0; level < ostrel::renderer::fitted_levels; ++level) {
            const PictureShape& kept = fits.shapes()[1 + i][static_cast<std::size_t>(level)];
            const PictureShape found = fits.fit(named[i], level);
            EXPECT_EQ(kept.box, found.box);
            EXPECT_EQ(kept.cuts, found.cuts);
            EXPECT_EQ(kept.opaque, found.opaque);
        }
    }
    // Drawn afterwards, they take the numbers they were given and add none.
    for (std::size_t i = named.size(); i-- > 0;) EXPECT_EQ(fits.shape_of(named[i]), 1 + i);
    EXPECT_EQ(fits.shapes().size(), 1 + named.size());

    // More named pictures than the table holds: the first that finds it full is said.
    std::vector<std::array<float, 4>> many;
    for (int i = 0; i < 1100; ++i) many.push_back({0.0f, 0.0f, 0.5f, 0.01f + 0.0001f * float(i)});
    std::ostringstream report;
    PictureFits crowded(sheet, many, report);
    EXPECT_EQ(crowded.shapes().size(), PictureFits::max_shapes);
    EXPECT_NE(report.str().find("(0, 0, 0.5, 0.1123)"), std::string::npos) << report.str();
    EXPECT_EQ(crowded.shape_of(many.back()), PictureFits::whole_quad);
    EXPECT_EQ(std::ranges::count(report.str(), '\n'), 1);
}

}  // namespace
