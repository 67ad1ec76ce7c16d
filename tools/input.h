// SPDX-License-Identifier: MIT
// input.h - reading and decoding the pictures named on the command line.
#pragma once

#include <cstdint>
#include <string>

#include "image.h"

namespace primova_tool {

// The name used in messages: the path, or "standard input" for "-".
std::string displayName(const std::string& path);

// Reads the whole file, or standard input for "-", and decodes it; throws a
// ToolError naming the file.
RgbaImage loadPicture(const std::string& path, std::uint64_t maxPixels);

} // namespace primova_tool
