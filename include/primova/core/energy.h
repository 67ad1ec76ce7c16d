// SPDX-License-Identifier: MIT
// primova/core/energy.h - scoring one candidate.
//
// An EnergyFunction returns the score the current image would have with the
// candidate's runs drawn on it; lower is better. It may write `buffer`, a
// scratch bitmap with a store of its own. It is called from many worker
// threads at once, so it must be safe for concurrent calls.
//
// defaultEnergyFunction fits the colour, copies the runs from current into
// buffer, blends the colour there and scores incrementally.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/scanline.h>
#include <primova/export.h>

namespace primova {
namespace core {

using EnergyFunction = std::function<double(const std::vector<Scanline>& lines, std::uint32_t alpha,
                                            const Bitmap& target, const Bitmap& current, Bitmap& buffer,
                                            double score)>;

PRIMOVA_API double defaultEnergyFunction(const std::vector<Scanline>& lines, std::uint32_t alpha,
                                         const Bitmap& target, const Bitmap& current, Bitmap& buffer,
                                         double score);

} // namespace core
} // namespace primova
