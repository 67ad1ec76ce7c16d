// SPDX-License-Identifier: MIT
// rasterizeinto_p.h - rasterizing into a caller's run buffer.
//
// rasterizeInto(shape, bounds, runs) replaces the contents of runs with
// exactly what rasterize(shape, xMin, yMin, xMax, yMax) returns, so a search
// can reuse one run buffer and one set of scratch buffers for every
// candidate. It returns true when no pixel is listed twice (always for the
// kinds with one run per row; for lines and paths, unless a column was
// clamped onto the border).
#pragma once

#include <vector>

#include <primova/base/scanline.h>
#include <primova/shape/shapes.h>

#include "rasterizer/scanconvert_p.h"

namespace primova {
namespace detail {

bool rasterizeInto(const Rectangle& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch);
bool rasterizeInto(const RotatedRectangle& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch);
bool rasterizeInto(const Triangle& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch);
bool rasterizeInto(const Ellipse& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch);
bool rasterizeInto(const RotatedEllipse& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch);
bool rasterizeInto(const Circle& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch);
bool rasterizeInto(const Line& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch);
bool rasterizeInto(const QuadraticBezier& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch);
bool rasterizeInto(const Polyline& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch);

} // namespace detail
} // namespace primova
