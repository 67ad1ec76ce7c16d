// SPDX-License-Identifier: MIT
// primova/core/difference.h - the score: RMS of all channel differences / 255.
//
// differenceFull compares two whole bitmaps of equal size (fatal otherwise).
// differencePartial updates a score after `before` became `after` on the
// pixels of `lines` only, in time proportional to those pixels.
#pragma once

#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/scanline.h>
#include <primova/export.h>

namespace primova {
namespace core {

PRIMOVA_API double differenceFull(const Bitmap& first, const Bitmap& second);
PRIMOVA_API double differencePartial(const Bitmap& target, const Bitmap& before, const Bitmap& after, double score,
                                     const std::vector<Scanline>& lines);

} // namespace core
} // namespace primova
