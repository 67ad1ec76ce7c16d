// SPDX-License-Identifier: MIT
// video/clipoptions.h - the command line of a clip input.
#pragma once

#include <CLI/CLI.hpp>

#include "../options.h"

namespace primova_tool {

void addClipOptions(CLI::App& app, Options& o);
// After parsing: which of them were given.
void noteClipOptions(const CLI::App& app, Options& o);

// --start of a clip: seconds, or [HH:]MM:SS[.s]; throws ToolError (status 2).
double parseClipTime(const std::string& text, const std::string& option);

} // namespace primova_tool
