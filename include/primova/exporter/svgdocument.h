// SPDX-License-Identifier: MIT
// primova/exporter/svgdocument.h - a picture for display as one SVG document.
//
// exportSvgDocument writes the results (ids 0, 1, 2, ... after the options'
// idPrefix) in the coordinates of the grid they were found on, gridWidth x
// gridHeight, which is always the viewBox. The options add what a picture for display needs around them:
//
//   - a display size, the root's width and height (0: the grid's), usually
//     with preserveAspectRatio="none", so that a display size whose ratio
//     differs a little from the grid's stretches the picture instead of
//     letterboxing it;
//   - a background: a rect of one colour over the grid (with fill-opacity
//     only when the colour is not opaque), a PNG picture embedded as base64
//     data and stretched over the grid, or both, the colour first;
//   - a clip rectangle for shapes placed within bounds. Clipping is beyond
//     SVG 1.2 Tiny, so a clipped document is SVG 1.1.
//
//   - for web pages: a compact spelling, coordinates rounded to a few
//     decimals, no width and height (the page sizes the picture), a blur over
//     the shapes and an animation in which the shapes appear one by one.
//
// By default each shape covers exactly the pixels that the rasterizer fills
// for it (SvgGeometry::AS_DRAWN): rectangles reach to the far edge of their
// last pixel, ellipses and polygons sit on pixel centres with their outline
// pixels filled whole, strokes are one pixel thick across their major axis,
// and strokes, ellipses and circles are not antialiased (shape-rendering
// crispEdges: a renderer then fills the pixels whose centres lie inside,
// the rasterizer's own rule for them), so the document renders like the
// raster outputs.
// exportSVG, exportSingleShapeSVG and getSingleShapeSVGData write the fields
// as held instead, and stay the same bytes; with geometry = AS_STORED and
// the other options at their defaults this document is exportSVG's, byte
// for byte. Like it, it ends with "</svg>" and no newline.
//
//   primova::exporter::SvgDocumentOptions options;
//   options.displayWidth = photoWidth, options.displayHeight = photoHeight;
//   options.aspectRatio = primova::exporter::SvgAspectRatio::STRETCH;
//   options.drawBackground = true, options.background = startColor;
//   std::string svg = primova::exporter::exportSvgDocument(results, w, h, options);
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/export.h>
#include <primova/exporter/svgexporter.h>
#include <primova/model/model.h>

namespace primova {
namespace exporter {

// The root's preserveAspectRatio. KEEP writes none, so viewers keep the
// grid's aspect ratio; STRETCH writes preserveAspectRatio="none" after the
// viewBox, STRETCH_BEFORE_VIEW_BOX the same attribute before it (documents
// have been written in both orders, and each stays as it was).
enum class SvgAspectRatio : std::int32_t { KEEP = 0, STRETCH = 1, STRETCH_BEFORE_VIEW_BOX = 2 };

// Where the shapes are drawn. AS_STORED writes each shape's fields as held,
// as exportSVG does: a pixel's corner where the rasterizer uses its centre,
// a rectangle one pixel short, a one-unit antialiased stroke. AS_DRAWN
// covers the pixels that the rasterizer fills.
enum class SvgGeometry : std::int32_t { AS_STORED = 0, AS_DRAWN = 1 };

struct SvgDocumentOptions {
    // The root's width and height; 0 stands for the grid's.
    std::uint32_t displayWidth = 0;
    std::uint32_t displayHeight = 0;
    SvgAspectRatio aspectRatio = SvgAspectRatio::KEEP;

    // A rect of this colour over the whole grid, behind everything.
    bool drawBackground = false;
    rgba background{0, 0, 0, 255};
    // Encoded PNG bytes (not checked), embedded in an image stretched over
    // the grid, over the colour rect if there is one; empty for none.
    std::string backgroundPng;

    // Columns clipXMin..clipXMax-1 and rows clipYMin..clipYMax-1. The shapes,
    // not the background, are clipped to them when they leave out part of the
    // grid; the defaults leave out nothing.
    std::int32_t clipXMin = 0;
    std::int32_t clipYMin = 0;
    std::int32_t clipXMax = std::numeric_limits<std::int32_t>::max();
    std::int32_t clipYMax = std::numeric_limits<std::int32_t>::max();

