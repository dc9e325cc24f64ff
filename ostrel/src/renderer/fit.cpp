#include "ostrel/src/renderer/fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <vector>

namespace ostrel::renderer {

PictureFits::PictureFits(const png::Image& sheet, std::span<const std::array<float, 4>> pictures)
    : PictureFits(sheet, pictures, std::cout)
{
}

PictureFits::PictureFits(const png::Image& sheet, std::span<const std::array<float, 4>> pictures,
                         std::ostream& report)
    : report_(&report), width_(sheet.width), height_(sheet.height), alpha_(std::size_t{sheet.width} * sheet.height)
{
    for (std::size_t i = 0; i < alpha_.size(); ++i) alpha_[i] = sheet.rgba[i * 4 + 3];
    for (const auto& picture : pictures) known_or_fitted(picture);
}

namespace {

// How far round a texel the filter may read at `level`, in whole texels, with one more for the
// last bits in which the marking box and the sprite's own triangles may place a pixel apart.
std::int64_t opaque_reach(int level)
{
    return static_cast<std::int64_t>(std::ceil(filter_reach(level))) + 1;
}

}  // namespace

PictureShape PictureFits::fit(const std::array<float, 4>& tex_coords, int level) const
{
    return fit(tex_coords, level, opaque_texels(tex_coords));
}

PictureShape PictureFits::fit(const std::array<float, 4>& tex_coords, int level, const TexelBox& opaque) const
{
    const auto [x, y, w, h] = tex_coords;
    const float left = std::min(x, x + w);
    const float right = std::max(x, x + w);
    const float top = std::min(y, y + h);
    const float bottom = std::max(y, y + h);
    // Outside the sheet sampling clamps to its edge texels, which may be anything.
    const bool inside = left >= 0.0f && top >= 0.0f && right <= 1.0f && bottom <= 1.0f;
    if (!inside || !(w != 0.0f) || !(h != 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return PictureShape{};

    // Every texel a sample from inside the rectangle can read at this level, partly covered
    // ones included; past the sheet's edges sampling clamps to the edge texels, which are in.
    const double reach = std::ceil(filter_reach(level));
    const auto first = [&](float v, std::uint32_t size) {
        return std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(double(v) * size - reach)), 0);
    };
    const auto last = [&](float v, std::uint32_t size) {
        return std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(double(v) * size + reach)), size) - 1;
    };
    const std::int64_t i0 = first(left, width_), i1 = last(right, width_);
    const std::int64_t j0 = first(top, height_), j1 = last(bottom, height_);

    constexpr std::int64_t far = std::numeric_limits<std::int64_t>::max() / 4;
    std::int64_t bx0 = far, by0 = far, bx1 = -far, by1 = -far;
    // Per corner, the least and greatest of i + j and i - j over the covered texels.
    std::int64_t min_sum = far, max_sum = -far, min_diff = far, max_diff = -far;
    for (std::int64_t j = j0; j <= j1; ++j) {
        const std::uint8_t* row = alpha_.data() + static_cast<std::size_t>(j) * width_;
        for (std::int64_t i = i0; i <= i1; ++i) {
            if (row[i] == 0) continue;
            bx0 = std::min(bx0, i), bx1 = std::max(bx1, i);
            by0 = std::min(by0, j), by1 = std::max(by1, j);
            min_sum = std::min(min_sum, i + j), max_sum = std::max(max_sum, i + j);
            min_diff = std::min(min_diff, i - j), max_diff = std::max(max_diff, i - j);
        }
    }
    PictureShape shape;
    if (bx0 == far) {
        // Nothing drawn: a point in the middle, which the filter's reach still widens.
        shape.box = {0.5f, 0.5f, 0.5f, 0.5f};
        return shape;
    }

    // Corner cuts in texels, for the texel-space corners low-low, high-low, high-high, low-high:
    // how far the covered texels stay from each corner along the diagonal.
    const double box_w = double(bx1 + 1 - bx0);
    const double box_h = double(by1 + 1 - by0);
    const double most = 0.5 * std::min(box_w, box_h);
    const std::array<double, 4> texel_cuts{
        std::min(most, double(min_sum - (bx0 + by0))),
        std::min(most, double((bx1 - by0) - max_diff)),
        std::min(most, double((bx1 + by1) - max_sum)),
        std::min(most, double(min_diff - (bx0 - by1))),
    };

    // Quad space runs along the rectangle as drawn, so a negative width or height mirrors it.
    const auto to_quad = [](double texel, std::uint32_t size, float origin, float extent) {
        return static_cast<float>((texel / size - double(origin)) / double(extent));
    };
    const float qx0 = to_quad(double(bx0), width_, x, w), qx1 = to_quad(double(bx1 + 1), width_, x, w);
    const float qy0 = to_quad(double(by0), height_, y, h), qy1 = to_quad(double(by1 + 1), height_, y, h);
    shape.box = {std::min(qx0, qx1), std::min(qy0, qy1), std::max(qx0, qx1), std::max(qy0, qy1)};
    const bool flip_x = w < 0.0f;
    const bool flip_y = h < 0.0f;
    // Quad corners (0, 0), (1, 0), (1, 1), (0, 1) as texel-space corners (0 low-low, 1 high-low,
    // 2 high-high, 3 low-high).
    const auto texel_corner = [&](bool high_x, bool high_y) {
        high_x = high_x != flip_x;
        high_y = high_y != flip_y;
        return high_y ? (high_x ? 2 : 3) : (high_x ? 1 : 0);
    };
    const std::array<int, 4> corners{texel_corner(false, false), texel_corner(true, false), texel_corner(true, true),
                                     texel_corner(false, true)};
    for (std::size_t k = 0; k < 4; ++k) {
        shape.cuts[k] = static_cast<float>(std::max(0.0, texel_cuts[static_cast<std::size_t>(corners[k])]));
    }
    // Each texel of the level-0 box reads only opaque texels within its reach there, so the box less
    // the further reach of this level does here.
    const std::int64_t inset = opaque_reach(level) - opaque_reach(0);
    const std::int64_t oi0 = opaque.i0 + inset, oi1 = opaque.i1 - inset;
    const std::int64_t oj0 = opaque.j0 + inset, oj1 = opaque.j1 - inset;
    if (oi0 < oi1 && oj0 < oj1) {
        const float ox0 = to_quad(double(oi0), width_, x, w), ox1 = to_quad(double(oi1), width_, x, w);
        const float oy0 = to_quad(double(oj0), height_, y, h), oy1 = to_quad(double(oj1), height_, y, h);
        shape.opaque = {std::min(ox0, ox1), std::min(oy0, oy1), std::max(ox0, ox1), std::max(oy0, oy1)};
    }
    return shape;
}

