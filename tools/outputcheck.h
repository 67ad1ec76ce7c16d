// SPDX-License-Identifier: MIT
// outputcheck.h - what is checked of the outputs before the search: their
// names, folders and sizes.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "outputs.h"

namespace primova_tool {

// The outputs the options ask for, each checked: its kind, that it is given
// once and is neither the input, the start picture nor the log, that it can
// be written; and that animation options have an animated output. Throws
// ToolError (status 2).
std::vector<OutputRequest> checkOutputs(const Options& o);

// Raster outputs must fit --max-pixels, and an animated WebP its format.
void checkOutputSize(const std::vector<OutputRequest>& requests, const Options& o, Size outputSize);

} // namespace primova_tool
