// SPDX-License-Identifier: MIT
// shapevalues.h - plain shape values of every kind, for the search.
//
// The search works on shape values without slots: one value of each kind,
// visited by kind, with geometry copied field by field (a Polyline keeps its
// point capacity), so a candidate costs no allocation.
#pragma once

#include <primova/shape/shapes.h>
#include <primova/shape/shapetypes.h>

#include "fatal.h"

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

// Calls visit(T*) with a null pointer of the class of the kind.
template <typename Visit>
inline decltype(auto) withKind(ShapeTypes kind, Visit&& visit)
{
    switch (kind) {
    case RECTANGLE:
        return visit(static_cast<Rectangle*>(nullptr));
    case ROTATED_RECTANGLE:
        return visit(static_cast<RotatedRectangle*>(nullptr));
    case TRIANGLE:
        return visit(static_cast<Triangle*>(nullptr));
    case ELLIPSE:
        return visit(static_cast<Ellipse*>(nullptr));
    case ROTATED_ELLIPSE:
        return visit(static_cast<RotatedEllipse*>(nullptr));
    case CIRCLE:
        return visit(static_cast<Circle*>(nullptr));
    case LINE:
        return visit(static_cast<Line*>(nullptr));
    case QUADRATIC_BEZIER:
        return visit(static_cast<QuadraticBezier*>(nullptr));
    case POLYLINE:
        return visit(static_cast<Polyline*>(nullptr));
    }
    PRIMOVA_CHECK(0 && "Bad shape type");
    return visit(static_cast<Rectangle*>(nullptr));
}

// Copies the geometry only: the values of the search never have slots.
inline void copyGeometry(Rectangle& to, const Rectangle& from)
{
    to.x1 = from.x1, to.y1 = from.y1, to.x2 = from.x2, to.y2 = from.y2;
}
inline void copyGeometry(RotatedRectangle& to, const RotatedRectangle& from)
{
    to.x1 = from.x1, to.y1 = from.y1, to.x2 = from.x2, to.y2 = from.y2, to.angle = from.angle;
}
inline void copyGeometry(Triangle& to, const Triangle& from)
{
    to.x1 = from.x1, to.y1 = from.y1, to.x2 = from.x2, to.y2 = from.y2, to.x3 = from.x3, to.y3 = from.y3;
}
inline void copyGeometry(Ellipse& to, const Ellipse& from)
{
    to.x = from.x, to.y = from.y, to.rx = from.rx, to.ry = from.ry;
}
inline void copyGeometry(RotatedEllipse& to, const RotatedEllipse& from)
{
    to.x = from.x, to.y = from.y, to.rx = from.rx, to.ry = from.ry, to.angle = from.angle;
}
inline void copyGeometry(Circle& to, const Circle& from)
{
    to.x = from.x, to.y = from.y, to.r = from.r;
}
inline void copyGeometry(Line& to, const Line& from)
{
    to.x1 = from.x1, to.y1 = from.y1, to.x2 = from.x2, to.y2 = from.y2;
}
inline void copyGeometry(QuadraticBezier& to, const QuadraticBezier& from)
{
    to.cx = from.cx, to.cy = from.cy, to.x1 = from.x1, to.y1 = from.y1, to.x2 = from.x2, to.y2 = from.y2;
}
inline void copyGeometry(Polyline& to, const Polyline& from)
{
    to.points = from.points; // reuses the capacity
}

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
