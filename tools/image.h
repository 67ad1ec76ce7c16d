// SPDX-License-Identifier: MIT
// image.h - the tool's name for the picture pipeline's RGBA picture.
#pragma once

#include <primova/image/image.h>

namespace primova_tool {

using primova::image::RgbaImage;

} // namespace primova_tool
