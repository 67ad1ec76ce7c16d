// SPDX-License-Identifier: MIT
// primova/image/targetpalette.h - the colours of a palette run taken from
// the picture searched, the same way in every front end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <primova/base/rgba.h>

namespace primova::image {

// `count` colours of the target's RGBA pixels as the search sees them
// (premultiplied when it has transparency), by median cut over every pixel (quantize.h): the
// distinct colours themselves when there are no more than count. Alpha 255.
// Throws session::OptionError("palette", ...) unless count is 1 to
// session::maxPaletteColours.
std::vector<primova::rgba> targetPalette(const std::uint8_t* pixels, std::size_t pixelCount, long long count);

} // namespace primova::image
