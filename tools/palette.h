// SPDX-License-Identifier: MIT
// palette.h - the colours of --palette: a list, a file, or a number of
// colours taken from the photo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <primova/base/rgba.h>

#include "image.h"

namespace primova_tool {

// "#d62828,#f77f00,..." (the '#' optional), a number N (1 to 256: N colours
// from the target's pixels by median cut), or a file: a GIMP palette or a
// picture whose distinct opaque pixels, in reading order, are the colours
// (at most 256). Alpha of every colour 255. Throws a ToolError naming
// --palette.
std::vector<primova::rgba> readPalette(const std::string& option, const RgbaImage& target);

} // namespace primova_tool
