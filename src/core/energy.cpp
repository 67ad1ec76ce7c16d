// SPDX-License-Identifier: MIT
// energy.cpp - the default candidate score: fit, copy, blend, score.
//
// When no pixel is listed twice, copying, blending and scoring are one pass
// that writes each blended pixel into buffer as it scores it; otherwise the
// three steps run one after the other, so a repeated pixel is blended twice
// as drawLines does. The passes are the kernels of pixel/.
#include <primova/core/energy.h>

#include <primova/bitmap/drawlines.h>

#include "pixel/blend_p.h"
#include "pixel/colorsums_p.h"
#include "pixel/difference_p.h"
#include "pixel/energy_p.h"
#include "pixel/kernelset_p.h"
#include "pixel/plane_p.h"

namespace primova {
namespace core {

double defaultEnergyFunction(const std::vector<Scanline>& lines, std::uint32_t alpha, const Bitmap& target,
                             const Bitmap& current, Bitmap& buffer, double score)
{
    const pixel::KernelSet& kernels = pixel::activeKernels();
    const pixel::Plane t = pixel::planeOf(target), c = pixel::planeOf(current);
    const rgba color = pixel::fitColor(t, c, lines, static_cast<std::uint8_t>(alpha & 0xffu), kernels);
    const pixel::BlendTerms terms = pixel::makeBlendTerms(color);
    std::uint64_t delta;
    if (pixel::runsAreDisjoint(lines, current.getHeight())) {
        delta = kernels.blendDeltaStore(t, c, buffer.data(), buffer.getWidth(), lines.data(), lines.size(), terms);
    } else {
        copyLines(buffer, current, lines);
        kernels.blend(buffer.data(), buffer.getWidth(), lines.data(), lines.size(), terms);
        delta = kernels.differenceDelta(t, c, pixel::planeOf(buffer), lines.data(), lines.size());
    }
    return pixel::scoreFromDelta(target.getWidth(), target.getHeight(), score, delta);
}

} // namespace core
} // namespace primova
