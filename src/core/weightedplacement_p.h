// SPDX-License-Identifier: MIT
// weightedplacement_p.h - where a weighted run's new shapes land.
//
// Placement draws a shape's first point uniformly within the bounds. With
// weights, a drawn shape is kept with the chance of the tile under that
// point, else drawn again (the kind too). Before each step the picture's
// tiles are measured (measurePlacement): a tile's chance follows the
// square of its weighted difference w * |t - c| from the target, so the
// search tries shapes where the picture matters and still differs most,
// and moves on as that part comes right: weights alone would keep spending
// tries on a region that is already close, the difference unsquared
// spreads them too thinly to bring a detailed region down. The keep draw,
// randomRange(1, placementChances), follows the shape's own draws; after
// placementTries tries the last shape is kept, so a draw always ends (64
// were too few where the error lies in a small region: the last shape
// lands anywhere; a try is only a few draws). Weights that are all
// the same keep every shape without a draw: the placement of a run without
// weights.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <primova/commonutil.h>
#include <primova/shape/shapes.h>

#include "pixel/weighted_p.h"

namespace primova {
namespace core {
namespace detail {

constexpr std::uint32_t placementTries = 256;

// The point setup draws first, per kind.
template <typename T>
inline std::pair<float, float> firstPoint(const T& shape)
{
    return {shape.x1, shape.y1};
}
inline std::pair<float, float> firstPoint(const Ellipse& shape)
{
    return {shape.x, shape.y};
}
inline std::pair<float, float> firstPoint(const RotatedEllipse& shape)
{
    return {shape.x, shape.y};
}
inline std::pair<float, float> firstPoint(const Circle& shape)
{
    return {shape.x, shape.y};
}
inline std::pair<float, float> firstPoint(const Polyline& shape)
{
    return shape.points.empty() ? std::pair<float, float>{0.0f, 0.0f} : shape.points.back();
}

// Whether a shape drawn on try `attempt` (from 1) is kept.
template <typename T>
inline bool keepPlaced(const T& shape, const pixel::Weighting& weights, std::uint32_t height, std::uint32_t attempt)
{
    if (attempt >= placementTries || weights.smallest == weights.largest || !weights.chances)
        return true;
    const std::pair<float, float> p = firstPoint(shape);
    const auto inside = [](float v, std::uint32_t size) {
        const std::int32_t i = static_cast<std::int32_t>(v);
        return i < 0 ? 0 : (std::uint32_t(i) >= size ? std::int32_t(size) - 1 : i);
    };
    const std::int32_t x = inside(p.first, weights.plane.width), y = inside(p.second, height);
    const std::uint32_t chance = weights.chances[std::size_t(std::uint32_t(y) >> pixel::placementTileShift) *
                                                     weights.chancesWide +
                                                 (std::uint32_t(x) >> pixel::placementTileShift)];
    return commonutil::randomRange(1, std::int32_t(pixel::placementChances)) <= std::int32_t(chance);
}

// The chances of the tiles of a width x height picture, a row of
// ceil(width / placementTile) tiles after another: with d a tile's
// weighted difference and m the largest, 1 + d * d * (placementChances - 1)
// / (m * m), truncated; placementChances each for a picture equal to its
// target. Returns the tiles a row.
std::uint32_t measurePlacement(pixel::Plane target, pixel::Plane current, pixel::Plane weights, std::uint32_t width,
                      std::uint32_t height, const pixel::WeightedKernels& kernels,
                      std::vector<std::uint32_t>& chances);

} // namespace detail
} // namespace core
} // namespace primova
