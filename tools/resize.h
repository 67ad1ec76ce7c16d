// SPDX-License-Identifier: MIT
// resize.h - the tool's names for the picture pipeline's resampling.
#pragma once

#include <string>

#include <primova/image/resize.h>

#include "image.h"

namespace primova_tool {

using primova::image::Size;
using primova::image::fitLongerSide;
using primova::image::resizeImage;

// "W x H", as the messages write a size.
inline std::string sizeText(Size size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

} // namespace primova_tool
