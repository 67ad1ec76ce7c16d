// SPDX-License-Identifier: MIT
// energy_simd128.cpp - the SIMD128 blend-and-score passes: blend four pixels
// at a time, take the change of their squared difference and, for the
// default energy, store them.
#include "pixel/simd128_p.h"

#ifdef PRIMOVA_SIMD128_KERNELS

namespace primova {
namespace pixel {

using namespace simd128;

// Blends a colour over runs of current and returns the resulting change of the squared difference
// against target, working in groups of four pixels. The scoring pass collects one-pixel runs in a
// queue and takes run tails through tailOf; the storing pass uses neither, because its writes must
// land exactly on the run's pixels. Both gather their changes in ChangeLanes and reduce them once
// at the end.
std::uint64_t blendDeltaSimd128(Plane target, Plane current, const Scanline* runs, std::size_t count,
                                const BlendTerms& terms)
{
    // The tail offset found with this width is applied to both images, so the narrower one sets
    // the limit.
    const std::uint32_t width = target.width < current.width ? target.width : current.width;
    const Terms k = loadTerms(terms);
    ChangeLanes lanes;
    PixelQueue queue;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        if (n == 1) {
            // push returns true when the queue holds a full group, which is then scored without a
            // mask and cleared so that no pixel counts twice.
            if (queue.push(t, c)) {
                const Quad c16 = widen(queue.c);
                lanes.add(change(widen(queue.t), c16, blend(c16, k)));
                queue.clear();
            }
            continue;
        }
        forGroups(n >> 2, lanes, [&](std::ptrdiff_t at) {
            const Quad c16 = widen(c + at);
            return change(widen(t + at), c16, blend(c16, k));
        });
        // Lanes outside the tail change nothing, whatever they hold.
        Tail tail;
        if (tailOf(run.x1, n, width, tail)) {
            const Quad c16 = widen(c + tail.offset);
            lanes.add(changeMasked(widen(t + tail.offset), c16, blend(c16, k), widenMask(tail.pixels)));
        } else {
            // This branch loads from the run's first pixel, so it suits only runs of 2 or 3
            // pixels, for which forGroups did nothing. The mask is needed because blending can
            // change the lanes past n.
            const Quad c16 = widenPixels(c, n);
            lanes.add(changeMasked(widenPixels(t, n), c16, blend(c16, k), pixelMask(n)));
        }
    }
    // Scores the pixels left in the queue after the last run; without this step they would be
    // missing from the total.
    if (queue.count > 0) {
        const Quad c16 = widen(queue.c);
        lanes.add(changeMasked(widen(queue.t), c16, blend(c16, k), queue.mask()));
    }
    return lanes.total();
}

// Also writes the blended pixels to out, whose rows are outWidth pixels long. One-pixel runs take
// the tail path here, with no whole groups before it.
std::uint64_t blendDeltaStoreSimd128(Plane target, Plane current, std::uint8_t* out, std::uint32_t outWidth,
                                     const Scanline* runs, std::size_t count, const BlendTerms& terms)
{
    const Terms k = loadTerms(terms);
    ChangeLanes lanes;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        std::uint8_t* o = out + offsetOf(run.x1, run.y, outWidth);
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        forGroups(n >> 2, lanes, [&](std::ptrdiff_t at) {
            const Quad c16 = widen(c + at);
            const Quad blended = blend(c16, k);
            wasm_v128_store(o + at, narrow(blended));
            return change(widen(t + at), c16, blended);
        });
        // The tail starts right after the last whole group and is loaded and stored by pixel
        // count, so nothing outside the run is written. For n = 7, one group is followed by 3
        // pixels at byte 16.
        if (n & 3) {
            const std::int64_t done = 16 * (n >> 2);
            const Quad c16 = widenPixels(c + done, n & 3);
            const Quad blended = blend(c16, k);
            storePixels(o + done, narrow(blended), n & 3);
            lanes.add(changeMasked(widenPixels(t + done, n & 3), c16, blended, pixelMask(n & 3)));
        }
    }
    return lanes.total();
}

} // namespace pixel
} // namespace primova

#endif
