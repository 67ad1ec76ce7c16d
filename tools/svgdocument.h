// SPDX-License-Identifier: MIT
// svgdocument.h - the SVG output: the picture at the input's size, drawn in
// the coordinates of the working copy.
#pragma once

#include <string>
#include <vector>

#include <primova/bitmap/rgba.h>
#include <primova/model/model.h>

#include "render.h"
#include "resize.h"

namespace primova_tool {

// width and height are the input's size and the viewBox is the working size,
// so the shapes are written as found. The document starts with the starting
// colour as a rectangle (none when it is fully transparent), or, when
// backgroundPng is not empty, with that PNG
// embedded as an image stretched over the view; shapes are clipped to bounds
// as in the search when bounds is not the whole picture. It is the library's
// exportSvgDocument with a final newline. Every id starts with idPrefix, or
// when it is empty with contentIdPrefix(results).
std::string buildSvgDocument(const std::vector<primova::ShapeResult>& results, Size inputSize, Size workSize,
                             primova::rgba background, const std::string& backgroundPng, ClipRect bounds,
                             const std::string& idPrefix);

// "p", the first 8 hex digits of the FNV-1a 64 hash of the shapes' JSON text,
// and "-": the same shapes give the same prefix, so a run's SVG is the same
// bytes every time, while pictures of different shapes inlined in one page
// do not share ids (barring a 1 in 2^32 chance per pair).
std::string contentIdPrefix(const std::vector<primova::ShapeResult>& results);

} // namespace primova_tool
