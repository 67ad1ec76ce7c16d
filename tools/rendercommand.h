// SPDX-License-Identifier: MIT
// rendercommand.h - primova render: a document drawn again, at any size.
#pragma once

#include <vector>

#include <primova/session/session.h>

#include "render.h"
#include "resize.h"

namespace primova_tool {

// "primova render DOCUMENT -o FILE...": the outputs of the run the document
// records (the same bytes as the run's own at the same size). Returns the
// exit status; throws ToolError.
int renderDocument(int argc, char** argv);

// Where the outputs clip the shapes: the session's rule, on the working grid.
inline ClipRect outputClip(Size working, const std::vector<double>& bounds)
{
    const primova::session::ClipRect c = primova::session::clipRect(working.width, working.height, bounds);
    return {c.xMin, c.yMin, c.xMax, c.yMax};
}

} // namespace primova_tool
