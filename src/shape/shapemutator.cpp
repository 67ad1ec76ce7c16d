// SPDX-License-Identifier: MIT
// shapemutator.cpp - random placement and mutation of each shape kind.
//
// The draws, their bounds and their order are the reproducibility contract:
// the same seed must give the same shapes. Each draw therefore sits in its own
// statement (argument evaluation order is unspecified), every value is
// computed in 32-bit integers from the truncated current field, and is stored
// before the next draw is made.
#include <primova/shape/shapemutator.h>

#include <algorithm>
#include <cstdint>

#include <primova/commonutil.h>

#include "fatal_p.h"
#include "shape/kindtable_p.h"

namespace primova {
namespace {

using commonutil::randomRange;

// Upper limit first, then lower: an empty range gives lo.
std::int32_t clamp(std::int32_t value, std::int32_t lo, std::int32_t hi)
{
    return std::max(std::min(value, hi), lo);
}

std::int32_t t(float value)
{
    return static_cast<std::int32_t>(value);
}

float f(std::int32_t value)
{
    return static_cast<float>(value);
}

// field = clamp(t(field) + draw(-offset, offset), lo, hi)
void nudge(float& field, std::int32_t offset, std::int32_t lo, std::int32_t hi)
{
    const std::int32_t delta = randomRange(-offset, offset);
    field = f(clamp(t(field) + delta, lo, hi));
}

// Moves a point: x first (drawn and stored), then y.
void nudgePoint(float& x, float& y, std::int32_t offset, std::int32_t xLo, std::int32_t yLo, std::int32_t xHi,
                std::int32_t yHi)
{
    nudge(x, offset, xLo, xHi);
    nudge(y, offset, yLo, yHi);
}

} // namespace

void setup(Rectangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    shape.x1 = f(randomRange(xMin, xMax - 1));
    shape.y1 = f(randomRange(yMin, yMax - 1));
    const std::int32_t width = randomRange(1, 32);
    shape.x2 = f(clamp(t(shape.x1) + width, xMin, xMax - 1));
    const std::int32_t height = randomRange(1, 32);
    shape.y2 = f(clamp(t(shape.y1) + height, yMin, yMax - 1));
}

void setup(RotatedRectangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    shape.x1 = f(randomRange(xMin, xMax - 1));
    shape.y1 = f(randomRange(yMin, yMax - 1));
    // The second corner may reach xMax and yMax themselves.
    const std::int32_t width = randomRange(1, 32);
    shape.x2 = f(clamp(t(shape.x1) + width, xMin, xMax));
    const std::int32_t height = randomRange(1, 32);
    shape.y2 = f(clamp(t(shape.y1) + height, yMin, yMax));
    shape.angle = f(randomRange(0, 360));
}

void setup(Triangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    shape.x1 = f(randomRange(xMin, xMax - 1));
    shape.y1 = f(randomRange(yMin, yMax - 1));
    // The other two vertices are unclamped float offsets from the first.
    shape.x2 = f(randomRange(-32, 32)) + shape.x1;
    shape.y2 = f(randomRange(-32, 32)) + shape.y1;
    shape.x3 = f(randomRange(-32, 32)) + shape.x1;
    shape.y3 = f(randomRange(-32, 32)) + shape.y1;
}

void setup(Ellipse& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    shape.x = f(randomRange(xMin, xMax - 1));
    shape.y = f(randomRange(yMin, yMax - 1));
    shape.rx = f(randomRange(1, 32));
    shape.ry = f(randomRange(1, 32));
}

void setup(RotatedEllipse& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    shape.x = f(randomRange(xMin, xMax - 1));
    shape.y = f(randomRange(yMin, yMax - 1));
    shape.rx = f(randomRange(1, 32));
    shape.ry = f(randomRange(1, 32));
    shape.angle = f(randomRange(0, 360));
}

void setup(Circle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    shape.x = f(randomRange(xMin, xMax - 1));
    shape.y = f(randomRange(yMin, yMax - 1));
    shape.r = f(randomRange(1, 32));
}

void setup(Line& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    // The start point: y first, and its x may reach xMax.
    const std::int32_t sy = randomRange(yMin, yMax - 1);
    const std::int32_t sx = randomRange(xMin, xMax);
    std::int32_t delta = randomRange(-32, 32);
    shape.x1 = f(clamp(sx + delta, xMin, xMax - 1));
    delta = randomRange(-32, 32);
    shape.y1 = f(clamp(sy + delta, yMin, yMax - 1));
    delta = randomRange(-32, 32);
    shape.x2 = f(clamp(sx + delta, xMin, xMax - 1));
    delta = randomRange(-32, 32);
    shape.y2 = f(clamp(sy + delta, yMin, yMax - 1));
}

void setup(QuadraticBezier& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    // Start point, control point, end point.
    shape.x1 = f(randomRange(xMin, xMax - 1));
    shape.y1 = f(randomRange(yMin, yMax - 1));
    shape.cx = f(randomRange(xMin, xMax - 1));
    shape.cy = f(randomRange(yMin, yMax - 1));
    shape.x2 = f(randomRange(xMin, xMax - 1));
    shape.y2 = f(randomRange(yMin, yMax - 1));
}

void setup(Polyline& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    // A start point as for a Line, then four points around it, appended to
    // whatever points the shape already has.
    const std::int32_t sy = randomRange(yMin, yMax - 1);
    const std::int32_t sx = randomRange(xMin, xMax);
    shape.points.reserve(shape.points.size() + 4);
    for (int i = 0; i < 4; ++i) {
        std::int32_t delta = randomRange(-32, 32);
        const std::int32_t px = clamp(sx + delta, xMin, xMax - 1);
        delta = randomRange(-32, 32);
        const std::int32_t py = clamp(sy + delta, yMin, yMax - 1);
        shape.points.emplace_back(f(px), f(py));
    }
}

void setup(Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    if (!detail::visitShape(shape, [&](auto& s) { setup(s, xMin, yMin, xMax, yMax); }))
        PRIMOVA_CHECK(0 && "Bad shape type");
}

void mutate(Rectangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    if (randomRange(0, 1) == 0)
        nudgePoint(shape.x1, shape.y1, 16, xMin, yMin, xMax - 1, yMax - 1);
    else
        nudgePoint(shape.x2, shape.y2, 16, xMin, yMin, xMax - 1, yMax - 1);
}

void mutate(RotatedRectangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    // Corners are held to xMax and yMax themselves, as in setup.
    switch (randomRange(0, 2)) {
    case 0:
        nudgePoint(shape.x1, shape.y1, 16, xMin, yMin, xMax, yMax);
        break;
    case 1:
        nudgePoint(shape.x2, shape.y2, 16, xMin, yMin, xMax, yMax);
        break;
    default:
        nudge(shape.angle, 4, 0, 360);
        break;
    }
}

void mutate(Triangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    switch (randomRange(0, 2)) {
    case 0:
        nudgePoint(shape.x1, shape.y1, 32, xMin, yMin, xMax, yMax);
        break;
    case 1:
        nudgePoint(shape.x2, shape.y2, 32, xMin, yMin, xMax, yMax);
        break;
    default:
        nudgePoint(shape.x3, shape.y3, 32, xMin, yMin, xMax, yMax);
        break;
    }
}

void mutate(Ellipse& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    switch (randomRange(0, 2)) {
    case 0:
        nudgePoint(shape.x, shape.y, 16, xMin, yMin, xMax - 1, yMax - 1);
        break;
    case 1:
        nudge(shape.rx, 16, 1, xMax - 1);
        break;
    default:
        nudge(shape.ry, 16, 1, yMax - 1);
        break;
    }
}

void mutate(RotatedEllipse& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    switch (randomRange(0, 3)) {
    case 0:
        nudgePoint(shape.x, shape.y, 16, xMin, yMin, xMax - 1, yMax - 1);
        break;
    case 1:
        nudge(shape.rx, 16, 1, xMax - 1);
        break;
    case 2:
        nudge(shape.ry, 16, 1, yMax - 1);
        break;
    default:
        nudge(shape.angle, 16, 0, 360);
        break;
    }
}

void mutate(Circle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    if (randomRange(0, 1) == 0)
        nudgePoint(shape.x, shape.y, 16, xMin, yMin, xMax - 1, yMax - 1);
    else
        nudge(shape.r, 16, 1, xMax - 1);
}

void mutate(Line& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    if (randomRange(0, 1) == 0)
        nudgePoint(shape.x1, shape.y1, 16, xMin, yMin, xMax - 1, yMax - 1);
    else
        nudgePoint(shape.x2, shape.y2, 16, xMin, yMin, xMax - 1, yMax - 1);
}

void mutate(QuadraticBezier& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    // The end points keep one pixel away from xMin and yMin; the control point does not.
    switch (randomRange(0, 2)) {
    case 0:
        nudgePoint(shape.cx, shape.cy, 8, xMin, yMin, xMax - 1, yMax - 1);
        break;
    case 1:
        nudgePoint(shape.x1, shape.y1, 8, xMin + 1, yMin + 1, xMax - 1, yMax - 1);
        break;
    default:
        nudgePoint(shape.x2, shape.y2, 8, xMin + 1, yMin + 1, xMax - 1, yMax - 1);
        break;
    }
}

void mutate(Polyline& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    const std::int32_t count = static_cast<std::int32_t>(shape.points.size());
    auto& point = shape.points[static_cast<std::size_t>(randomRange(0, count - 1))];
    nudgePoint(point.first, point.second, 64, xMin, yMin, xMax - 1, yMax - 1);
}

void mutate(Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    if (!detail::visitShape(shape, [&](auto& s) { mutate(s, xMin, yMin, xMax, yMax); }))
        PRIMOVA_CHECK(0 && "Bad shape type");
}

} // namespace primova
