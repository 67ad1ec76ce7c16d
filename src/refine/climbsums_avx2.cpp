// SPDX-License-Identifier: MIT
// climbsums_avx2.cpp - the candidate pass eight pixels at a time: the same
// float operations in the same lanes as climbSumsPlain.
#include "refine/climbsums_p.h"

#include "pixel/avx2_p.h"

#ifdef PRIMOVA_AVX2_KERNELS

namespace primova {
namespace refine {
namespace {

// Computes the same five sums with one vector for each, where vector lane i stands for float lane
// i of the plain pass. climbSumsAvx2 chooses the form with or without alpha once per call, and
// climbSumsOf then takes each piece in groups of eight and a masked rest. Repeated pieces and the
// final fold use the shared scalar code, so ClimbLanes is where both paths meet.
struct Lanes8 {
    __m256 qq, qe0, qe1, qe2, ee;
};

PRIMOVA_AVX2 inline void clear(Lanes8& f)
{
    f.qq = f.qe0 = f.qe1 = f.qe2 = f.ee = _mm256_setzero_ps();
}

// Eight pixels into the lanes. Masked-off lanes load 0 and add +0 to every
// sum.
template <bool Alpha>
PRIMOVA_AVX2 inline void addGroup(Lanes8& f, __m256 t, __m256 gain, const __m256* e, __m256 squares)
{
    const __m256 q = _mm256_mul_ps(t, gain);
    // Multiply and add stay two steps: a fused one rounds once and could differ from the plain
    // pass in the last bit.
    f.qq = _mm256_add_ps(f.qq, _mm256_mul_ps(q, q));
    f.qe0 = _mm256_add_ps(f.qe0, _mm256_mul_ps(q, e[0]));
    f.qe1 = _mm256_add_ps(f.qe1, _mm256_mul_ps(q, e[1]));
    f.qe2 = _mm256_add_ps(f.qe2, _mm256_mul_ps(q, e[2]));
    __m256 ee = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(e[0], e[0]), _mm256_mul_ps(e[1], e[1])),
                              _mm256_mul_ps(e[2], e[2]));
    // Without Alpha the caller leaves e[3] unset, so it must not be read outside this branch.
    if (Alpha)
        ee = _mm256_add_ps(ee, _mm256_mul_ps(e[3], e[3]));
    f.ee = _mm256_add_ps(f.ee, _mm256_sub_ps(ee, squares));
}

PRIMOVA_AVX2 inline void addLanes(double* l, __m256 v)
{
    // Widened before adding, so the running totals keep double precision; the low half goes to
    // l[0] to l[3], the high half to l[4] to l[7].
    const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(v));
    const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
    _mm256_storeu_pd(l, _mm256_add_pd(_mm256_loadu_pd(l), lo));
    _mm256_storeu_pd(l + 4, _mm256_add_pd(_mm256_loadu_pd(l + 4), hi));
}

PRIMOVA_AVX2 inline void flush(Lanes8& f, ClimbLanes& lanes)
{
    addLanes(lanes.lane[SumQQ], f.qq);
    addLanes(lanes.lane[SumQE], f.qe0);
    addLanes(lanes.lane[SumQE + 1], f.qe1);
    addLanes(lanes.lane[SumQE + 2], f.qe2);
    addLanes(lanes.lane[SumEE], f.ee);
    // Without this the next flush would count the same pixels again.
    clear(f);
}

// Lanes of the first 1 .. 7 lanes, from offset 8 - count.
alignas(32) const std::int32_t maskTable[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

template <bool Alpha>
PRIMOVA_AVX2 void climbSumsOf(const ClimbView& view, const Piece* pieces, std::size_t count, ClimbSums& out)
{
    ClimbLanes lanes;
    clearLanes(lanes);
    const __m256 gain = _mm256_set1_ps(view.gain);
    Lanes8 f;
    clear(f);
    std::int64_t pending = 0;
    __m256 e[4];
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& piece = pieces[i];
        if (piece.times != 1) {
            // Adds to the double lanes while f may still hold earlier pieces. Flushing f first
            // would reorder the additions and could change the bits.
            addRepeatedPiece(view, piece, lanes);
            continue;
        }
        const std::size_t at = regionOffset(view, piece.x1, piece.y);
        const float* t = view.through + at;
        const float* e0 = view.error[0] + at;
        const float* e1 = view.error[1] + at;
        const float* e2 = view.error[2] + at;
        const float* e3 = Alpha ? view.error[3] + at : nullptr;
        const float* s = view.residualSquares + at;
        const std::int64_t n = std::int64_t(piece.x2) - piece.x1 + 1;
        std::int64_t x = 0;
        // A piece of 21 pixels takes two rounds here and leaves x = 16 with five pixels for the
        // mask.
        for (; x + 8 <= n; x += 8) {
            e[0] = _mm256_loadu_ps(e0 + x);
            e[1] = _mm256_loadu_ps(e1 + x);
            e[2] = _mm256_loadu_ps(e2 + x);
            if (Alpha)
                e[3] = _mm256_loadu_ps(e3 + x);
            addGroup<Alpha>(f, _mm256_loadu_ps(t + x), gain, e, _mm256_loadu_ps(s + x));
        }
        if (x < n) {
            // With five pixels left the load starts at entry 3 of the table: five entries of -1,
            // then three zeros, so lanes 0 to 4 are on. A full load would take in pixels beyond
            // the piece and might run past the end of the plane.
            const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(maskTable + 8 - (n - x)));
            e[0] = _mm256_maskload_ps(e0 + x, mask);
            e[1] = _mm256_maskload_ps(e1 + x, mask);
            e[2] = _mm256_maskload_ps(e2 + x, mask);
            if (Alpha)
                e[3] = _mm256_maskload_ps(e3 + x, mask);
            // The squares need the mask as well, or ee - squares would take off residuals of
            // pixels outside the piece.
            addGroup<Alpha>(f, _mm256_maskload_ps(t + x, mask), gain, e, _mm256_maskload_ps(s + x, mask));
        }
        // Counts real pixels, not whole groups (21, not 24), so that flushes fall after the same
        // pieces as in the plain pass.
        pending += n;
        if (pending >= flushPixels) {
            flush(f, lanes);
            pending = 0;
        }
    }
    flush(f, lanes);
    finishLanes(lanes, out);
}

} // namespace

PRIMOVA_AVX2 void climbSumsAvx2(const ClimbView& view, const Piece* pieces, std::size_t count, ClimbSums& out)
{
    // Deciding here keeps the test out of the pixel loops.
    if (view.alphaChannel)
        climbSumsOf<true>(view, pieces, count, out);
    else
        climbSumsOf<false>(view, pieces, count, out);
}

} // namespace refine
} // namespace primova

#endif
