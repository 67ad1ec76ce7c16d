// SPDX-License-Identifier: MIT
// sweep.cpp - the plain sweep passes.
#include "refine/sweep_p.h"

namespace primova {
namespace refine {
// The sums pass adds weight times residual for three planes into the lanes, and the move pass
// later subtracts weight times one colour's change from one plane. Both walk the pieces in the
// same order with a weight pointer. The sums add to what the lanes already hold, so the caller
// sets their start.
void sweepSumsPlain(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                    const float* const* planes, SweepLanes& lanes)
{
    const float* w = weights;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = pixelOf(pieces[i], width);
        const std::size_t n = paddedLength(pieces[i]);
        for (int k = 0; k < 3; ++k) {
            const float* r = planes[k] + at;
            float* lane = lanes.lane[k];
            for (std::size_t x = 0; x < n; x += 8)
                for (std::size_t j = 0; j < 8; ++j)
                    lane[j] += w[x + j] * r[x + j];
        }
        w += n;
    }
}

void sweepMovePlain(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights, float change,
                    float* plane)
{
    const float* w = weights;
    for (std::size_t i = 0; i < count; ++i) {
        float* r = plane + pixelOf(pieces[i], width);
        const std::size_t n = pieceLength(pieces[i]);
        for (std::size_t x = 0; x < n; ++x)
            r[x] = r[x] - w[x] * change;
        // Skips the padding too: a 10-pixel piece owns 16 weights.
        w += paddedLength(pieces[i]);
    }
}

double laneTotal(const float* l)
{
    // Double addition is not associative, so regrouping these pairs could change the last bits.
    return ((double(l[0]) + double(l[4])) + (double(l[1]) + double(l[5]))) +
           ((double(l[2]) + double(l[6])) + (double(l[3]) + double(l[7])));
}

} // namespace refine
} // namespace primova