    SvgGeometry geometry = SvgGeometry::AS_DRAWN;
    // AS_DRAWN follows the rasterizer on a grid this many times as large as
    // the shapes' own, as raster outputs drawn at that size are (shapes
    // scaled from the origin, then rasterized). 0 chooses: the display size's
    // longer side over the grid's when a display size is written, the
    // outputs' rule, else 1, the grid itself (a sizeless document).
    float drawnScale = 0.0f;

    // With AS_DRAWN, GROUP_TRANSFORM writes the ellipse of the area that the
    // rasterizer fills (its 20-sided polygon, grown by the outline pixels'
    // mean half width), POINT_POLYGON that polygon itself: closer still, and
    // about half again as many gzipped bytes.
    RotatedEllipseSvgForm rotatedEllipseForm = RotatedEllipseSvgForm::GROUP_TRANSFORM;

    // The start of every id the document writes: the shapes' prefix0,
    // prefix1, ... and the clip path's prefixbounds. Two documents inlined in
    // one HTML page need different prefixes, as ids are shared by the page.
    // Empty: the ids 0, 1, ... and bounds. Otherwise an XML name, see
    // isSvgIdPrefix.
    std::string idPrefix;

    // For pages that inline the document or put it in a data URI: no XML
    // declaration, version or newlines, no shape ids (nothing refers to
    // them), colours as #rrggbb, numbers without a leading 0 (.5), no
    // attribute at its default value, and an opacity that every shape shares
    // written once, on their group.
    bool compact = false;
    // The shapes' coordinates, sizes and angles rounded to this many decimals
    // (0 to 6), trailing zeros dropped; -1 keeps the 6 significant digits.
    std::int32_t coordinateDecimals = -1;
    // No width and height on the root: the page gives the size. So that a
    // page giving only a width gets the right height, the viewBox then has
    // the display size's aspect ratio (when both are given): the grid's
    // longer side, and the other side scaled to that ratio, in 3 decimals.
    // The background covers the viewBox.
    bool sizeless = false;
    // The root's preserveAspectRatio, written after the viewBox in place of
    // aspectRatio's when not empty: "none", or an alignment such as
    // "xMidYMid" followed by " meet" or " slice" (see
    // isSvgPreserveAspectRatio).
    std::string preserveAspectRatio;
    // A Gaussian blur of this standard deviation, in viewBox units, over the
    // shapes (not the background), confined to the viewBox; 0 for none.
    // Filters are beyond SVG 1.2 Tiny, so a blurred document is SVG 1.1. Its
    // id is the prefix followed by blur.
    float blur = 0.0f;
    // Above 0: every shape is hidden at first, and shape i of n appears
    // (SMIL <set>, no script) at (i + 1) x animationMilliseconds / n, rounded
    // to the millisecond, so the picture builds up over that time. Renderers
    // that do not animate show the background alone, the first frame.
    std::uint32_t animationMilliseconds = 0;
};

// Is prefix empty, or an ASCII letter or _ followed by letters, digits, _, -
// and .? Such a prefix and any digits make an XML name, so the ids are valid.
PRIMOVA_API bool isSvgIdPrefix(const std::string& prefix);

// Is text "none" or one of the nine alignments xMinYMin ... xMaxYMax,
// alone or followed by " meet" or " slice"?
PRIMOVA_API bool isSvgPreserveAspectRatio(const std::string& text);

// "p", the first 8 hex digits of the FNV-1a 64 hash of the shapes' JSON text
// (exportShapeJson) and "-": the same shapes give the same prefix, so a
// document is the same bytes every time, while documents of different shapes
// inlined in one page do not share ids (barring a 1 in 2^32 chance per pair).
PRIMOVA_API std::string contentSvgIdPrefix(const std::vector<ShapeResult>& results);

// Throws std::invalid_argument for a clip rectangle whose maximum is below
// its minimum, for an id prefix that isSvgIdPrefix refuses, a
// preserveAspectRatio that isSvgPreserveAspectRatio refuses, decimals out of
// -1 to 6, a blur or drawn scale that is negative or not finite. A result
// without a shape, or with a shape of none of the nine kinds, is fatal, as in
// exportSVG.
PRIMOVA_API std::string exportSvgDocument(const std::vector<ShapeResult>& results, std::uint32_t gridWidth,
                                          std::uint32_t gridHeight, const SvgDocumentOptions& options);

} // namespace exporter
} // namespace primova
