// SPDX-License-Identifier: MIT
// primova/shape/shapefactory.h - making shapes and the default shape creator.
//
// create(kind) makes a bare shape (geometry 0, empty slots) of exactly one
// kind. randomShape() and randomShapeOf(kinds) pick a kind with exactly one
// randomRange draw. createDefaultShapeCreator(kinds, bounds) returns a
// ShapeCreator whose shapes carry setup/mutate/rasterize slots bound to the
// bounds by value; it is safe to call from many threads at once.
#pragma once

#include <cstdint>
#include <memory>

#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

PRIMOVA_API std::shared_ptr<Shape> create(ShapeTypes type);
PRIMOVA_API std::shared_ptr<Shape> randomShape();
PRIMOVA_API std::shared_ptr<Shape> randomShapeOf(ShapeTypes types);
PRIMOVA_API ShapeCreator createDefaultShapeCreator(ShapeTypes types, std::int32_t xMin, std::int32_t yMin,
                                                   std::int32_t xMax, std::int32_t yMax);

} // namespace primova
