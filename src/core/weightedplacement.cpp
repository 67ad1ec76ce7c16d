// SPDX-License-Identifier: MIT
// weightedplacement.cpp - the tiles' chances of a weighted run's placement.
#include "core/weightedplacement_p.h"

#include <algorithm>

namespace primova {
namespace core {
namespace detail {

std::uint32_t measurePlacement(pixel::Plane target, pixel::Plane current, pixel::Plane weights, std::uint32_t width,
                      std::uint32_t height, const pixel::WeightedKernels& kernels,
                      std::vector<std::uint32_t>& chances)
{
    using pixel::placementTile;
    const std::uint32_t wide = (width + placementTile - 1) / placementTile;
    const std::uint32_t high = (height + placementTile - 1) / placementTile;
    chances.resize(std::size_t(wide) * high);
    for (std::uint32_t band = 0; band < high; ++band) {
        const std::uint32_t y = band * placementTile;
        kernels.tileBand(target, current, weights, y, std::min(placementTile, height - y), width,
                         chances.data() + std::size_t(band) * wide);
    }
    // A tile's difference is at most 64 pixels * 64 * 4 * 255 (22 bits), so
    // its square times the chances stays within 64 bits.
    const std::uint64_t largest = chances.empty() ? 0 : *std::max_element(chances.begin(), chances.end());
    for (std::uint32_t& chance : chances) {
        const std::uint64_t d = chance;
        chance = largest == 0 ? pixel::placementChances
                              : 1 + std::uint32_t(d * d * (pixel::placementChances - 1) / (largest * largest));
    }
    return wide;
}

} // namespace detail
} // namespace core
} // namespace primova
