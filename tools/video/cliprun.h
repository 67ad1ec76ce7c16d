// SPDX-License-Identifier: MIT
// video/cliprun.h - a clip turned into shapes, frame by frame
// (primova/video/clipsearch.h), and its outputs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../options.h"
#include "../outputs.h"

namespace primova_tool {

// The options only a clip takes (--fps, --duration, --independent) must
// come with one, and a clip refuses those it cannot take; true when the
// input is a clip. Throws ToolError (status 2).
bool checkClipInput(const Options& o);

// The run of a clip input, after checkOutputs; returns the exit status.
int runClip(const Options& o, const std::vector<OutputRequest>& requests);

// primova render of a clip document; false when the file holds a photo's
// document (read again by the caller), else the exit status in status.
// checkOutputs: the tool's checks of the outputs. A clip document comes from
// a named file only (standard input is read as a photo's).
bool renderClip(const Options& o, const std::function<std::vector<OutputRequest>()>& checkOutputs, int& status);

} // namespace primova_tool
