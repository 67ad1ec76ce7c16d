// SPDX-License-Identifier: MIT
// colorsums_avx2.cpp - the AVX2 channel sums.
//
// Byte sums go into 16-bit lanes, then 32-bit lanes, then 64-bit totals,
// each folded into the next before it can overflow, so the sums are exact
// for any run list.
#include "pixel/avx2_p.h"

#ifdef PRIMOVA_AVX2_KERNELS

namespace primova {
namespace pixel {
namespace {

using namespace avx2;

// Channel sums in 16-bit lanes, which take 256 groups of four pixels (255
// each), then in 32-bit lanes, which take 2^24 pixels, then in 64 bits.
class ChannelTotal {
public:
    PRIMOVA_AVX2 ChannelTotal()
        : m_t16(_mm256_setzero_si256()), m_c16(_mm256_setzero_si256()), m_t32(_mm256_setzero_si256()),
          m_c32(_mm256_setzero_si256())
    {
    }
    // Adds groups of four pixels from t and c, the last `tail` (0 to 3)
    // pixels masked.
    PRIMOVA_AVX2 void addRun(const std::uint8_t* t, const std::uint8_t* c, std::int64_t groups, std::int64_t tail)
    {
        m_pixels32 += std::uint64_t(groups * 4 + tail);
        __m256i t16 = m_t16, c16 = m_c16;
        while (groups > 0) {
            const std::int64_t stretch = groups < m_room ? groups : m_room;
            for (std::int64_t i = 0; i < stretch; ++i, t += 16, c += 16) {
                t16 = _mm256_add_epi16(t16, widen(t));
                c16 = _mm256_add_epi16(c16, widen(c));
            }
            groups -= stretch;
            m_room -= stretch;
            if (m_room == 0) {
                m_t16 = t16;
                m_c16 = c16;
                fold16();
                t16 = m_t16;
                c16 = m_c16;
            }
        }
        if (tail > 0) {
            const __m128i mask = pixelMask(tail);
            t16 = _mm256_add_epi16(t16, widenMasked(t, mask));
            c16 = _mm256_add_epi16(c16, widenMasked(c, mask));
            --m_room;
        }
        m_t16 = t16;
        m_c16 = c16;
        if (m_room == 0)
            fold16();
    }
    // One group of four (or, masked to zero, fewer) pixels.
    PRIMOVA_AVX2 void addGroup(__m256i t, __m256i c, std::uint32_t pixels)
    {
        m_pixels32 += pixels;
        m_t16 = _mm256_add_epi16(m_t16, t);
        m_c16 = _mm256_add_epi16(m_c16, c);
        if (--m_room == 0)
            fold16();
    }
    PRIMOVA_AVX2 void finish(ChannelSums& out)
    {
        fold16();
        fold32();
        for (int k = 0; k < 3; ++k) {
            out.target[k] += m_target[k];
            out.current[k] += m_current[k];
        }
    }

private:
    PRIMOVA_AVX2 void fold16()
    {
        m_t32 = _mm256_add_epi32(m_t32, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(m_t16)));
        m_t32 = _mm256_add_epi32(m_t32, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(m_t16, 1)));
        m_c32 = _mm256_add_epi32(m_c32, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(m_c16)));
        m_c32 = _mm256_add_epi32(m_c32, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(m_c16, 1)));
        m_t16 = _mm256_setzero_si256();
        m_c16 = _mm256_setzero_si256();
        m_room = 256;
        if (m_pixels32 >= (std::uint64_t(1) << 24))
            fold32();
    }
    PRIMOVA_AVX2 void fold32()
    {
        alignas(32) std::uint32_t t[8];
        alignas(32) std::uint32_t c[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(t), m_t32);
        _mm256_store_si256(reinterpret_cast<__m256i*>(c), m_c32);
        // Lanes k and k + 4 hold channel k of alternate pixels.
        for (int k = 0; k < 3; ++k) {
            m_target[k] += std::int64_t(t[k]) + t[k + 4];
            m_current[k] += std::int64_t(c[k]) + c[k + 4];
        }
        m_t32 = _mm256_setzero_si256();
        m_c32 = _mm256_setzero_si256();
        m_pixels32 = 0;
    }

    __m256i m_t16, m_c16, m_t32, m_c32;
    std::int64_t m_room = 256;
    std::uint64_t m_pixels32 = 0;
    std::int64_t m_target[3] = {0, 0, 0};
    std::int64_t m_current[3] = {0, 0, 0};
};

} // namespace

PRIMOVA_AVX2 void sumsAvx2(Plane target, Plane current, const Scanline* runs, std::size_t count, ChannelSums& out)
{
    ChannelTotal sums;
    PixelQueue queue;
    std::int64_t pixels = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const RunStart run = runStart(runs[i], target, current);
        if (run.pixels == 0)
            continue;
        const std::uint8_t* t = run.target;
        const std::uint8_t* c = run.current;
        const std::int64_t n = run.pixels;
        pixels += n;
        if (n == 1) {
            if (queue.push(t, c)) {
                sums.addGroup(_mm256_cvtepu8_epi16(queue.t), _mm256_cvtepu8_epi16(queue.c), 4);
                queue.clear();
            }
            continue;
        }
        sums.addRun(t, c, n >> 2, n & 3);
    }
    // Unfilled lanes are zero.
    if (queue.count > 0)
        sums.addGroup(_mm256_cvtepu8_epi16(queue.t), _mm256_cvtepu8_epi16(queue.c), std::uint32_t(queue.count));
    sums.finish(out);
    out.count += pixels;
}

} // namespace pixel
} // namespace primova

#endif
