// SPDX-License-Identifier: MIT
// primova/commonutil.h - the per-thread random source and image helpers.
//
// Every random decision of the library goes through randomRange on the
// calling thread's own MT19937. A thread that never calls
// seedRandomGenerator is seeded once from std::random_device.
// randomRange(min, max) maps a draw with Lemire's method; min > max is a
// fatal error.
#pragma once

#include <cstdint>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/scanline.h>
#include <primova/export.h>

namespace primova {

// Optional placement rectangle, in percent of the last column and row index
// (see mapShapeBoundsToImage).
struct ImageRunnerShapeBoundsOptions {
    bool enabled;
    double x1Percent;
    double y1Percent;
    double x2Percent;
    double y2Percent;
};

namespace commonutil {

PRIMOVA_API void seedRandomGenerator(std::uint32_t seed);
PRIMOVA_API std::int32_t randomRange(std::int32_t min, std::int32_t max);

// Truncated average of r, g, b with alpha 255; (0, 0, 0, 0) for an empty image.
PRIMOVA_API rgba getAverageImageColor(const Bitmap& image);

// The placement bounds of a step: xMin, yMin, xMax, yMax, half-open (shapes
// are placed in and clipped to columns xMin .. xMax - 1 and rows
// yMin .. yMax - 1). With bounds off: 0, 0, w - 1, h - 1, so the last column
// and row of the image are never drawn.
PRIMOVA_API std::vector<std::int32_t> mapShapeBoundsToImage(const ImageRunnerShapeBoundsOptions& options,
                                                            const Bitmap& image);

// True when a pixel of the runs (clipped to the image) has alpha below the threshold.
PRIMOVA_API bool scanlinesContainTransparentPixels(const std::vector<Scanline>& lines, const Bitmap& image,
                                                   int alphaThreshold);

} // namespace commonutil
} // namespace primova
