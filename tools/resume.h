// SPDX-License-Identifier: MIT
// resume.h - a run carried on from its document (--resume).
#pragma once

#include "document.h"
#include "options.h"

namespace primova_tool {

// The recorded options, start, working size and refine rounds become the
// run's; an option given again on the command line must agree with the
// document. Throws ToolError (status 2).
void takeDocumentOptions(Options& o, const Document& document);

} // namespace primova_tool
