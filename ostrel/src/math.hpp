#pragma once
// The 2D affine matrix that places sprites, shared by the scenes and entities that build it and the
// renderer that reads it: 3 x 3 floats, column-major, acting on column vectors (x, y, 1). Each
// helper multiplies on the right, so the step added last is applied first to the sprite's own
// coordinates.

#include <glm/glm.hpp>
#include <glm/gtx/matrix_transform_2d.hpp>

namespace ostrel::math {

using Mat3 = glm::mat3;
using Vec2 = glm::vec2;

using glm::rotate;     // rotate(m, radians) = m * R
using glm::scale;      // scale(m, v)        = m * diag(v.x, v.y, 1)
using glm::translate;  // translate(m, v)    = m * T(v)

}  // namespace ostrel::math
