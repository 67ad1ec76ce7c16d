// SPDX-License-Identifier: MIT
// svgdocument.cpp - the tool's SVG output: the session's document writer.
#include "svgdocument.h"

#include <primova/exporter/svgdatauri.h>
#include <primova/session/svg.h>

namespace primova_tool {

std::string buildSvgDocument(const std::vector<primova::ShapeResult>& results, Size displaySize, Size workSize,
                             primova::rgba background, const std::string& backgroundPng, ClipRect bounds,
                             const std::string& idPrefix, const SvgStyle& style)
{
    primova::session::SvgOptions options;
    options.displayWidth = displaySize.width;
    options.displayHeight = displaySize.height;
    options.backgroundPng = backgroundPng;
    if (!idPrefix.empty())
        options.idPrefix = idPrefix;
    options.placeholder = style.placeholder;
    options.blur = style.blur;
    options.preserveAspectRatio = style.preserveAspectRatio;
    options.animationMilliseconds = style.animationMilliseconds;
    // A start picture comes with a colour too, drawn under a placeholder,
    // which takes no picture.
    const primova::session::ClipRect clip{bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax};
    // A text file ends with a newline.
    return primova::session::svgDocument(results, workSize.width, workSize.height, background, clip, options) +
           "\n";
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
