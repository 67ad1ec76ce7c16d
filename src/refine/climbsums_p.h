// SPDX-License-Identifier: MIT
// climbsums_p.h - the one pass over a candidate's pixels that gives its best
// colour and its change of the error, with all other shapes held fixed.
//
// With the picture below the shape exact (U), the shapes above it folded
// into a transmittance t (the product of their (257/256)(255 - a)/255 per
// pixel) and the residual R = target - picture without the shape, drawing
// the shape in colour c changes the final pixel by t (V(U, c) - U). V is the
// library's exact blend, linearised around the shape's colour c0 at the
// start of its climb: V(U, c) = V(U, c0) + g (c - c0), g = (257/256) a/255.
// Per channel k, with
//   E_k = R_k - t (V(U, c0) - U),  q = t g,
// the change of the squared error for x = c - c0 is
//   sum over pixels of (E_k - q x_k)^2 - R_k^2
//   = ee - 2 x_k qe_k + x_k^2 qq   (ee summed over all channels),
// so the best x_k is qe_k / qq and the change comes from five sums. The
// alpha channel has no free colour (x = 0): only its share of ee counts.
// E, t and sum_k R_k^2 are laid out once per climb over the shape's region
// (climbplanes_p.h); the pass reads nothing else, except for pieces listed
// more than once, which are worked out from U and R pixel by pixel.
//
// Sums are exact to the float operations written here: within a piece the
// pixel at offset i from its start adds to lane i % 8, in float; after the
// piece that brings the pixels summed in float to flushPixels or more, and
// at the end, every float lane is added to its double lane and cleared; the
// eight double lanes are added up in one fixed order. A piece listed more
// than once sums into float lanes of its own, added to the double lanes
// after it. The AVX2 and SIMD128 twins do the same operations in the same
// order, so all give the same bits. Their tiers: kernelset_p.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <primova/base/rgba.h>

#include "pixel/blend_p.h"
#include "pixel/tier_p.h"
#include "refine/pieces_p.h"

namespace primova {
namespace refine {

// What a re-climb reads. Region planes: pixel (x, y) at (x - x0) + (y - y0)
// * stride. Whole-picture planes (for repeated pieces): x + y * width.
struct ClimbView {
    const float* through;
    const float* error[4];
    const float* residualSquares;
    std::int32_t x0;
    std::int32_t y0;
    std::uint32_t stride;
    // The picture below and the residual, whole.
    const std::uint8_t* below;
    const float* residual[4];
    std::uint32_t width;
    // False when every alpha is 255: the alpha channel never changes.
    bool alphaChannel;
    // c0, its blend, its g, and the shape's keep factor.
    rgba color;
    pixel::BlendTerms blend;
    float gain;
    float keep;
    // Non-null and not empty: the shape's colour is one of these entries.
    const std::vector<rgba>* palette = nullptr;
};

// Where pixel (x, y) lies in the view's region planes.
inline std::size_t regionOffset(const ClimbView& view, std::int32_t x, std::int32_t y)
{
    return std::size_t(x - view.x0) + std::size_t(y - view.y0) * view.stride;
}

enum ClimbSum { SumQQ, SumQE, SumEE = SumQE + 3, SumCount };

struct ClimbSums {
    double sum[SumCount];
};

using ClimbSumsKernel = void (*)(const ClimbView&, const Piece*, std::size_t, ClimbSums&);

void climbSumsPlain(const ClimbView& view, const Piece* pieces, std::size_t count, ClimbSums& out);
#ifdef PRIMOVA_AVX2_KERNELS
PRIMOVA_AVX2 void climbSumsAvx2(const ClimbView& view, const Piece* pieces, std::size_t count, ClimbSums& out);
#endif
#ifdef PRIMOVA_SIMD128_KERNELS
void climbSumsSimd128(const ClimbView& view, const Piece* pieces, std::size_t count, ClimbSums& out);
#endif

constexpr std::int64_t flushPixels = 256;

// Double lanes of the eight float lanes, and how pieces listed more than
// once add to them: shared by every tier, which must agree to the bit.
struct ClimbLanes {
    double lane[SumCount][8];
};

void clearLanes(ClimbLanes& lanes);
// Eight lanes to one sum each, in the fixed order.
void finishLanes(const ClimbLanes& lanes, ClimbSums& out);
void addRepeatedPiece(const ClimbView& view, const Piece& piece, ClimbLanes& lanes);

} // namespace refine
} // namespace primova
