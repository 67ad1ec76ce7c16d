// SPDX-License-Identifier: MIT
// moments_avx2.cpp - the AVX2 product sums.
//
// A byte product fits a 16-bit lane unsigned (255 * 255 = 65025), so four
// pixels are multiplied in 16-bit lanes and widened into 32-bit lanes, which
// are folded into 64-bit totals before they can overflow.
#include "pixel/avx2_p.h"

#ifdef PRIMOVA_AVX2_KERNELS

namespace primova {
namespace pixel {
namespace {

using namespace avx2;

class MomentTotal {
public:
    PRIMOVA_AVX2 MomentTotal() : m_cc(_mm256_setzero_si256()), m_ct(_mm256_setzero_si256()) {}

    // Four pixels in 16-bit lanes (masked-off lanes zero).
    PRIMOVA_AVX2 void addGroup(__m256i t, __m256i c)
    {
        const __m256i cc = _mm256_mullo_epi16(c, c);
        const __m256i ct = _mm256_mullo_epi16(c, t);
        m_cc = _mm256_add_epi32(m_cc, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(cc)));
        m_cc = _mm256_add_epi32(m_cc, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(cc, 1)));
        m_ct = _mm256_add_epi32(m_ct, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(ct)));
        m_ct = _mm256_add_epi32(m_ct, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(ct, 1)));
        // A lane takes two products of at most 65025 a group.
        if (--m_room == 0)
            fold();
    }
    PRIMOVA_AVX2 void finish(MomentSums& out)
    {
        fold();
        for (int k = 0; k < 3; ++k) {
            out.currentSquared[k] += m_currentSquared[k];
            out.currentTarget[k] += m_currentTarget[k];
        }
    }

private:
    static constexpr std::int64_t groupRoom = 32768; // 2 * 65025 * 32768 < 2^32

    PRIMOVA_AVX2 void fold()
    {
        alignas(32) std::uint32_t cc[8];
        alignas(32) std::uint32_t ct[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(cc), m_cc);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ct), m_ct);
        // Lanes k and k + 4 hold channel k of alternate pixels.
        for (int k = 0; k < 3; ++k) {
            m_currentSquared[k] += std::int64_t(cc[k]) + cc[k + 4];
            m_currentTarget[k] += std::int64_t(ct[k]) + ct[k + 4];
        }
        m_cc = _mm256_setzero_si256();
        m_ct = _mm256_setzero_si256();
        m_room = groupRoom;
    }

    __m256i m_cc, m_ct;
    std::int64_t m_room = groupRoom;
    std::int64_t m_currentSquared[3] = {0, 0, 0};
    std::int64_t m_currentTarget[3] = {0, 0, 0};
};

} // namespace

PRIMOVA_AVX2 void momentsAvx2(Plane target, Plane current, const Scanline* runs, std::size_t count, MomentSums& out)
{
    MomentTotal sums;
    PixelQueue queue;
    for (std::size_t i = 0; i < count; ++i) {
        const RunStart run = runStart(runs[i], target, current);
        if (run.pixels == 0)
            continue;
        const std::uint8_t* t = run.target;
        const std::uint8_t* c = run.current;
        const std::int64_t n = run.pixels;
        if (n == 1) {
            if (queue.push(t, c)) {
                sums.addGroup(_mm256_cvtepu8_epi16(queue.t), _mm256_cvtepu8_epi16(queue.c));
                queue.clear();
            }
            continue;
        }
        for (std::int64_t g = n >> 2; g > 0; --g, t += 16, c += 16)
            sums.addGroup(widen(t), widen(c));
        if ((n & 3) != 0) {
            const __m128i mask = pixelMask(n & 3);
            sums.addGroup(widenMasked(t, mask), widenMasked(c, mask));
        }
    }
    // Unfilled lanes are zero.
    if (queue.count > 0)
        sums.addGroup(_mm256_cvtepu8_epi16(queue.t), _mm256_cvtepu8_epi16(queue.c));
    sums.finish(out);
}

} // namespace pixel
} // namespace primova

#endif
