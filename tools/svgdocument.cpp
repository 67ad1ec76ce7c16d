// SPDX-License-Identifier: MIT
// svgdocument.cpp - the tool's SVG output: the library's document writer.
#include "svgdocument.h"

#include <cstdint>

#include <primova/exporter/shapejsonexporter.h>
#include <primova/exporter/svgdocument.h>

namespace primova_tool {

std::string contentIdPrefix(const std::vector<primova::ShapeResult>& results)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : primova::exporter::exportShapeJson(results)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    static const char digits[] = "0123456789abcdef";
    std::string prefix = "p";
    for (int shift = 60; shift >= 32; shift -= 4)
        prefix += digits[(hash >> shift) & 15];
    return prefix + "-";
}

std::string buildSvgDocument(const std::vector<primova::ShapeResult>& results, Size inputSize, Size workSize,
                             primova::rgba background, const std::string& backgroundPng, ClipRect bounds,
                             const std::string& idPrefix)
{
    primova::exporter::SvgDocumentOptions options;
    options.displayWidth = inputSize.width;
    options.displayHeight = inputSize.height;
    // Rounding the working size may change the aspect ratio by a fraction of
    // a pixel, which must stretch, not letterbox.
    options.aspectRatio = primova::exporter::SvgAspectRatio::STRETCH;
    // A fully transparent background is no background: nothing to draw.
    options.drawBackground = backgroundPng.empty() && background.a != 0;
    options.background = background;
    options.backgroundPng = backgroundPng;
    options.clipXMin = bounds.xMin;
    options.clipYMin = bounds.yMin;
    options.clipXMax = bounds.xMax;
    options.clipYMax = bounds.yMax;
    options.idPrefix = idPrefix.empty() ? contentIdPrefix(results) : idPrefix;
    // A text file ends with a newline.
    return primova::exporter::exportSvgDocument(results, workSize.width, workSize.height, options) + "\n";
}

} // namespace primova_tool
