// SPDX-License-Identifier: MIT
// writeoutputs.h - the outputs written all or nothing.
#pragma once

#include <string>
#include <vector>

#include "animation.h"
#include "options.h"
#include "outputs.h"
#include "svgdocument.h"

namespace primova_tool {

// The SVG outputs' placeholder, blur, animation and data URI.
SvgStyle svgStyle(const Options& o);

// The outputs, each written to a temporary file as it is made (the
// animations frame by frame), then renamed all or nothing; the SVG or the
// log (--log -) on standard output.
std::vector<WrittenOutput> writeOutputs(const Picture& picture, const std::vector<OutputRequest>& requests,
                                        const Options& o, const std::string& log);

// "primova: wrote FILE (N bytes)" for each.
void reportWritten(const std::vector<WrittenOutput>& written);

} // namespace primova_tool
