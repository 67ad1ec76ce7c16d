// SPDX-License-Identifier: MIT
// quadraticbezier.cpp - the QuadraticBezier class.
#include <primova/shape/quadraticbezier.h>

namespace primova {

QuadraticBezier::QuadraticBezier(float cx, float cy, float x1, float y1, float x2, float y2) : cx(cx), cy(cy), x1(x1), y1(y1), x2(x2), y2(y2) {}

std::shared_ptr<Shape> QuadraticBezier::clone() const
{
    // The copy constructor copies the fields and the three slots.
    return std::make_shared<QuadraticBezier>(*this);
}

ShapeTypes QuadraticBezier::getType() const
{
    return QUADRATIC_BEZIER;
}

} // namespace primova
