// SPDX-License-Identifier: MIT
// video/clipdocument.h - the clip document (docs/document.md): the frame
// rate and one shape document per frame, each as a photo's run writes it.
#pragma once

#include <string>
#include <vector>

#include "../document.h"
#include <primova/video/videoencode.h>

namespace primova_tool {

using primova::video::Rational;

struct ClipDocument {
    Rational rate;
    std::vector<Document> frames;
};

// Frame k's entry of the "frames" array, the separator before it included
// unless first.
std::string clipDocumentFrame(const DocumentInfo& info, const std::vector<primova::ShapeResult>& results,
                              bool first);
// The whole document around the frames' entries; ends in a newline.
std::string clipDocument(Rational rate, const std::string& frames);

// Whether the text is a clip document rather than a photo's.
bool isClipDocument(const std::string& text);
// Reads and checks every frame; throws ToolError(name, "frames[3].shapes[2].data: ...").
ClipDocument readClipDocument(const std::string& text, const std::string& name);

} // namespace primova_tool
