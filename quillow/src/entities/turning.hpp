#pragma once
// Angles that advance every tick for as long as the game runs. A float sum of small steps stops
// moving, or moves by the wrong amount, once it has grown large; a double kept within one turn
// stays exact to far below what anyone can see, for hours.

#include <cmath>
#include <numbers>

namespace quillow::entities {

// `angle` + `step`, folded into [0, 2π).
inline double advance_angle(double angle, double step)
{
    constexpr double turn = 2.0 * std::numbers::pi;
    const double next = angle + step;
    return next - turn * std::floor(next / turn);
}

}  // namespace quillow::entities
