// SPDX-License-Identifier: MIT
// imageutil.cpp - average colour, placement bounds, transparency test.
#include <primova/commonutil.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "commonutil/bounds_p.h"

namespace primova {
namespace commonutil {

// Answers three small questions about an image: its mean colour, where shapes may be placed, and
// whether runs touch see-through pixels. The mean sums the first three bytes of each four-byte
// pixel, ignores the fourth and returns it as 255. Placement goes through detail::placementBounds,
// whose corners are inclusive pixel indices, and mapShapeBoundsToImage only flattens them into
// xMin, yMin, xMax, yMax order.
rgba getAverageImageColor(const Bitmap& image)
{
    const std::uint32_t n = static_cast<std::uint32_t>(image.size());
    if (n == 0)
        return rgba{0, 0, 0, 0};
    const std::uint8_t* data = image.data();
    // 64-bit because a 32-bit sum of 255s would wrap after 16,843,009 pixels.
    std::uint64_t r = 0, g = 0, b = 0;
    for (std::uint32_t i = 0; i < n; i += 4) {
        r += data[i];
        g += data[i + 1];
        b += data[i + 2];
    }
    const std::uint64_t count = image.pixels();
    return rgba{static_cast<std::uint8_t>(r / count), static_cast<std::uint8_t>(g / count),
                static_cast<std::uint8_t>(b / count), 255};
}

std::vector<std::int32_t> mapShapeBoundsToImage(const ImageRunnerShapeBoundsOptions& options, const Bitmap& image)
{
    const detail::ClipBounds b = detail::placementBounds(options, image.getWidth(), image.getHeight());
    return {b.xMin, b.yMin, b.xMax, b.yMax};
}

bool scanlinesContainTransparentPixels(const std::vector<Scanline>& lines, const Bitmap& image, int alphaThreshold)
{
    // Clipping first keeps the getPixel coordinates below inside the image. Run ends are
    // inclusive, and the comparison is strict: a threshold of 0 matches nothing, 255 matches
    // whatever is not fully opaque.
    const std::vector<Scanline> clipped = trimScanlines(lines, 0, 0, static_cast<std::int32_t>(image.getWidth()),
                                                        static_cast<std::int32_t>(image.getHeight()));
    for (const Scanline& line : clipped)
        for (std::int32_t x = line.x1; x <= line.x2; ++x)
            if (static_cast<int>(image.getPixel(std::uint32_t(x), std::uint32_t(line.y)).a) < alphaThreshold)
                return true;
    return false;
}

} // namespace commonutil

namespace detail {

ClipBounds placementBounds(const ImageRunnerShapeBoundsOptions& options, std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t w1 = width - 1u;
    const std::uint32_t h1 = height - 1u;
    if (!options.enabled)
        return {0, 0, static_cast<std::int32_t>(w1), static_cast<std::int32_t>(h1)};

    const double wd = static_cast<double>(w1);
    const double hd = static_cast<double>(h1);
    // Percentages scale the last pixel index, not the width: 50% of a 100-pixel width is 49.5,
    // which rounds to 50. The corners may come in either order, since min and max sort them below.
    const double ax = (options.x1Percent / 100.0) * wd;
    const double ay = (options.y1Percent / 100.0) * hd;
    const double bx = (options.x2Percent / 100.0) * wd;
    const double by = (options.y2Percent / 100.0) * hd;
    // Only the upper end is clamped; std::round sends halves away from zero.
    const double wLimit = static_cast<double>(width) - 1.0;
    const double hLimit = static_cast<double>(height) - 1.0;
    std::int32_t xMin = static_cast<std::int32_t>(std::round(std::min(wLimit, std::min(ax, bx))));
    std::int32_t yMin = static_cast<std::int32_t>(std::round(std::min(hLimit, std::min(ay, by))));
    std::int32_t xMax = static_cast<std::int32_t>(std::round(std::min(wLimit, std::max(ax, bx))));
    std::int32_t yMax = static_cast<std::int32_t>(std::round(std::min(hLimit, std::max(ay, by))));
    // A span under 2 falls back to the whole axis, each axis on its own: at width 100, 50% and 51%
    // both round to 50, giving 0 to 99.
    if (std::int64_t(xMax) - xMin < 2) {
        xMin = 0;
        xMax = static_cast<std::int32_t>(w1);
    }
    if (std::int64_t(yMax) - yMin < 2) {
        yMin = 0;
        yMax = static_cast<std::int32_t>(h1);
    }
    return {xMin, yMin, xMax, yMax};
}

} // namespace detail
} // namespace primova
