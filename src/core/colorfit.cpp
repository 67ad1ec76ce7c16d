// colorfit.cpp - the colour that best fits a run list at a given alpha.
//
// Per pixel, (t - c) * factor + c * 257 is the 16-bit colour that, blended
// at alpha over c, gives t (factor = 65535 / alpha). The channel average,
// shifted back to 8 bits and clamped, is the fitted colour.
#include <primova/core/colorfit.h>

#include <cstdint>

namespace primova {
namespace core {

rgba computeColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                  std::uint8_t alpha)
{
    // Alpha 0 has no finite factor; nothing can be fitted through it.
    if (lines.empty() || alpha == 0)
        return rgba{0, 0, 0, 0};
    const std::int32_t factor = static_cast<std::int32_t>(65535.0f / static_cast<float>(alpha));

    std::int64_t sumR = 0, sumG = 0, sumB = 0, count = 0;
    const std::uint8_t* const t = target.data();
    const std::uint8_t* const c = current.data();
    const std::uint32_t tw = target.getWidth();
    const std::uint32_t cw = current.getWidth();
    for (const Scanline& line : lines) {
        if (line.x1 > line.x2)
            continue;
        const std::uint8_t* tp = t + (std::uint32_t(line.x1) + std::uint32_t(line.y) * tw) * 4u;
        const std::uint8_t* cp = c + (std::uint32_t(line.x1) + std::uint32_t(line.y) * cw) * 4u;
        for (std::int32_t x = line.x1; x <= line.x2; ++x, tp += 4, cp += 4) {
            sumR += (std::int32_t(tp[0]) - std::int32_t(cp[0])) * factor + std::int32_t(cp[0]) * 257;
            sumG += (std::int32_t(tp[1]) - std::int32_t(cp[1])) * factor + std::int32_t(cp[1]) * 257;
            sumB += (std::int32_t(tp[2]) - std::int32_t(cp[2])) * factor + std::int32_t(cp[2]) * 257;
        }
        count += std::int64_t(line.x2) - line.x1 + 1;
    }
    // Only empty runs: nothing to fit, as for an empty list.
    if (count == 0)
        return rgba{0, 0, 0, 0};

    auto channel = [count](std::int64_t sum) {
        std::int64_t v = (sum / count) >> 8;
        return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    };
    return rgba{channel(sumR), channel(sumG), channel(sumB), alpha};
}

} // namespace core
} // namespace primova
