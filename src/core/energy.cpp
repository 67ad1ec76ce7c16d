// SPDX-License-Identifier: MIT
// energy.cpp - the default candidate score: fit, copy, blend, score.
//
// When no pixel is listed twice, copying, blending and scoring are one pass
// that writes each blended pixel into buffer as it scores it; otherwise the
// three steps run one after the other, so a repeated pixel is blended twice
// as drawLines does.
#include <primova/core/energy.h>

#include <primova/bitmap/drawlines.h>

#include "core/scoring.h"

namespace primova {
namespace core {

double defaultEnergyFunction(const std::vector<Scanline>& lines, std::uint32_t alpha, const Bitmap& target,
                             const Bitmap& current, Bitmap& buffer, double score)
{
    const detail::KernelSet& kernels = detail::activeKernels();
    const rgba color = detail::fitColor(target, current, lines, static_cast<std::uint8_t>(alpha & 0xffu), kernels);
    const detail::BlendTerms terms = detail::makeBlendTerms(color);
    std::uint64_t delta;
    if (detail::runsAreDisjoint(lines, current.getHeight())) {
        delta = kernels.blendDeltaStore(detail::planeOf(target), detail::planeOf(current), buffer.data(),
                                        buffer.getWidth(), lines.data(), lines.size(), terms);
    } else {
        copyLines(buffer, current, lines);
        kernels.blend(buffer.data(), buffer.getWidth(), lines.data(), lines.size(), terms);
        delta = kernels.differenceDelta(detail::planeOf(target), detail::planeOf(current), detail::planeOf(buffer),
                                        lines.data(), lines.size());
    }
    return detail::scoreFromDelta(target, score, delta);
}

} // namespace core
} // namespace primova
