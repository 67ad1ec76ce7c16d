// SPDX-License-Identifier: MIT
// shapevalues_p.h - plain shape values of every kind, for the search.
//
// The search works on shape values without slots: one value of each kind,
// visited by kind, with geometry copied field by field (kindtable_p.h; a
// Polyline keeps its point capacity), so a candidate costs no allocation.
#pragma once

#include <primova/shape/shapes.h>
#include <primova/shape/shapetypes.h>

#include "shape/kindtable_p.h"

namespace primova {
namespace core {
namespace detail {

// One value of every kind; a candidate uses the one of its kind.
struct ShapeValues {
    Rectangle rectangle;
    RotatedRectangle rotatedRectangle;
    Triangle triangle;
    Ellipse ellipse;
    RotatedEllipse rotatedEllipse;
    Circle circle;
    Line line;
    QuadraticBezier quadraticBezier;
    Polyline polyline;

    Rectangle& get(Rectangle*) { return rectangle; }
    RotatedRectangle& get(RotatedRectangle*) { return rotatedRectangle; }
    Triangle& get(Triangle*) { return triangle; }
    Ellipse& get(Ellipse*) { return ellipse; }
    RotatedEllipse& get(RotatedEllipse*) { return rotatedEllipse; }
    Circle& get(Circle*) { return circle; }
    Line& get(Line*) { return line; }
    QuadraticBezier& get(QuadraticBezier*) { return quadraticBezier; }
    Polyline& get(Polyline*) { return polyline; }
};

using primova::detail::copyGeometry;
using primova::detail::withKind;

// A fresh shape of the factory: all geometry 0, no points.
template <typename T>
inline void makeFresh(T& shape)
{
    copyGeometry(shape, T());
}
inline void makeFresh(Polyline& shape)
{
    shape.points.clear(); // keeps the capacity
}

} // namespace detail
} // namespace core
} // namespace primova
