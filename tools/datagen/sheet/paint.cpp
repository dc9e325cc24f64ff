/*
 * Reads and softens single-channel masks. Both functions treat everything outside the grid as
 * zero, so shapes fade out at the border instead of smearing along it.
 */
#include "tools/datagen/sheet/paint.hpp"

namespace datagen::sheet {

float Mask::sample(float x, float y) const
{
    x -= 0.5f;
    y -= 0.5f;
    // floor, not a cast, keeps positions left of the first centre right: x = 0.25 becomes -0.25,
    // so ix = -1, tx = 0.75, and the result is three quarters of column 0.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    auto get = [&](int px, int py) { return px < 0 || py < 0 || px >= w || py >= h ? 0.0f : at(px, py); };
    const float top = get(ix, iy) + (get(ix + 1, iy) - get(ix, iy)) * tx;
    const float bottom = get(ix, iy + 1) + (get(ix + 1, iy + 1) - get(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

Mask blur(const Mask& m, float sigma)
{
    // Cuts the kernel at three sigma: sigma 2 gives radius 6 and 13 taps. sigma must be above
    // zero, as the weights divide by its square.
    const int radius = static_cast<int>(std::ceil(sigma * 3.0f));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    float norm = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float k = std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
        kernel[static_cast<std::size_t>(i + radius)] = k;
        norm += k;
    }
    for (float& k : kernel) k /= norm;

    Mask tmp(m.w, m.h), out(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float s = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int xx = x + i;
                if (xx >= 0 && xx < m.w) s += m.at(xx, y) * kernel[static_cast<std::size_t>(i + radius)];
            }
            tmp.at(x, y) = s;
        }
    // The vertical pass reads the finished horizontal one from tmp; working in place would mix in
    // values already blurred.
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float s = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int yy = y + i;
                if (yy >= 0 && yy < m.h) s += tmp.at(x, yy) * kernel[static_cast<std::size_t>(i + radius)];
            }
            out.at(x, y) = s;
        }
    return out;
}

}  // namespace datagen::sheet
