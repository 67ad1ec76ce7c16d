// SPDX-License-Identifier: MIT
// polyline.cpp - the Polyline class.
#include <primova/shape/polyline.h>

namespace primova {

Polyline::Polyline(const std::vector<std::pair<float, float>>& points) : points(points) {}

std::shared_ptr<Shape> Polyline::clone() const
{
    // The copy constructor copies the fields and the three slots.
    return std::make_shared<Polyline>(*this);
}

ShapeTypes Polyline::getType() const
{
    return POLYLINE;
}

} // namespace primova
