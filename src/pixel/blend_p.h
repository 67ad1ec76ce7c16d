// SPDX-License-Identifier: MIT
// blend_p.h - blending a colour over runs: the kernel behind drawLines.
//
// The literal blend of a channel is ((d * aa + s * 65535) / 65535) >> 8 with
// aa = (65535 - a * 257) * 257, s = c * 257 * a / 255 for a colour channel
// and s = a * 257 for alpha. The plain kernel computes exactly that, from
// terms worked out once per colour. The AVX2 kernel uses that the literal
// value is floor(m / 65280) with m = 257 * (255 - a) * d + 255 * s, which
// splits into 16-bit steps (see BlendTerms); the SIMD128 kernel takes the
// same steps. All equal reference::drawLines bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/base/rgba.h>
#include <primova/base/scanline.h>

namespace primova {
namespace pixel {

// The constants of one blend colour. With s the 16-bit source term of a
// channel and P = (255 - a) * d (exact in 16 bits), the blended channel is
//   v = P + offset + ((P + carry) >> 8)   (mod 2^16; v = floor(m / 256) + 1)
//   new = (v * 257) >> 16                 (= floor((v - 1) / 255))
// with offset = s - (s >> 8) and carry = 256 - (s & 255). Since m is at most
// 257 * 255 * 255, v never exceeds 65279.
struct BlendTerms {
    std::uint16_t inverse;   // 255 - a
    std::uint16_t offset[4]; // per channel r, g, b, a
    std::uint16_t carry[4];
    std::uint32_t aa;        // the literal terms, for the plain kernels
    std::uint32_t source[4]; // s * 65535
};

BlendTerms makeBlendTerms(rgba color);

// One channel d blended by the literal terms (source = terms.source[k]).
inline std::uint8_t blendPlainChannel(std::uint32_t d, std::uint32_t source, std::uint32_t aa)
{
    return static_cast<std::uint8_t>(((d * aa + source) / 65535u) >> 8);
}

// In-place blend of every run of `image` (width pixels a row), run after
// run, so a pixel listed twice is blended twice. Runs with x1 > x2 are
// skipped; all others must lie inside the image. The AVX2 twin is blendAvx2
// (avx2_p.h).
void blendPlain(std::uint8_t* image, std::uint32_t width, const Scanline* runs, std::size_t count,
                const BlendTerms& terms);

} // namespace pixel
} // namespace primova
