// SPDX-License-Identifier: MIT
// svgwriter_p.h - the pieces of an SVG document, appended to one string.
//
// exportSVG, exportSingleShapeSVG and exportSvgDocument are built from the
// same three pieces, so that every document has one header, one element
// writer and one ending.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgexporter.h>
#include <primova/model/model.h>
#include <primova/shape/shape.h>

namespace primova {
namespace exporter {
namespace detail {

// How one element is spelt. The defaults are exportSVG's.
struct ElementSpelling {
    RotatedEllipseSvgForm form = RotatedEllipseSvgForm::GROUP_TRANSFORM;
    // Written before the id; the compact spelling writes no id.
    const std::string* idPrefix = nullptr;
    bool compact = false;
    std::int32_t decimals = -1;
    // False when the opacity is written once, on the shapes' group.
    bool opacity = true;
    // The millisecond at which the element appears, or -1 for always shown.
    std::int64_t appearAt = -1;
    // The pixels that the rasterizer fills on a grid drawnScale times as
    // large, instead of the fields as held.
    bool drawn = false;
    float drawnScale = 1.0f;
};

// Is a shape of a stroked kind (or not) written as a stroke? Drawn on a
// grid larger than the shapes' own, strokes are filled bands.
bool writtenAsStroke(bool strokedKind, const ElementSpelling& spelling);

// The scale that the drawn geometry follows (see SvgDocumentOptions).
float drawnScale(std::uint32_t gridWidth, std::uint32_t gridHeight, const SvgDocumentOptions& options);

// How a document's elements are spelt, its shared opacity aside.
ElementSpelling documentSpelling(std::uint32_t gridWidth, std::uint32_t gridHeight, const SvgDocumentOptions& options);

// A number of the shapes' geometry as the spelling writes it.
void appendSvgNumber(std::string& out, double value, const ElementSpelling& spelling);

// "#rrggbb", or "#rgb" when each channel is a doubled hex digit.
void appendHexColor(std::string& out, const rgba& color);

// An opacity of alpha / 255: in single precision and 6 significant digits,
// or, compact, in 3 decimals without the leading 0, which still reads back as
// the same alpha (within 0.13 of a level).
void appendSvgOpacity(std::string& out, std::uint8_t alpha, bool compact);

// One styled element of the shape followed by "\n" (nothing in the compact
// spelling), with the id idPrefix and then id in decimal; a type that is
// none of the nine kinds is fatal.
void appendSvgElement(std::string& out, const rgba& color, const Shape& shape, const ElementSpelling& spelling,
                      std::uint64_t id);

// What the start and the end of a document both depend on.
struct DocumentLayout {
    bool clip = false;
    // The viewBox, and so the background's, size.
    double viewWidth = 0.0;
    double viewHeight = 0.0;
    // The alpha every shape shares, written on the shapes' group in the
    // compact spelling, or -1.
    std::int32_t sharedAlpha = -1;
    bool anyFilled = false;
    bool anyStroked = false;
};

DocumentLayout documentLayout(const std::vector<ShapeResult>& results, std::uint32_t gridWidth,
                              std::uint32_t gridHeight, const SvgDocumentOptions& options);

// Everything before the first element: the XML declaration, the root, the
// background, the filter and clip definitions and the opening of the shapes'
// groups.
void appendSvgDocumentStart(std::string& out, const DocumentLayout& layout, const SvgDocumentOptions& options);

// Everything after the last element: the end of the shapes' groups and the
// root, with no newline after it.
void appendSvgDocumentEnd(std::string& out, const DocumentLayout& layout, const SvgDocumentOptions& options);

} // namespace detail
} // namespace exporter
} // namespace primova
