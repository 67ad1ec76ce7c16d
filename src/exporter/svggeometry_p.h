// SPDX-License-Identifier: MIT
// svggeometry_p.h - what one shape's SVG element says, before it is spelt.
//
// Each shape becomes one ElementGeometry, and one writer spells them all.
// storedGeometry writes the fields as held (exportSVG's documents, whose
// bytes stay as they were). drawnGeometry covers the pixels that the
// rasterizer fills.
//
// The rasterizer fills whole pixels: pixel (x, y) is the square from (x, y)
// to (x + 1, y + 1), and a shape's fields are truncated to pixels before
// anything is filled. drawnGeometry gives, per kind, the geometry that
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
//     pixel, so the centre is that pixel's centre, and a pixel is filled
//     when its centre lies inside the ellipse of the radii as they are (a
//     circle's truncated first, as the rasterizer does): the test that
//     crispEdges makes, so these two are written not antialiased.
//   - Rotated ellipse as an ellipse: its outline points are not truncated
//     as a whole (their truncation averages out); the radii are those of
//     the area filled: the 20-gon's (0.99178 of the ellipse's) grown by the
//     diamond's mean half-width, sqrt(2) / pi.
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
#include <initializer_list>
#include <utility>
#include <vector>

#include <primova/exporter/svgexporter.h>
#include <primova/shape/shapes.h>

namespace primova {
namespace exporter {
namespace detail {

// Points as the library holds them. The drawn ones are multiples of 1/2
// before they are divided by the scale: exact in single precision, which
// still carries more digits than the six a number is written with.
using DrawnPoints = std::vector<std::pair<float, float>>;

// Is a stroke drawn on a grid scale times as large written as filled bands?
inline bool strokeDrawnAsBands(float scale)
{
    return scale > 1.0f;
}

// One element, in the fields' units, for the writer to spell.
struct ElementGeometry {
    enum class Form : std::uint8_t {
        NOTHING,        // a rotated ellipse of neither form
        NUMBERS,        // tag and name="value" attributes (names, values)
        POINTS,         // tag and points="..." (points)
        CURVE,          // a path "M x1 y1 Q cx cy x2 y2" of values 0 to 5
        BANDS,          // a filled path of closed outlines (points, ending at bandEnds), not antialiased
        TURNED_ELLIPSE, // an ellipse at values 0, 1 with radii values 2, 3, turned by angle
    };
    Form form = Form::NOTHING;
    const char* tag = "";
    const char* const* names = nullptr;
    std::uint8_t count = 0;
    double values[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    float angle = 0.0f;
    DrawnPoints points;
    std::vector<std::uint32_t> bandEnds;
    bool stroke = false; // stroked, not filled
    bool pen = false;    // a stroke penWidth wide, not antialiased, square caps
    double penWidth = 1.0;
    bool tight = false;  // "/>" with no space before it, as the rotated kinds' polygons
    bool crisp = false;  // filled, not antialiased: the rasterizer's own pixel-centre test
};

// The attribute names of the elements of numbers, in the order written.
extern const char* const BOX_NAMES[4];     // rect
extern const char* const ELLIPSE_NAMES[4]; // ellipse
extern const char* const CIRCLE_NAMES[3];  // circle
extern const char* const LINE_NAMES[4];    // line

// A NUMBERS element: the tag, and the first values.size() names with values.
ElementGeometry numberElement(const char* tag, const char* const* names, std::initializer_list<double> values);

// The element of a shape of one of the nine kinds; false for any other type.
bool storedGeometry(const Shape& shape, RotatedEllipseSvgForm form, ElementGeometry& element);
// The same, drawn on a grid scale times as large.
bool drawnGeometry(const Shape& shape, RotatedEllipseSvgForm form, float scale, ElementGeometry& element);

// The pieces, for tests: each takes the shape already scaled to that grid.
// outline: a polygon's vertices as the rasterizer takes them, before
// truncation; path: getStrokePath of the scaled shape.
DrawnPoints drawnPolygon(const std::vector<std::pair<float, float>>& outline, double scale);
// values: the centre and the radii (a circle's one), 0 when nothing is filled.
ElementGeometry drawnEllipse(const Ellipse& scaled, double scale);
ElementGeometry drawnCircle(const Circle& scaled, double scale);
// One point list and a pen width, or (on a larger grid) one outline per band.
ElementGeometry drawnStroke(const std::vector<std::pair<float, float>>& path, float scale);

} // namespace detail
} // namespace exporter
} // namespace primova
