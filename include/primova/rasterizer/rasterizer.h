// SPDX-License-Identifier: MIT
// primova/rasterizer/rasterizer.h - from shapes to clipped scanline runs.
//
// Scan conversion: bresenham (the same pixels from either end),
// scanlinesForPolygon (one run per row from the leftmost to the rightmost
// outline pixel), getCornerPoints and getPointsOnRotatedEllipse, all in single
// precision in a fixed order so that truncated pixels come out bit for bit.
// getStrokePath gives the path a stroked kind is drawn along, the points
// that the rasterizer truncates and joins.
//
// rasterize(shape, xMin, yMin, xMax, yMax) gives the runs a shape covers,
// clipped to columns xMin..xMax-1 and rows yMin..yMax-1.
//
// Queries on run lists: scanlinesOverlap, scanlinesContain (run by run), and
// their shape forms, plus shapeToPixels.
//
// The forms that take a Shape& dispatch on its getType(): a type that is none
// of the nine kinds is fatal.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <primova/base/scanline.h>
#include <primova/export.h>
#include <primova/shape/shapes.h>

namespace primova {

PRIMOVA_API std::vector<std::pair<std::int32_t, std::int32_t>> bresenham(std::int32_t x1, std::int32_t y1,
                                                                         std::int32_t x2, std::int32_t y2);
PRIMOVA_API std::vector<Scanline> scanlinesForPolygon(const std::vector<std::pair<float, float>>& points);
PRIMOVA_API std::vector<std::pair<float, float>> getCornerPoints(const RotatedRectangle& rectangle);
PRIMOVA_API std::vector<std::pair<float, float>> getPointsOnRotatedEllipse(const RotatedEllipse& ellipse,
                                                                           std::uint64_t count);
// A line's two ends, the 21 samples of a quadratic bezier (t = i / 20 from
// start to end, in the rasterizer's floats), a polyline's points; empty for
// a filled kind. A type that is none of the nine kinds is fatal.
PRIMOVA_API std::vector<std::pair<float, float>> getStrokePath(const Shape& shape);
// A stroke of the given width along a path, as raster outputs draw strokes
// on a grid larger than the shapes' own: one quadrilateral per point, from it
// to the next point, width - 1 wide (scanlinesForPolygon fills the outline
// pixels too, which adds about a pixel), and a square dot of that side for
// a point that does not move (the last one always). Their runs overlap where
// the quadrilaterals meet.
PRIMOVA_API std::vector<std::vector<std::pair<float, float>>> getStrokeBands(
    const std::vector<std::pair<float, float>>& path, float width);

PRIMOVA_API std::vector<Scanline> rasterize(const Rectangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API std::vector<Scanline> rasterize(const RotatedRectangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API std::vector<Scanline> rasterize(const Triangle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API std::vector<Scanline> rasterize(const Ellipse& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API std::vector<Scanline> rasterize(const RotatedEllipse& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API std::vector<Scanline> rasterize(const Circle& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API std::vector<Scanline> rasterize(const Line& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API std::vector<Scanline> rasterize(const QuadraticBezier& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API std::vector<Scanline> rasterize(const Polyline& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API std::vector<Scanline> rasterize(const Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);

PRIMOVA_API bool scanlinesOverlap(const std::vector<Scanline>& first, const std::vector<Scanline>& second);
// Does `first` contain every run of `second` (each within one run of `first`)?
PRIMOVA_API bool scanlinesContain(const std::vector<Scanline>& first, const std::vector<Scanline>& second);
PRIMOVA_API bool shapesOverlap(const Shape& first, const Shape& second, std::int32_t xMin, std::int32_t yMin,
                               std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API bool shapeContains(const Shape& container, const Shape& contained, std::int32_t xMin,
                               std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);
PRIMOVA_API std::vector<std::pair<std::int32_t, std::int32_t>> shapeToPixels(const Shape& shape, std::int32_t xMin,
                                                                             std::int32_t yMin, std::int32_t xMax,
                                                                             std::int32_t yMax);

} // namespace primova
