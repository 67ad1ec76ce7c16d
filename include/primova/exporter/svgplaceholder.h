// SPDX-License-Identifier: MIT
// primova/exporter/svgplaceholder.h - the spelling of a placeholder: a few
// blurred shapes that a web page inlines while the photo loads.
//
// placeholderSvgOptions gives the document options of a placeholder for the
// shapes found on a gridWidth x gridHeight grid of a displayWidth x
// displayHeight picture: compact, with no width and height (the viewBox has
// the picture's aspect ratio), coordinates rounded to what the grid needs
// and the default blur. The caller adds the background and the id prefix,
// and may change anything else:
//
//   auto options = primova::exporter::placeholderSvgOptions(128, 85, 451, 300);
//   options.drawBackground = true, options.background = startColor;
//   options.idPrefix = primova::exporter::contentSvgIdPrefix(results);
//   std::string svg = primova::exporter::exportSvgDocument(results, 128, 85, options);
#pragma once

#include <cstdint>

#include <primova/export.h>
#include <primova/exporter/svgdocument.h>
#include <primova/shape/shapetypes.h>

namespace primova {
namespace exporter {

// A placeholder's usual search: a few rotated ellipses on a small grid are
// all that a blurred picture shows (docs/placeholder.md has the
// measurements).
constexpr std::uint32_t placeholderShapes = 20;
constexpr std::uint32_t placeholderWorkingSize = 128;
constexpr ShapeTypes placeholderKinds = ROTATED_ELLIPSE;

// The default blur: the grid's longer side over 32, 4 on a 128-pixel grid,
// so that the blur is the same share of the picture on any grid.
PRIMOVA_API float placeholderBlur(std::uint32_t gridWidth, std::uint32_t gridHeight);

// The fewest decimals that round coordinates to within 1/64 of the grid's
// longer side (half of one 1/32 step): 0 from 32 pixels up, 1 from 4, else 2.
PRIMOVA_API std::int32_t placeholderDecimals(std::uint32_t gridWidth, std::uint32_t gridHeight);

// displayWidth and displayHeight of 0 stand for the grid's. The shapes are
// drawn where the rasterizer fills them on the grid (drawn scale 1), which
// puts centres and outlines on half pixels: the coordinates keep at least
// one decimal, since whole numbers would round each half to an even pixel.
PRIMOVA_API SvgDocumentOptions placeholderSvgOptions(std::uint32_t gridWidth, std::uint32_t gridHeight,
                                                     std::uint32_t displayWidth, std::uint32_t displayHeight);

} // namespace exporter
} // namespace primova
