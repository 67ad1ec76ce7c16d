// SPDX-License-Identifier: MIT
// triangle.cpp - the Triangle class.
#include <primova/shape/triangle.h>

namespace primova {

Triangle::Triangle(float x1, float y1, float x2, float y2, float x3, float y3) : x1(x1), y1(y1), x2(x2), y2(y2), x3(x3), y3(y3) {}

std::shared_ptr<Shape> Triangle::clone() const
{
    // The copy constructor copies the fields and the three slots.
    return std::make_shared<Triangle>(*this);
}

ShapeTypes Triangle::getType() const
{
    return TRIANGLE;
}

} // namespace primova
