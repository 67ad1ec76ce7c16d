// SPDX-License-Identifier: MIT
// blend_simd128.cpp - the SIMD128 blend of runs, four pixels at a time.
#include "pixel/simd128_p.h"

#ifdef PRIMOVA_SIMD128_KERNELS

namespace primova {
namespace pixel {

using namespace simd128;

void blendSimd128(std::uint8_t* image, std::uint32_t width, const Scanline* runs, std::size_t count,
                  const BlendTerms& terms)
{
    const Terms k = loadTerms(terms);
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        std::uint8_t* p = image + offsetOf(run.x1, run.y, width);
        std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        for (; n >= 4; n -= 4, p += 16)
            wasm_v128_store(p, narrow(blend(widen(p), k)));
        if (n > 0)
            storePixels(p, narrow(blend(widenPixels(p, n), k)), n);
    }
}

} // namespace pixel
} // namespace primova

#endif
