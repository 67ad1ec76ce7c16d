// SPDX-License-Identifier: MIT
// polyline.cpp - the Polyline class.
#include <primova/shape/polyline.h>

namespace primova {

Polyline::Polyline(const std::vector<std::pair<float, float>>& points) : points(points) {}

std::shared_ptr<Shape> Polyline::clone() const
{
    auto copy = std::make_shared<Polyline>(points);
    copy->setup = setup;
    copy->mutate = mutate;
    copy->rasterize = rasterize;
    return copy;
}

ShapeTypes Polyline::getType() const
{
    return POLYLINE;
}

} // namespace primova
