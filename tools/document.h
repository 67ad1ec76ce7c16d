// SPDX-License-Identifier: MIT
// document.h - the tool's .json output: the library's shape list with
// everything needed to carry the run on or draw it again (docs/document.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <primova/bitmap/rgba.h>
#include <primova/model/model.h>
#include <primova/shape/shapetypes.h>

#include "resize.h"

namespace primova_tool {

// Every member but "shapes".
struct DocumentInfo {
    Size input{0, 0};
    Size working{0, 0};
    bool startIsImage = false;
    bool startNameKnown = true; // false: "image" is null
    std::string startImage;     // the name given with --start
    primova::rgba startColor{0, 0, 0, 255}; // straight, unless startIsImage
    primova::ShapeTypes kinds = primova::allShapeKinds;
    std::uint32_t alpha = 128;
    std::uint32_t candidates = 50;
    std::uint32_t mutations = 100;
    std::uint32_t workers = 4;
    std::vector<double> bounds; // empty or x1, y1, x2, y2 in percent
    std::uint32_t seed = 0;
    // Rounds of the refine pass the shapes went through, -1 for none
    // (options.refine, left out then).
    std::int32_t refine = -1;
    std::uint32_t seedCounter = 0;
    double score = 0.0;
};

struct Document {
    DocumentInfo info;
    std::vector<primova::ShapeResult> shapes; // bare shapes: geometry, no slots
};

// The document, ending in a newline.
std::string writeDocument(const DocumentInfo& info, const std::vector<primova::ShapeResult>& results);


// Reads and checks every member; throws ToolError(name, "<member>: <what is
// wrong>") for a damaged document, another format or a newer version.
Document readDocument(const std::string& text, const std::string& name);
// The same from a file.
Document loadDocument(const std::string& path);

} // namespace primova_tool
