// SPDX-License-Identifier: MIT
// rotatedellipse.cpp - the RotatedEllipse class.
#include <primova/shape/rotatedellipse.h>

namespace primova {

RotatedEllipse::RotatedEllipse(float x, float y, float rx, float ry, float angle) : x(x), y(y), rx(rx), ry(ry), angle(angle) {}

std::shared_ptr<Shape> RotatedEllipse::clone() const
{
    // The copy constructor copies the fields and the three slots.
    return std::make_shared<RotatedEllipse>(*this);
}

ShapeTypes RotatedEllipse::getType() const
{
    return ROTATED_ELLIPSE;
}

} // namespace primova
