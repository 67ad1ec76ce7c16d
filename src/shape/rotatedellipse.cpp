// SPDX-License-Identifier: MIT
// rotatedellipse.cpp - the RotatedEllipse class.
#include <primova/shape/rotatedellipse.h>

namespace primova {

RotatedEllipse::RotatedEllipse(float x, float y, float rx, float ry, float angle) : x(x), y(y), rx(rx), ry(ry), angle(angle) {}

std::shared_ptr<Shape> RotatedEllipse::clone() const
{
    auto copy = std::make_shared<RotatedEllipse>(x, y, rx, ry, angle);
    copy->setup = setup;
    copy->mutate = mutate;
    copy->rasterize = rasterize;
    return copy;
}

ShapeTypes RotatedEllipse::getType() const
{
    return ROTATED_ELLIPSE;
}

} // namespace primova
