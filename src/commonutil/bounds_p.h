// SPDX-License-Identifier: MIT
// bounds_p.h - the placement bounds of a step, from the caller's options.
//
// The bounds type itself, ClipBounds, is in base/clipbounds_p.h, so that the
// shapes and the rasterizer can use it without the options.
#pragma once

#include <cstdint>

#include <primova/commonutil.h>

#include "base/clipbounds_p.h"

namespace primova {
namespace detail {

// The placement bounds of a step on an image of width x height: the whole
// default bounds when off, else the rectangle in percent of the last column
// and row index (see mapShapeBoundsToImage).
ClipBounds placementBounds(const ImageRunnerShapeBoundsOptions& options, std::uint32_t width, std::uint32_t height);

} // namespace detail
} // namespace primova
