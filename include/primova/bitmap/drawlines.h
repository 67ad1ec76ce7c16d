// SPDX-License-Identifier: MIT
// primova/bitmap/drawlines.h - blend and copy scanline runs.
//
// drawLines blends a colour over every pixel of a run list in 16-bit fixed
// point (each channel moves toward the colour by a/255). copyLines copies the
// pixels of a run list from source to destination. Neither checks that the
// runs lie inside the bitmaps; the rasterizer's output always does.
#pragma once

#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/scanline.h>
#include <primova/export.h>

namespace primova {

PRIMOVA_API void drawLines(Bitmap& image, rgba color, const std::vector<Scanline>& lines);
PRIMOVA_API void copyLines(Bitmap& destination, const Bitmap& source, const std::vector<Scanline>& lines);

} // namespace primova
