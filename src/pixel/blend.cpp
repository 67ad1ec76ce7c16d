// SPDX-License-Identifier: MIT
// blend.cpp - the blend terms of a colour and the plain blend of runs.
#include "pixel/blend_p.h"

#include "pixel/plane_p.h"

namespace primova {
namespace pixel {

// Works out a colour's constants once, then blends them in place over each pixel of the runs. One
// BlendTerms serves two routes to the same result: aa and source for the plain loop here, inverse,
// offset and carry for the 16-bit vector kernels.
BlendTerms makeBlendTerms(rgba color)
{
    const std::uint32_t a = color.a;
    const std::uint32_t source[4] = {(color.r * 257u * a) / 255u, (color.g * 257u * a) / 255u,
                                     (color.b * 257u * a) / 255u, a * 257u};
    BlendTerms terms;
    terms.inverse = static_cast<std::uint16_t>(255u - a);
    terms.aa = (65535u - a * 257u) * 257u;
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t s = source[k];
        terms.offset[k] = static_cast<std::uint16_t>(s - (s >> 8));
        // Ranges from 1 to 256, so a byte would not hold it. With c = 255 and a = 128, s is 32896,
        // offset 32768 and carry 128; d = 200 then blends to 228.
        terms.carry[k] = static_cast<std::uint16_t>(256u - (s & 255u));
        // d * aa + source peaks at 65535 * 65535, which still fits 32 bits.
        terms.source[k] = s * 65535u;
    }
    return terms;
}

void blendPlain(std::uint8_t* image, std::uint32_t width, const Scanline* runs, std::size_t count,
                const BlendTerms& terms)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        std::uint8_t* p = image + offsetOf(run.x1, run.y, width);
        for (std::int32_t x = run.x1; x <= run.x2; ++x, p += 4) {
            p[0] = blendPlainChannel(p[0], terms.source[0], terms.aa);
            p[1] = blendPlainChannel(p[1], terms.source[1], terms.aa);
            p[2] = blendPlainChannel(p[2], terms.source[2], terms.aa);
            p[3] = blendPlainChannel(p[3], terms.source[3], terms.aa);
        }
    }
}

} // namespace pixel
} // namespace primova
