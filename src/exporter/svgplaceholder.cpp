// SPDX-License-Identifier: MIT
// svgplaceholder.cpp - the document options of a placeholder.
#include <primova/exporter/svgplaceholder.h>

#include <algorithm>

namespace primova {
namespace exporter {

float placeholderBlur(std::uint32_t gridWidth, std::uint32_t gridHeight)
{
    // The cast comes before the division, so small grids keep a fraction: 64 by 48 gives 2, 8 by 8
    // gives 0.25.
    return static_cast<float>(std::max(gridWidth, gridHeight)) / 32.0f;
}

std::int32_t placeholderDecimals(std::uint32_t gridWidth, std::uint32_t gridHeight)
{
    const std::uint64_t longer = std::max(gridWidth, gridHeight);
    std::int32_t decimals = 0;
    // A longer side of 32 or more gives 0, 4 to 31 gives 1, and 3 or less gives 2. The cap of 2
    // also ends the loop for an empty grid, where steps stays 0.
    for (std::uint64_t steps = longer; steps < 32 && decimals < 2; steps *= 10)
        ++decimals;
    return decimals;
}

SvgDocumentOptions placeholderSvgOptions(std::uint32_t gridWidth, std::uint32_t gridHeight, std::uint32_t displayWidth,
                                         std::uint32_t displayHeight)
{
    SvgDocumentOptions options;
    options.displayWidth = displayWidth;
    options.displayHeight = displayHeight;
    options.compact = true;
    options.sizeless = true;
    options.drawnScale = 1.0f;
    // Drawn points at scale 1 fall on halves, so one decimal is kept even where the grid alone
    // asks for 0.
    options.coordinateDecimals = std::max(1, placeholderDecimals(gridWidth, gridHeight));
    options.blur = placeholderBlur(gridWidth, gridHeight);
    return options;
}

} // namespace exporter
} // namespace primova
