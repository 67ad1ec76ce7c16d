// SPDX-License-Identifier: MIT
// weights.h - the grey mask of --weights, at the working size.
#pragma once

#include <cstdint>
#include <string>

#include <primova/session/options.h>

#include "resize.h"

namespace primova_tool {

// The run's weights from --weights `path` (none given, empty: the run is
// left as it is), recorded under that name: the mask as greys at the
// working size. A picture of the input's size is decoded and resized
// exactly as the photo was (the same working size from the same longer
// side), one of the working size is taken as it is, any other size is
// refused. A pixel's grey is its luma (0.299 r + 0.587 g + 0.114 b,
// rounded) times its alpha: transparency counts as black
// (primova/image/mask.h). Throws ToolError naming the file.
void readRunWeights(primova::session::RunOptions& run, const std::string& path, std::uint64_t maxPixels,
                    std::uint32_t longerSide, Size inputSize, Size workSize);

} // namespace primova_tool
