// SPDX-License-Identifier: MIT
// shapeserializer.cpp - the raw shape data of each kind.
#include <primova/exporter/shapeserializer.h>

#include <cmath>

#include "fatal_p.h"
#include "shape/kindtable_p.h"

namespace primova {

// Rectangles are written lower corner first; fmin/fmax let a NaN lose to
// the other coordinate.
std::vector<float> getRawShapeData(const Rectangle& shape)
{
    return {std::fmin(shape.x1, shape.x2), std::fmin(shape.y1, shape.y2), std::fmax(shape.x1, shape.x2),
            std::fmax(shape.y1, shape.y2)};
}

std::vector<float> getRawShapeData(const RotatedRectangle& shape)
{
    return {std::fmin(shape.x1, shape.x2), std::fmin(shape.y1, shape.y2), std::fmax(shape.x1, shape.x2),
            std::fmax(shape.y1, shape.y2), shape.angle};
}

std::vector<float> getRawShapeData(const Triangle& shape)
{
    return {shape.x1, shape.y1, shape.x2, shape.y2, shape.x3, shape.y3};
}

std::vector<float> getRawShapeData(const Ellipse& shape)
{
    return {shape.x, shape.y, shape.rx, shape.ry};
}

std::vector<float> getRawShapeData(const RotatedEllipse& shape)
{
    return {shape.x, shape.y, shape.rx, shape.ry, shape.angle};
}

std::vector<float> getRawShapeData(const Circle& shape)
{
    return {shape.x, shape.y, shape.r};
}

std::vector<float> getRawShapeData(const Line& shape)
{
    return {shape.x1, shape.y1, shape.x2, shape.y2};
}

// Start, control, end: the order in which the curve is drawn, not the order
// of the fields.
std::vector<float> getRawShapeData(const QuadraticBezier& shape)
{
    return {shape.x1, shape.y1, shape.cx, shape.cy, shape.x2, shape.y2};
}

std::vector<float> getRawShapeData(const Polyline& shape)
{
    std::vector<float> data;
    data.reserve(shape.points.size() * 2);
    for (const auto& point : shape.points) {
        data.push_back(point.first);
        data.push_back(point.second);
    }
    return data;
}

std::vector<float> getRawShapeData(const Shape& shape)
{
    std::vector<float> data;
    if (!detail::visitShape(shape, [&](const auto& s) { data = getRawShapeData(s); }))
        PRIMOVA_CHECK(0 && "Bad shape type");
    return data;
}

} // namespace primova
