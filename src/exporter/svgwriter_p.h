// SPDX-License-Identifier: MIT
// svgwriter_p.h - the pieces of an SVG document, appended to one string.
//
// exportSVG, exportSingleShapeSVG and exportSvgDocument are built from the
// same three pieces, so that every document has one header, one element
// writer and one ending.
#pragma once

#include <cstdint>
#include <string>

#include <primova/bitmap/rgba.h>
#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgexporter.h>
#include <primova/shape/shape.h>

namespace primova {
namespace exporter {
namespace detail {

// One styled element of the shape followed by "\n", with the id idPrefix
// and then id in decimal; a type that is none of the nine kinds is fatal.
void appendSvgElement(std::string& out, const rgba& color, const Shape& shape, RotatedEllipseSvgForm form,
                      const std::string& idPrefix, std::uint64_t id);

// Everything before the first element: the XML declaration, the root, the
// background and the opening of the clip group.
void appendSvgDocumentStart(std::string& out, std::uint32_t gridWidth, std::uint32_t gridHeight,
                            const SvgDocumentOptions& options);

// Everything after the last element: the end of the clip group and the root,
// with no newline after it.
void appendSvgDocumentEnd(std::string& out, std::uint32_t gridWidth, std::uint32_t gridHeight,
                          const SvgDocumentOptions& options);

} // namespace detail
} // namespace exporter
} // namespace primova
