// SPDX-License-Identifier: MIT
// fittedsize.cpp - the size of every render: the longer side given, the
// shorter one rounded to nearest and at least 1.
#include <primova/session/session.h>

#include <algorithm>
#include <cmath>

namespace primova::session {

void fittedSize(std::uint32_t width, std::uint32_t height, std::uint32_t longerSide, std::uint32_t& fittedWidth,
                std::uint32_t& fittedHeight)
{
    fittedWidth = width;
    fittedHeight = height;
    const std::uint32_t longer = std::max(width, height);
    if (longer == 0 || longerSide == 0)
        return;
    const auto scaled = [&](std::uint32_t side) {
        const double v = std::round(static_cast<double>(side) * longerSide / longer);
        return static_cast<std::uint32_t>(std::max(1.0, v));
    };
    if (width >= height) {
        fittedWidth = longerSide;
        fittedHeight = scaled(height);
    } else {
        fittedWidth = scaled(width);
        fittedHeight = longerSide;
    }
}

} // namespace primova::session
