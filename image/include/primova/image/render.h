// SPDX-License-Identifier: MIT
// primova/image/render.h - drawing the found shapes again at another size.
//
// The search works on a small copy of the photo; raster outputs are drawn by
// rasterizing each shape anew at the output size with the library's own
// rasterizer, so edges stay sharp however large the output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <primova/model/model.h>
#include <primova/rasterizer/scanline.h>
#include <primova/shape/shape.h>

#include <primova/image/image.h>

namespace primova::image {

// A copy of the shape's geometry with every coordinate and length multiplied
// by factor (angles stay), which maps it from the working grid to a grid
// factor times as large.
std::shared_ptr<primova::Shape> scaledShape(const primova::Shape& shape, float factor);

// Columns xMin to xMax - 1 and rows yMin to yMax - 1.
struct ClipRect {
    std::int32_t xMin, yMin, xMax, yMax;
};

// The runs of the shape drawn factor times as large, clipped to clip.
// Lines, curves and polylines are one pixel wide on the working grid, so
// they become strokes about factor pixels wide, as in the SVG.
std::vector<primova::Scanline> rasterizeScaled(const primova::Shape& shape, float factor, ClipRect clip);

// Draws every result, scaled by factor and clipped to clip, over the canvas
// in list order. Opaque canvas pixels get the library's blend, as in the
// search; translucent ones are composited source-over (straight alpha kept,
// premultiplied inside, integers rounded to nearest), as an SVG renderer
// does, so that the raster outputs look like the SVG for any background.
void drawResults(const std::vector<primova::ShapeResult>& results, float factor, ClipRect clip, RgbaImage& canvas);

// Draws results found on a workWidth x workHeight grid over the whole
// canvas, whatever its size: one factor from the longer sides (circles stay
// round; the shorter sides differ from it by under a pixel), and the
// placement bounds (working grid) mapped onto the canvas, so that shapes
// vanish outside them as in the search.
void drawResultsOnCanvas(const std::vector<primova::ShapeResult>& results, std::uint32_t workWidth,
                         std::uint32_t workHeight, ClipRect bounds, RgbaImage& canvas);

} // namespace primova::image
