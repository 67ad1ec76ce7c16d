// SPDX-License-Identifier: MIT
// resize.h - the tool's names for the picture pipeline's resampling.
#pragma once

#include <primova/image/resize.h>

#include "image.h"

namespace primova_tool {

using primova::image::Size;
using primova::image::fitLongerSide;
using primova::image::resizeImage;

} // namespace primova_tool
