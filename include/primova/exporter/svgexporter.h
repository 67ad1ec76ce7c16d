// SPDX-License-Identifier: MIT
// primova/exporter/svgexporter.h - shapes as SVG 1.2 Tiny.
//
// exportSVG writes a document of width x height (viewBox 0 0 width height)
// with one element per result, ids 0, 1, 2, ... It draws no background.
// getSingleShapeSVGData writes one styled element followed by "\n".
// A RotatedEllipse is written as a transformed unit ellipse (GROUP_TRANSFORM)
// or as the 20-point polygon that the rasterizer fills (POINT_POLYGON).
// A shape of none of the nine kinds is fatal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/export.h>
#include <primova/model/model.h>
#include <primova/shape/shape.h>

namespace primova {
namespace exporter {

enum class RotatedEllipseSvgForm : std::int32_t { GROUP_TRANSFORM = 0, POINT_POLYGON = 1 };

struct SVGExportOptions {
    RotatedEllipseSvgForm rotatedEllipseForm = RotatedEllipseSvgForm::GROUP_TRANSFORM;
    std::uint64_t shapeId = 0;
};

PRIMOVA_API std::string exportSVG(const std::vector<ShapeResult>& results, std::uint32_t width,
                                  std::uint32_t height, SVGExportOptions options);
PRIMOVA_API std::string exportSingleShapeSVG(const rgba& color, const Shape& shape, std::uint32_t width,
                                             std::uint32_t height, SVGExportOptions options);
PRIMOVA_API std::string getSingleShapeSVGData(const rgba& color, const Shape& shape, SVGExportOptions options);

} // namespace exporter
} // namespace primova
