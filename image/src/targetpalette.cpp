// SPDX-License-Identifier: MIT
// targetpalette.cpp - a palette of the target's own colours.
#include <primova/image/targetpalette.h>

#include <primova/image/quantize.h>
#include <primova/session/palette.h>

namespace primova::image {

// Builds a palette from the target's pixels: their red, green and blue are packed into a sample,
// alpha ignored, and Palette reduces it for the checked size. The result's length is whatever
// Palette reports, so callers should not assume it equals count.
std::vector<primova::rgba> targetPalette(const std::uint8_t* pixels, std::size_t pixelCount, long long count)
{
    const std::size_t n = primova::session::checkedPaletteSize(count);
    std::vector<std::uint32_t> sample;
    sample.reserve(pixelCount);
    for (std::size_t i = 0; i < pixelCount; ++i)
        sample.push_back(packRgb(pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2]));
    const Palette palette(std::move(sample), n);
    std::vector<primova::rgba> colours;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::uint32_t rgb = palette.colour(i);
        // Each cast keeps the low byte: 0x123456 gives 0x12, 0x34 and 0x56.
        colours.push_back(primova::rgba{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255});
    }
    return colours;
}

} // namespace primova::image
