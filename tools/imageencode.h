// SPDX-License-Identifier: MIT
// imageencode.h - the tool's names for the picture pipeline's encoders.
#pragma once

#include <primova/image/encode.h>

#include "image.h"

namespace primova_tool {

using primova::image::EncodeError;
using primova::image::encodeJpeg;
using primova::image::encodePng;

} // namespace primova_tool
