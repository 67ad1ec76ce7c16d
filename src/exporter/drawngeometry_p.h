// SPDX-License-Identifier: MIT
// drawngeometry_p.h - the area a shape's pixels cover, as SVG geometry.
//
// The rasterizer fills whole pixels: pixel (x, y) is the square from (x, y)
// to (x + 1, y + 1), and a shape's fields are truncated to pixels before
// anything is filled. These functions give, per kind, the geometry that
// covers the same squares, for a shape drawn on a grid `scale` times as
// large as the one its fields are on (the raster outputs' rule: the shape
// is scaled from the origin and rasterized there). Each takes that scaled
// shape and answers in the fields' own units, so a document whose viewBox is
// the fields' grid, shown at `scale` pixels per unit, lands on the pixels.
//
//   - Rectangle: the squares from the truncated low corner to the truncated
//     high corner, both ends inclusive.
//   - Polygons (triangle, rotated rectangle, rotated ellipse's 20 points):
//     the outline runs through the centres of its truncated vertices, and
//     every pixel of its Bresenham edges is filled: an edge with one pixel
//     per column is one pixel tall, one with a pixel per row one pixel wide.
//     That is the outline through the centres grown by a diamond of radius
//     1/2 (the convex hull of the centres each moved half a pixel up, down,
//     left and right).
//   - Ellipse and circle: rows and half-widths are counted from the centre
//     pixel, so the centre is that pixel's centre; the half-width of each row
//     is the radius's truncation plus half a pixel, on average the radius.
//     A circle's radius is truncated first.
//   - Rotated ellipse as an ellipse: its outline points are not truncated
//     as a whole (their truncation averages out), and the filled outline
//     pixels add half a pixel to each radius.
//   - Strokes on a grid at most as large: one pixel per step along each
//     segment's major axis, through the centres of the truncated path
//     points. A pen one pixel thick across the major axis is max(|dx|,
//     |dy|) / length wide; one width serves the element, the path's pixel
//     count over its length, which keeps the stroke's area. The end pixels
//     are whole: square caps.
//   - Strokes on a larger grid are the rasterizer's bands (getStrokeBands)
//     about the untruncated path, each filled like a polygon, so each is
//     written as the polygon rule above gives it; their union is the stroke.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <primova/exporter/svgexporter.h>
#include <primova/shape/shapes.h>

namespace primova {
namespace exporter {
namespace detail {

using DrawnPoints = std::vector<std::pair<double, double>>;

// Is a stroke drawn on a grid scale times as large written as filled bands?
inline bool strokeDrawnAsBands(float scale)
{
    return scale > 1.0f;
}

// One element of the drawn geometry, in the fields' units, for the writer
// to spell.
struct DrawnElement {
    enum class Form : std::uint8_t {
        NOTHING,        // a rotated ellipse of neither form
        NUMBERS,        // tag and name="value" attributes (names, values)
        POINTS,         // tag and points="..." (outlines[0])
        BANDS,          // a filled path of closed outlines, not antialiased
        TURNED_ELLIPSE, // an ellipse at values 0, 1 with radii values 2, 3, turned by angle
    };
    Form form = Form::NOTHING;
    const char* tag = "";
    const char* const* names = nullptr;
    std::uint8_t count = 0;
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    float angle = 0.0f;
    std::vector<DrawnPoints> outlines;
    bool stroke = false;    // a pen, penWidth wide, along the values or points
    double penWidth = 1.0;
    bool tight = false;     // "/>" with no space before it, as the rotated kinds' polygons
};

// The element of a shape of one of the nine kinds drawn on a grid scale
// times as large; false for any other type.
bool drawnElement(const Shape& shape, RotatedEllipseSvgForm form, float scale, DrawnElement& element);

// The pieces, for tests: each takes the shape already scaled to that grid.
// outline: a polygon's vertices as the rasterizer takes them, before
// truncation; path: getStrokePath of the scaled shape.
DrawnPoints drawnPolygon(const std::vector<std::pair<float, float>>& outline, double scale);
// values: the centre and the radii (a circle's one), 0 when nothing is filled.
DrawnElement drawnEllipse(const Ellipse& scaled, double scale);
DrawnElement drawnCircle(const Circle& scaled, double scale);
// One point list and a pen width, or (on a larger grid) one outline per band.
DrawnElement drawnStroke(const std::vector<std::pair<float, float>>& path, float scale);

} // namespace detail
} // namespace exporter
} // namespace primova
