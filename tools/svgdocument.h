// SPDX-License-Identifier: MIT
// svgdocument.h - the SVG output: the picture at the output size, drawn in
// the coordinates of the working copy, or a placeholder for web pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <primova/bitmap/rgba.h>
#include <primova/model/model.h>

#include "render.h"
#include "resize.h"

namespace primova_tool {

// What the web options ask of the SVG outputs.
struct SvgStyle {
    bool placeholder = false;
    double blur = -1.0;              // below 0: none, or the placeholder's default
    std::string preserveAspectRatio; // empty: the document's own
    std::uint32_t animationMilliseconds = 0;
    std::string dataUri;             // "percent", "base64" or empty: what -o - writes
};

// width and height are displaySize (the outputs' size, at which the raster
// ones are drawn) and the viewBox is the working size, so the shapes are written as
// found, drawn for that display. The document starts with the starting
// colour as a rectangle (none when it is fully transparent), or, when
// backgroundPng is not empty, with that PNG
// embedded as an image stretched over the view; shapes are clipped to bounds
// as in the search when bounds is not the whole picture. It is the session's
// svgDocument (every front end's) with a final newline. Every id starts with
// idPrefix, or when it is empty with the library's contentSvgIdPrefix(results).
//
// A placeholder (style.placeholder) is the session's placeholder spelling of
// the same shapes: compact, sizeless, with displaySize's aspect ratio, blurred
// and rounded, on the starting colour; it takes no background picture.
std::string buildSvgDocument(const std::vector<primova::ShapeResult>& results, Size displaySize, Size workSize,
                             primova::rgba background, const std::string& backgroundPng, ClipRect bounds,
                             const std::string& idPrefix, const SvgStyle& style);

// The document, without its final newline, as the data URI style.dataUri
// names, followed by a newline.
std::string svgDataUriLine(const std::string& document, const SvgStyle& style);

} // namespace primova_tool
