// energy.cpp - the default candidate score: fit, copy, blend, score.
#include <primova/core/energy.h>

#include <primova/bitmap/drawlines.h>
#include <primova/core/colorfit.h>
#include <primova/core/difference.h>

namespace primova {
namespace core {

double defaultEnergyFunction(const std::vector<Scanline>& lines, std::uint32_t alpha, const Bitmap& target,
                             const Bitmap& current, Bitmap& buffer, double score)
{
    const rgba color = computeColor(target, current, lines, static_cast<std::uint8_t>(alpha & 0xffu));
    copyLines(buffer, current, lines);
    drawLines(buffer, color, lines);
    return differencePartial(target, current, buffer, score, lines);
}

} // namespace core
} // namespace primova
