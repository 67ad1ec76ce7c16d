// SPDX-License-Identifier: MIT
// sweep_p.h - the two passes of a colour refit's Gauss-Seidel step over one
// shape's pixels: the sums of weight times residual, and the residual
// moved by weight times a colour's change.
//
// A shape's weights lie piece after piece, each piece padded with zeros to
// whole groups of eight; the residual planes have a group of room past
// their last pixel. The pixel at offset i of its piece adds to float lane
// i % 8 of its plane, piece after piece, and the lanes are added up in
// double in one fixed order: the AVX2 and SIMD128 twins make the same float
// operations in the same lanes, so all give the same bits. Their tiers:
// kernelset_p.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixel/tier_p.h"
#include "refine/pieces_p.h"

namespace primova {
namespace refine {

// Lanes of the three channels' sums.
struct SweepLanes {
    float lane[3][8];
};

// Adds a shape's weights times planes[k] at its pieces' pixels (width
// pixels a row) to lanes, for k = 0, 1, 2.
using SweepSums = void (*)(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                           const float* const* planes, SweepLanes& lanes);
// plane -= weight * change over the pieces' pixels (not their padding).
using SweepMove = void (*)(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                           float change, float* plane);

struct SweepKernels {
    SweepSums sums;
    SweepMove move;
};

void sweepSumsPlain(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                    const float* const* planes, SweepLanes& lanes);
void sweepMovePlain(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights, float change,
                    float* plane);
#ifdef PRIMOVA_AVX2_KERNELS
PRIMOVA_AVX2 void sweepSumsAvx2(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                                const float* const* planes, SweepLanes& lanes);
PRIMOVA_AVX2 void sweepMoveAvx2(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                                float change, float* plane);
#endif
#ifdef PRIMOVA_SIMD128_KERNELS
void sweepSumsSimd128(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                      const float* const* planes, SweepLanes& lanes);
void sweepMoveSimd128(const Piece* pieces, std::size_t count, std::uint32_t width, const float* weights,
                      float change, float* plane);
#endif

// The eight lanes of one sum added up in the fixed order.
double laneTotal(const float* lanes);

// Where a piece starts in a plane of `width` pixels a row, its pixels, and
// its pixels padded to whole groups of eight (its share of the weights).
inline std::size_t pixelOf(const Piece& p, std::uint32_t width)
{
    return std::size_t(std::uint32_t(p.x1) + std::uint32_t(p.y) * width);
}

inline std::size_t pieceLength(const Piece& p)
{
    return std::size_t(std::int64_t(p.x2) - p.x1 + 1);
}

inline std::size_t paddedLength(const Piece& p)
{
    return (pieceLength(p) + 7) / 8 * 8;
}

} // namespace refine
} // namespace primova
