#pragma once
// The part of each sheet rectangle that its picture covers. Most of a sprite's square is
// transparent (a round head leaves its corners empty, a petal most of its width, a stem all but a
// thin stalk), and every such fragment costs fill on a software rasteriser while leaving the
// target as it was. A shape is an octagon around the texels with non-zero alpha: their bounding
// box with each corner cut at 45 degrees in texel space. The vertex shader widens it by the reach
// of the filter it samples with, so it never leaves out a fragment that could change a pixel.
//
// The filter reaches further the coarser the level it reads, and at a coarse level it reaches past
// the rectangle into its neighbours' margins, so each rectangle has one shape per level: the
// covered texels within that level's reach of it. Sprites reading a level coarser than the last
// fitted one are small on screen and drawn whole.
//
// Each shape also keeps an opaque box: where the picture hides whatever was drawn under it. The
// renderer marks those boxes first and then leaves out the fragments of earlier sprites that they
// cover, which would only be painted over.
//
// Shapes are found from the sheet's own alpha: for the pictures the program names when the sheet
// loads, there and then; for any other rectangle, the first time it is drawn. The table holds
// `max_shapes`; what does not fit in it is drawn whole, and said once.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <span>
#include <unordered_map>
#include <vector>

#include "ostrel/src/png.hpp"

namespace ostrel::renderer {

struct PictureShape {
    // The covered box in quad space, (0, 0) to (1, 1) being the whole rectangle as drawn: x0, y0,
    // x1, y1.
    std::array<float, 4> box{0.0f, 0.0f, 1.0f, 1.0f};
    // How far each corner of the box is cut, in level-0 texels along both axes, for the quad's
    // corners (0, 0), (1, 0), (1, 1), (0, 1).
    std::array<float, 4> cuts{};
    // A box in quad space where every texel the filter can read is fully opaque, so a sprite of
    // full alpha replaces what is under it there; empty (x0 >= x1) where there is none.
    std::array<float, 4> opaque{0.0f, 0.0f, 0.0f, 0.0f};
};

// Levels 0 to `fitted_levels - 1` have shapes of their own.
inline constexpr int fitted_levels = 5;

// How far, in sheet texels, the sample of a pixel can reach from the point the pixel maps to,
// when the level read is at most `level`: the clamp to the rectangle less half a texel of that
// level, then bilinear filtering one and a half of its texels around, each up to a quarter wider
// than 2^level sheet texels where a level has an odd size, and the sheet texel straddled. The
// vertex shader widens shapes by the same amount.
constexpr double filter_reach(int level)
{
    return 2.25 * double(1 << level) + 1.0;
}

// A rectangle's shape at each fitted level.
using ShapeLevels = std::array<PictureShape, fitted_levels>;

class PictureFits {
public:
    // Shape 0 is the whole quad: flat-colour records, rectangles reaching outside the sheet and
    // anything after the table is full use it.
    static constexpr std::uint16_t whole_quad = 0;
    static constexpr std::size_t max_shapes = 1024;

    // Keeps the alpha of `sheet`, whose rectangles the shapes are found in, and finds the shapes of
    // `pictures` (tex_coords as drawn) at once, in order. When the table is first full, one line
    // naming the picture left out goes to `report` (standard output by default).
    explicit PictureFits(const png::Image& sheet, std::span<const std::array<float, 4>> pictures = {});
    PictureFits(const png::Image& sheet, std::span<const std::array<float, 4>> pictures, std::ostream& report);

    // The shape for a sprite drawn from `tex_coords` (x, y, w, h in normalised sheet
    // coordinates, w or h negative for a mirrored picture). The last rectangle looked up is
    // answered at once, a few others seen a moment ago without hashing.
    [[gnu::always_inline]] std::uint16_t shape_of(const std::array<float, 4>& tex_coords)
    {
        if (std::memcmp(last_.tex_coords.data(), tex_coords.data(), sizeof tex_coords) == 0) return last_.shape;
        return look_up(tex_coords);
    }

    [[nodiscard]] const std::vector<ShapeLevels>& shapes() const { return shapes_; }
    // The share of the quad that shape `shape`'s opaque box takes at level 0 (coarser levels only
    // shrink it); 0 where it has none.
    [[nodiscard]] float opaque_share(std::uint16_t shape) const { return opaque_shares_[shape]; }

    // The shape of `tex_coords` read at `level`, worked out from the alpha without the table:
    // what `shape_of` stores for it.
    [[nodiscard]] PictureShape fit(const std::array<float, 4>& tex_coords, int level) const;

private:
    struct Recent {
        std::array<float, 4> tex_coords{};
        std::uint16_t shape = whole_quad;
    };
    struct Key {
        std::array<std::uint32_t, 4> bits;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            std::uint64_t h = 0x9e3779b97f4a7c15ull;
            for (const std::uint32_t b : k.bits) h = (h ^ b) * 0x100000001b3ull;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };

    [[gnu::noinline]] std::uint16_t look_up(const std::array<float, 4>& tex_coords);
    // The shape number of `tex_coords`, its shapes found now if they are new and the table has room.
    std::uint16_t known_or_fitted(const std::array<float, 4>& tex_coords);
    // Sheet texels [i0, i1) x [j0, j1).
    struct TexelBox {
        std::int64_t i0 = 0, j0 = 0, i1 = 0, j1 = 0;
    };
    // The largest box of texels inside the rectangle whose reach at level 0 is all fully opaque;
    // empty if there is none. A coarser level's box is this one less the extra reach.
    [[nodiscard]] TexelBox opaque_texels(const std::array<float, 4>& tex_coords) const;
    [[nodiscard]] PictureShape fit(const std::array<float, 4>& tex_coords, int level, const TexelBox& opaque) const;

    std::ostream* report_;
    bool reported_full_ = false;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::vector<std::uint8_t> alpha_;
    std::vector<ShapeLevels> shapes_{ShapeLevels{}};
    std::vector<float> opaque_shares_{0.0f};
    std::unordered_map<Key, std::uint16_t, KeyHash> known_;
    Recent last_{};
    std::array<Recent, 4> recent_{};
    std::size_t next_recent_ = 0;
};

}  // namespace ostrel::renderer
