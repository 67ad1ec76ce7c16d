// SPDX-License-Identifier: MIT
// rectangle.cpp - the Rectangle class.
#include <primova/shape/rectangle.h>

namespace primova {

Rectangle::Rectangle(float x1, float y1, float x2, float y2) : x1(x1), y1(y1), x2(x2), y2(y2) {}

std::shared_ptr<Shape> Rectangle::clone() const
{
    // The copy constructor copies the fields and the three slots.
    return std::make_shared<Rectangle>(*this);
}

ShapeTypes Rectangle::getType() const
{
    return RECTANGLE;
}

} // namespace primova
