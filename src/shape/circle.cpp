// SPDX-License-Identifier: MIT
// circle.cpp - the Circle class.
#include <primova/shape/circle.h>

namespace primova {

Circle::Circle(float x, float y, float r) : x(x), y(y), r(r) {}

std::shared_ptr<Shape> Circle::clone() const
{
    // The copy constructor copies the fields and the three slots.
    return std::make_shared<Circle>(*this);
}

ShapeTypes Circle::getType() const
{
    return CIRCLE;
}

} // namespace primova
