// SPDX-License-Identifier: MIT
// ellipse.cpp - the Ellipse class.
#include <primova/shape/ellipse.h>

namespace primova {

Ellipse::Ellipse(float x, float y, float rx, float ry) : x(x), y(y), rx(rx), ry(ry) {}

std::shared_ptr<Shape> Ellipse::clone() const
{
    auto copy = std::make_shared<Ellipse>(x, y, rx, ry);
    copy->setup = setup;
    copy->mutate = mutate;
    copy->rasterize = rasterize;
    return copy;
}

ShapeTypes Ellipse::getType() const
{
    return ELLIPSE;
}

} // namespace primova
