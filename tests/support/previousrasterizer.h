// SPDX-License-Identifier: MIT
// previousrasterizer.h - the rasterizer as it was before it clipped in
// floating point: 32-bit walks stepped pixel by pixel from the first end,
// unchecked float-to-int conversions. Kept as the plain reference that the
// bounded rasterizer must match bit for bit wherever this one is defined
// (coordinates and deltas well inside 32 bits, stroked pixels near the
// bounds).
#pragma once

#include <cstdint>
#include <vector>

#include <primova/primova.h>

namespace primova_test {

// The previous runs into `runs`; false when a float-to-int conversion on
// the way was undefined (a NaN, or a value beyond 32 bits), which makes
// them meaningless.
bool previousRasterize(const primova::Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax,
                       std::int32_t yMax, std::vector<primova::Scanline>& runs);

} // namespace primova_test
