// SPDX-License-Identifier: MIT
// svgdocument.cpp - the tool's SVG output: the library's document writer.
#include "svgdocument.h"

#include <primova/exporter/svgdatauri.h>
#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgplaceholder.h>

namespace primova_tool {

std::string buildSvgDocument(const std::vector<primova::ShapeResult>& results, Size displaySize, Size workSize,
                             primova::rgba background, const std::string& backgroundPng, ClipRect bounds,
                             const std::string& idPrefix, const SvgStyle& style)
{
    primova::exporter::SvgDocumentOptions options;
    if (style.placeholder) {
        options = primova::exporter::placeholderSvgOptions(workSize.width, workSize.height, displaySize.width,
                                                           displaySize.height);
    } else {
        options.displayWidth = displaySize.width;
        options.displayHeight = displaySize.height;
        // Rounding the working size may change the aspect ratio by a fraction
        // of a pixel, which must stretch, not letterbox.
        options.aspectRatio = primova::exporter::SvgAspectRatio::STRETCH;
        options.backgroundPng = backgroundPng;
    }
    // A fully transparent background is no background: nothing to draw.
    options.drawBackground = options.backgroundPng.empty() && background.a != 0;
    options.background = background;
    options.clipXMin = bounds.xMin;
    options.clipYMin = bounds.yMin;
    options.clipXMax = bounds.xMax;
    options.clipYMax = bounds.yMax;
    options.idPrefix = idPrefix.empty() ? primova::exporter::contentSvgIdPrefix(results) : idPrefix;
    if (style.blur >= 0.0)
        options.blur = static_cast<float>(style.blur);
    options.preserveAspectRatio = style.preserveAspectRatio;
    options.animationMilliseconds = style.animationMilliseconds;
    // A text file ends with a newline.
    return primova::exporter::exportSvgDocument(results, workSize.width, workSize.height, options) + "\n";
}

std::string svgDataUriLine(const std::string& document, const SvgStyle& style)
{
    const std::string svg =
        !document.empty() && document.back() == '\n' ? document.substr(0, document.size() - 1) : document;
    const auto encoding = style.dataUri == "base64" ? primova::exporter::SvgDataUriEncoding::BASE64
                                                    : primova::exporter::SvgDataUriEncoding::PERCENT;
    return primova::exporter::svgDataUri(svg, encoding) + "\n";
}

} // namespace primova_tool
