// SPDX-License-Identifier: MIT
// primova/exporter/shapeserializer.h - a shape as a flat array of floats.
//
// Layouts: Rectangle x1 y1 x2 y2 (lower corner first), RotatedRectangle the
// same plus angle, Triangle x1 y1 x2 y2 x3 y3, Ellipse x y rx ry,
// RotatedEllipse x y rx ry angle, Circle x y r, Line x1 y1 x2 y2,
// QuadraticBezier start, control, end, Polyline x0 y0 x1 y1 ...
// getRawShapeData(const Shape&) dispatches on getType(): a type that is none
// of the nine kinds is fatal.
#pragma once

#include <vector>

#include <primova/export.h>
#include <primova/shape/shapes.h>

namespace primova {

PRIMOVA_API std::vector<float> getRawShapeData(const Rectangle& shape);
PRIMOVA_API std::vector<float> getRawShapeData(const RotatedRectangle& shape);
PRIMOVA_API std::vector<float> getRawShapeData(const Triangle& shape);
PRIMOVA_API std::vector<float> getRawShapeData(const Ellipse& shape);
PRIMOVA_API std::vector<float> getRawShapeData(const RotatedEllipse& shape);
PRIMOVA_API std::vector<float> getRawShapeData(const Circle& shape);
PRIMOVA_API std::vector<float> getRawShapeData(const Line& shape);
PRIMOVA_API std::vector<float> getRawShapeData(const QuadraticBezier& shape);
PRIMOVA_API std::vector<float> getRawShapeData(const Polyline& shape);
PRIMOVA_API std::vector<float> getRawShapeData(const Shape& shape);

} // namespace primova
