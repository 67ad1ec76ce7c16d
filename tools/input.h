// SPDX-License-Identifier: MIT
// input.h - reading the files named on the command line, and decoding the
// pictures.
#pragma once

#include <cstdint>
#include <string>

#include <primova/image/working.h>

#include "image.h"

namespace primova_tool {

// The name used in messages: the path, or "standard input" for "-".
std::string displayName(const std::string& path);

// The whole file, or standard input for "-" (refused when it is a terminal:
// "pipe <what> in"); throws a ToolError naming the file, with the reason.
std::string readInput(const std::string& path, const std::string& what);

// Reads the whole file, or standard input for "-", and decodes it; throws a
// ToolError naming the file.
RgbaImage loadPicture(const std::string& path, std::uint64_t maxPixels);

// Reads the file and decodes it straight to the working size (longer side at
// most longerSide, 0 for the whole size), premultiplied when it has
// transparency; see primova/image/working.h. A picture that comes out under
// 2 x 2 pixels is refused, saying which -r would keep it.
primova::image::WorkingPicture loadWorkingPicture(const std::string& path, std::uint64_t maxPixels,
                                                 std::uint32_t longerSide);

} // namespace primova_tool
