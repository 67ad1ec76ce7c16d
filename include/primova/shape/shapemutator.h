// SPDX-License-Identifier: MIT
// primova/shape/shapemutator.h - random placement and mutation, and transforms.
//
// setup() gives a shape a random geometry within the bounds xMin, yMin,
// xMax, yMax (most coordinates in xMin..xMax-1, yMin..yMax-1); mutate()
// changes one part of it. Every draw goes through commonutil::randomRange on
// the calling thread's generator, in a fixed order: the number of draws per
// kind is part of the reproducibility contract (setup: 3 for a Circle up to
// 10 for a Polyline; mutate: 1 selector + 1 or 2, always 3 for a Polyline).
//
// translate(), scale() and rotate() change the geometry in place in single
// precision and draw nothing. rotate() takes radians for Line and Triangle and
// degrees for the rotated kinds, and is a no-op for the other kinds.
// scale() of a QuadraticBezier moves its three points toward or away from
// their centroid by the factor, like a Triangle. scale() of a Polyline scales
// consecutive pairs about their midpoints; a lone last point (odd count) is
// kept where it is.
//
// The Shape& forms dispatch on getType(): a type that is none of the nine
// kinds is fatal, except in rotate(), which leaves such a shape as it is.
#pragma once

#include <cstdint>

#include <primova/export.h>
#include <primova/shape/shapes.h>

namespace primova {

PRIMOVA_API void setup(Rectangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void setup(RotatedRectangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void setup(Triangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void setup(Ellipse& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void setup(RotatedEllipse& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void setup(Circle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void setup(Line& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void setup(QuadraticBezier& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void setup(Polyline& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void setup(Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);

PRIMOVA_API void mutate(Rectangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void mutate(RotatedRectangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void mutate(Triangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void mutate(Ellipse& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void mutate(RotatedEllipse& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void mutate(Circle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void mutate(Line& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void mutate(QuadraticBezier& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void mutate(Polyline& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API void mutate(Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);

PRIMOVA_API void translate(Rectangle& shape, float dx, float dy);
PRIMOVA_API void translate(RotatedRectangle& shape, float dx, float dy);
PRIMOVA_API void translate(Triangle& shape, float dx, float dy);
PRIMOVA_API void translate(Ellipse& shape, float dx, float dy);
PRIMOVA_API void translate(RotatedEllipse& shape, float dx, float dy);
PRIMOVA_API void translate(Circle& shape, float dx, float dy);
PRIMOVA_API void translate(Line& shape, float dx, float dy);
PRIMOVA_API void translate(QuadraticBezier& shape, float dx, float dy);
PRIMOVA_API void translate(Polyline& shape, float dx, float dy);
PRIMOVA_API void translate(Shape& shape, float dx, float dy);

PRIMOVA_API void scale(Rectangle& shape, float factor);
PRIMOVA_API void scale(RotatedRectangle& shape, float factor);
PRIMOVA_API void scale(Triangle& shape, float factor);
PRIMOVA_API void scale(Ellipse& shape, float factor);
PRIMOVA_API void scale(RotatedEllipse& shape, float factor);
PRIMOVA_API void scale(Circle& shape, float factor);
PRIMOVA_API void scale(Line& shape, float factor);
PRIMOVA_API void scale(QuadraticBezier& shape, float factor);
PRIMOVA_API void scale(Polyline& shape, float factor);
PRIMOVA_API void scale(Shape& shape, float factor);

// Radians.
PRIMOVA_API void rotate(Line& shape, float angle);
PRIMOVA_API void rotate(Triangle& shape, float angle);
// Degrees; the result wraps into [0, 360).
PRIMOVA_API void rotate(RotatedRectangle& shape, float angle);
PRIMOVA_API void rotate(RotatedEllipse& shape, float angle);
// Forwards the angle unchanged; a no-op for kinds without rotation.
PRIMOVA_API void rotate(Shape& shape, float angle);

} // namespace primova
