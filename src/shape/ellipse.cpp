// SPDX-License-Identifier: MIT
// ellipse.cpp - the Ellipse class.
#include <primova/shape/ellipse.h>

namespace primova {

Ellipse::Ellipse(float x, float y, float rx, float ry) : x(x), y(y), rx(rx), ry(ry) {}

std::shared_ptr<Shape> Ellipse::clone() const
{
    // The copy constructor copies the fields and the three slots.
    return std::make_shared<Ellipse>(*this);
}

ShapeTypes Ellipse::getType() const
{
    return ELLIPSE;
}

} // namespace primova
