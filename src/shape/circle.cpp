// SPDX-License-Identifier: MIT
// circle.cpp - the Circle class.
#include <primova/shape/circle.h>

namespace primova {

Circle::Circle(float x, float y, float r) : x(x), y(y), r(r) {}

std::shared_ptr<Shape> Circle::clone() const
{
    auto copy = std::make_shared<Circle>(x, y, r);
    copy->setup = setup;
    copy->mutate = mutate;
    copy->rasterize = rasterize;
    return copy;
}

ShapeTypes Circle::getType() const
{
    return CIRCLE;
}

} // namespace primova
