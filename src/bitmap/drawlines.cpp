// SPDX-License-Identifier: MIT
// drawlines.cpp - blending and copying scanline runs.
//
// The blend is 16-bit fixed point in unsigned 32-bit integers:
//   new = (d * (65535 - a*257) * 257 + s * 65535) / 65535 >> 8
// with s = c * 257 * a / 255 per colour channel and s = a * 257 for alpha.
// The per-pixel loop is the blend kernel of pixel/blend_p.h; a copy is one
// memmove per run.
#include <primova/bitmap/drawlines.h>

#include <cstdint>
#include <cstring>

#include "pixel/blend_p.h"
#include "pixel/kernelset_p.h"
#include "pixel/plane_p.h"

namespace primova {

void drawLines(Bitmap& image, rgba color, const std::vector<Scanline>& lines)
{
    const pixel::BlendTerms terms = pixel::makeBlendTerms(color);
    pixel::activeKernels().blend(image.data(), image.getWidth(), lines.data(), lines.size(), terms);
}

void copyLines(Bitmap& destination, const Bitmap& source, const std::vector<Scanline>& lines)
{
    std::uint8_t* const to = destination.data();
    const std::uint8_t* const from = source.data();
    const std::uint32_t toWidth = destination.getWidth();
    const std::uint32_t fromWidth = source.getWidth();
    for (const Scanline& line : lines) {
        if (line.x1 > line.x2)
            continue;
        const std::uint32_t count = std::uint32_t(line.x2 - line.x1) + 1u;
        std::memmove(to + pixel::offsetOf(line.x1, line.y, toWidth), from + pixel::offsetOf(line.x1, line.y, fromWidth),
                     count * 4u);
    }
}

} // namespace primova
