// SPDX-License-Identifier: MIT
// line.cpp - the Line class.
#include <primova/shape/line.h>

namespace primova {

Line::Line(float x1, float y1, float x2, float y2) : x1(x1), y1(y1), x2(x2), y2(y2) {}

std::shared_ptr<Shape> Line::clone() const
{
    // The copy constructor copies the fields and the three slots.
    return std::make_shared<Line>(*this);
}

ShapeTypes Line::getType() const
{
    return LINE;
}

} // namespace primova
