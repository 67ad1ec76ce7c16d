// SPDX-License-Identifier: MIT
// blend_avx2.cpp - the AVX2 blend of runs, four pixels at a time.
#include "pixel/avx2_p.h"

#ifdef PRIMOVA_AVX2_KERNELS

namespace primova {
namespace pixel {

using namespace avx2;

// Takes the runs in list order and stores each group before the next is loaded, so a pixel listed
// again blends over its earlier result.
PRIMOVA_AVX2 void blendAvx2(std::uint8_t* image, std::uint32_t width, const Scanline* runs, std::size_t count,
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
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), narrow(blend16(widen(p), k)));
        // A run of 7 pixels takes one full group and leaves n = 3; the masked load and partial
        // store touch only those three, never the neighbours or memory past the image.
        if (n > 0) {
            const __m128i mask = pixelMask(n);
            storePixels(p, narrow(blend16(widenMasked(p, mask), k)), n);
        }
    }
}

} // namespace pixel
} // namespace primova

#endif
