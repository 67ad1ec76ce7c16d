// SPDX-License-Identifier: MIT
// climbplanes.cpp - laying out a climb's region planes.
#include "refine/climbplanes_p.h"

namespace primova {
namespace refine {

// Works out E and the summed squared residuals once for each pixel of a region, so that scoring a
// mutation only has to read them. The buffers are grown first, then the view is pointed at them,
// then they are filled row by row; x1 and y1 of the region are exclusive. The view owns nothing:
// its pointers into planes go stale when a later call has to grow them.
ClimbView prepareClimb(const RoundPlanes& round, const Box& region, const float* through, rgba c0,
                       ClimbPlanes& planes)
{
    const std::uint32_t stride = std::uint32_t(region.x1 - region.x0);
    const std::size_t area = std::size_t(stride) * std::size_t(region.y1 - region.y0);
    const int channels = round.alphaChannel ? 4 : 3;
    for (int k = 0; k < channels; ++k)
        if (planes.error[k].size() < area)
            planes.error[k].resize(area);
    if (planes.squares.size() < area)
        planes.squares.resize(area);

    ClimbView view;
    view.through = through;
    // Null for alpha without an alpha channel, so readers must check alphaChannel first.
    for (int k = 0; k < 4; ++k)
        view.error[k] = k < channels ? planes.error[k].data() : nullptr;
    view.residualSquares = planes.squares.data();
    view.x0 = region.x0;
    view.y0 = region.y0;
    view.stride = stride;
    view.below = round.below;
    for (int k = 0; k < 4; ++k)
        view.residual[k] = round.residual[k];
    view.width = round.width;
    view.alphaChannel = round.alphaChannel;
    view.color = c0;
    view.blend = pixel::makeBlendTerms(c0);
    view.gain = static_cast<float>(257.0 * c0.a / (256.0 * 255.0));
    view.keep = static_cast<float>(257.0 * (255 - c0.a) / (256.0 * 255.0));

    for (std::int32_t y = region.y0; y < region.y1; ++y) {
        const std::size_t row = std::size_t(y - region.y0) * stride;
        // Index in the whole picture, whereas row counts in the region's stride.
        const std::size_t from = std::size_t(std::uint32_t(region.x0) + std::uint32_t(y) * round.width);
        const std::uint8_t* u = round.below + from * 4;
        float* e[4];
        for (int k = 0; k < channels; ++k)
            e[k] = planes.error[k].data() + row;
        float* squares = planes.squares.data() + row;
        const float* t = through + row;
        for (std::uint32_t x = 0; x < stride; ++x, u += 4) {
            float sum = 0.0f;
            for (int k = 0; k < channels; ++k) {
                const float r = round.residual[k][from + x];
                const std::uint8_t v = pixel::blendPlainChannel(u[k], view.blend.source[k], view.blend.aa);
                // With r = 10, t = 0.5 and a blend that takes 100 to 120, E is 10 - 0.5 * 20 = 0:
                // drawing c0 removes the error here.
                e[k][x] = r - t[x] * static_cast<float>(std::int32_t(v) - std::int32_t(u[k]));
                sum = sum + r * r;
            }
            // Covers the same channels as E, so that ee - squares compares like with like.
            squares[x] = sum;
        }
    }
    return view;
}

} // namespace refine
} // namespace primova