PictureFits::TexelBox PictureFits::opaque_texels(const std::array<float, 4>& tex_coords) const
{
    const auto [x, y, w, h] = tex_coords;
    const bool inside = std::min(x, x + w) >= 0.0f && std::min(y, y + h) >= 0.0f && std::max(x, x + w) <= 1.0f &&
                        std::max(y, y + h) <= 1.0f;
    if (!inside || !std::isfinite(w) || !std::isfinite(h)) return {};
    // Only texels wholly inside the rectangle.
    const auto i0 = static_cast<std::int64_t>(std::ceil(double(std::min(x, x + w)) * width_));
    const auto i1 = static_cast<std::int64_t>(std::floor(double(std::max(x, x + w)) * width_));
    const auto j0 = static_cast<std::int64_t>(std::ceil(double(std::min(y, y + h)) * height_));
    const auto j1 = static_cast<std::int64_t>(std::floor(double(std::max(y, y + h)) * height_));
    // A point in texel t is read from at most `reach` texels either side of t.
    const std::int64_t reach = opaque_reach(0);
    const std::int64_t cols = i1 - i0, rows = j1 - j0;
    if (cols <= 2 * reach || rows <= 2 * reach) return {};

    // Texels that are not fully opaque, counted over the rectangle and its reach (past the sheet's
    // edge counts as not opaque), as sums from the top left: then each texel's reach is one look.
    const std::int64_t wx = cols + 2 * reach, wy = rows + 2 * reach;
    std::vector<std::uint32_t> sums(static_cast<std::size_t>((wx + 1) * (wy + 1)), 0);
    const auto at = [&](std::int64_t i, std::int64_t j) -> std::uint32_t& {
        return sums[static_cast<std::size_t>(j * (wx + 1) + i)];
    };
    for (std::int64_t j = 0; j < wy; ++j) {
        const std::int64_t sy = j0 - reach + j;
        std::uint32_t row = 0;
        for (std::int64_t i = 0; i < wx; ++i) {
            const std::int64_t sx = i0 - reach + i;
            const bool on_sheet = sx >= 0 && sy >= 0 && sx < std::int64_t{width_} && sy < std::int64_t{height_};
            row += !on_sheet || alpha_[static_cast<std::size_t>(sy) * width_ + static_cast<std::size_t>(sx)] != 255;
            at(i + 1, j + 1) = at(i + 1, j) + row;
        }
    }
    // Per texel of the rectangle, how many texels straight above it (itself included) have a wholly
    // opaque reach; then the largest rectangle under those heights, row by row.
    std::vector<std::int64_t> height(static_cast<std::size_t>(cols), 0);
    std::vector<std::int64_t> stack;
    std::int64_t best = 0, best_i0 = 0, best_i1 = 0, best_j0 = 0, best_j1 = 0;
    for (std::int64_t j = 0; j < rows; ++j) {
        for (std::int64_t i = 0; i < cols; ++i) {
            // The reach of texel (i, j) spans window texels i .. i + 2 reach.
            const std::uint32_t open = at(i + 2 * reach + 1, j + 2 * reach + 1) - at(i, j + 2 * reach + 1) -
                                       at(i + 2 * reach + 1, j) + at(i, j);
            auto& hgt = height[static_cast<std::size_t>(i)];
            hgt = open == 0 ? hgt + 1 : 0;
        }
        stack.clear();
        for (std::int64_t i = 0; i <= cols; ++i) {
            const std::int64_t hgt = i < cols ? height[static_cast<std::size_t>(i)] : 0;
            while (!stack.empty() && height[static_cast<std::size_t>(stack.back())] >= hgt) {
                const std::int64_t top = height[static_cast<std::size_t>(stack.back())];
                stack.pop_back();
                const std::int64_t from = stack.empty() ? 0 : stack.back() + 1;
                if (top * (i - from) > best) {
                    best = top * (i - from);
                    best_i0 = from, best_i1 = i, best_j0 = j + 1 - top, best_j1 = j + 1;
                }
            }
            stack.push_back(i);
        }
    }
    if (best == 0) return {};
    return {i0 + best_i0, j0 + best_j0, i0 + best_i1, j0 + best_j1};
}

