// SPDX-License-Identifier: MIT
// render.h - the tool's names for drawing the found shapes again at another
// size, which the picture pipeline does for the Python module too.
#pragma once

#include <primova/image/render.h>

#include "image.h"

namespace primova_tool {

using primova::image::ClipRect;
using primova::image::drawResults;
using primova::image::drawResultsOnCanvas;
using primova::image::rasterizeScaled;
using primova::image::scaledShape;

} // namespace primova_tool
