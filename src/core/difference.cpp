// difference.cpp - full and incremental image difference.
//
// The score is sqrt(sum of squared channel differences / (w * h * 4)) / 255.
// differencePartial rebuilds the sum from the previous score, adds the change
// on the runs' pixels (wrapping modulo 2^64) and takes the root again.
#include <primova/core/difference.h>

#include <cmath>
#include <cstdint>

#include "fatal.h"

namespace primova {
namespace core {

double differenceFull(const Bitmap& first, const Bitmap& second)
{
    PRIMOVA_CHECK(first.getWidth() == second.getWidth());
    PRIMOVA_CHECK(first.getHeight() == second.getHeight());
    const std::uint32_t w = first.getWidth();
    const std::uint32_t h = first.getHeight();
    const std::uint8_t* p = first.data();
    const std::uint8_t* q = second.data();
    const std::uint32_t bytes = w * h * 4u;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < bytes; i += 4) {
        const std::int32_t dr = std::int32_t(p[i]) - q[i];
        const std::int32_t dg = std::int32_t(p[i + 1]) - q[i + 1];
        const std::int32_t db = std::int32_t(p[i + 2]) - q[i + 2];
        const std::int32_t da = std::int32_t(p[i + 3]) - q[i + 3];
        total += std::uint32_t(dr * dr + dg * dg + db * db + da * da);
    }
    return std::sqrt(static_cast<double>(total) / ((static_cast<double>(w) * static_cast<double>(h)) * 4.0)) /
           255.0;
}

double differencePartial(const Bitmap& target, const Bitmap& before, const Bitmap& after, double score,
                         const std::vector<Scanline>& lines)
{
    const double n = static_cast<double>(static_cast<std::uint32_t>(target.getWidth() * target.getHeight() * 4u));
    std::uint64_t total = static_cast<std::uint64_t>((score * 255.0) * (score * 255.0) * n);
    const std::uint8_t* const t = target.data();
    const std::uint8_t* const b = before.data();
    const std::uint8_t* const a = after.data();
    const std::uint32_t tw = target.getWidth(), bw = before.getWidth(), aw = after.getWidth();
    for (const Scanline& line : lines) {
        if (line.x1 > line.x2)
            continue;
        const std::uint32_t x = std::uint32_t(line.x1), y = std::uint32_t(line.y);
        const std::uint8_t* tp = t + (x + y * tw) * 4u;
        const std::uint8_t* bp = b + (x + y * bw) * 4u;
        const std::uint8_t* ap = a + (x + y * aw) * 4u;
        std::int64_t delta = 0;
        for (std::int32_t i = line.x1; i <= line.x2; ++i, tp += 4, bp += 4, ap += 4) {
            std::int32_t afterTerm = 0, beforeTerm = 0;
            for (int c = 0; c < 4; ++c) {
                const std::int32_t da = std::int32_t(tp[c]) - ap[c];
                const std::int32_t db = std::int32_t(tp[c]) - bp[c];
                afterTerm += da * da;
                beforeTerm += db * db;
            }
            delta += afterTerm - beforeTerm;
        }
        // Wrapping addition: exact whenever the true total is not negative.
        total += static_cast<std::uint64_t>(delta);
    }
    return std::sqrt(static_cast<double>(total) / n) / 255.0;
}

} // namespace core
} // namespace primova
