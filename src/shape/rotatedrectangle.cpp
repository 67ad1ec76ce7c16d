// SPDX-License-Identifier: MIT
// rotatedrectangle.cpp - the RotatedRectangle class.
#include <primova/shape/rotatedrectangle.h>

namespace primova {

RotatedRectangle::RotatedRectangle(float x1, float y1, float x2, float y2, float angle) : x1(x1), y1(y1), x2(x2), y2(y2), angle(angle) {}

std::shared_ptr<Shape> RotatedRectangle::clone() const
{
    // The copy constructor copies the fields and the three slots.
    return std::make_shared<RotatedRectangle>(*this);
}

ShapeTypes RotatedRectangle::getType() const
{
    return ROTATED_RECTANGLE;
}

} // namespace primova