std::uint16_t PictureFits::look_up(const std::array<float, 4>& tex_coords)
{
    for (const Recent& r : recent_) {
        if (std::memcmp(r.tex_coords.data(), tex_coords.data(), sizeof tex_coords) == 0) {
            last_ = r;
            return r.shape;
        }
    }
    const std::uint16_t shape = known_or_fitted(tex_coords);
    recent_[next_recent_] = {tex_coords, shape};
    next_recent_ = (next_recent_ + 1) % recent_.size();
    last_ = {tex_coords, shape};
    return shape;
}

std::uint16_t PictureFits::known_or_fitted(const std::array<float, 4>& tex_coords)
{
    Key key{};
    static_assert(sizeof key.bits == sizeof tex_coords);
    std::memcpy(key.bits.data(), tex_coords.data(), sizeof tex_coords);
    if (const auto found = known_.find(key); found != known_.end()) return found->second;
    if (shapes_.size() >= max_shapes) {
        if (!reported_full_) {
            reported_full_ = true;
            *report_ << "The renderer's table of " << max_shapes << " picture shapes is full: the picture at ("
                     << tex_coords[0] << ", " << tex_coords[1] << ", " << tex_coords[2] << ", " << tex_coords[3]
                     << ") on the sheet and every later new one are drawn as whole squares" << std::endl;
        }
        return whole_quad;
    }
    const auto shape = static_cast<std::uint16_t>(shapes_.size());
    ShapeLevels levels;
    const TexelBox opaque = opaque_texels(tex_coords);
    for (int level = 0; level < fitted_levels; ++level) {
        levels[static_cast<std::size_t>(level)] = fit(tex_coords, level, opaque);
    }
    shapes_.push_back(levels);
    const auto& share = levels[0].opaque;
    opaque_shares_.push_back(std::max(0.0f, share[2] - share[0]) * std::max(0.0f, share[3] - share[1]));
    known_.emplace(key, shape);
    return shape;
}

}  // namespace ostrel::renderer
