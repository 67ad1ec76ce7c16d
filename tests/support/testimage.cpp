// SPDX-License-Identifier: MIT
// testimage.cpp - where the test photos lie and the box filter that scales
// them; the decoding itself is pngimage.cpp's (or, in WebAssembly, rawimage.cpp's).
#include "testimage.h"

#include <algorithm>

namespace primova_test {

// Finds test pictures by name under a data directory fixed at build time, loads them through
// loadPng, and shrinks them by averaging blocks of source pixels.
std::string dataPath(const std::string& name)
{
    return std::string(PRIMOVA_TEST_DATA_DIR) + "/" + name;
}

Image loadTestImage(const std::string& name)
{
    return loadPng(dataPath(name));
}

Image resized(const Image& image, std::uint32_t maxSide)
{
    std::uint32_t longer = std::max(image.width, image.height);
    // Small images come back as an unchanged copy; nothing is ever enlarged.
    if (longer <= maxSide)
        return image;
    Image out;
    // A very thin image would otherwise round down to no columns.
    out.width = std::max<std::uint32_t>(1, image.width * maxSide / longer);
    out.height = std::max<std::uint32_t>(1, image.height * maxSide / longer);
    out.pixels.resize(std::size_t(out.width) * out.height * 4);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        // Neighbouring boxes share their bounds, so no source row is skipped or counted twice: 5
        // rows into 2 gives 0..2 and 2..5, ends exclusive.
        std::uint32_t y0 = y * image.height / out.height, y1 = std::max(y0 + 1, (y + 1) * image.height / out.height);
        for (std::uint32_t x = 0; x < out.width; ++x) {
            std::uint32_t x0 = x * image.width / out.width, x1 = std::max(x0 + 1, (x + 1) * image.width / out.width);
            std::uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
            for (std::uint32_t sy = y0; sy < y1; ++sy)
                for (std::uint32_t sx = x0; sx < x1; ++sx, ++n)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += image.pixels[(std::size_t(sy) * image.width + sx) * 4 + c];
            // The mean is rounded down, so 255 and 0 average to 127.
            for (int c = 0; c < 4; ++c)
                out.pixels[(std::size_t(y) * out.width + x) * 4 + c] = static_cast<std::uint8_t>(sum[c] / n);
        }
    }
    return out;
}

} // namespace primova_test
