// SPDX-License-Identifier: MIT
// render.cpp - drawing a run anew in bands of rows, with its exact totals.
#include "refine/render_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/blend_p.h"
#include "pixel/difference_p.h"
#include "pixel/kernelset_p.h"

namespace primova {
namespace refine {
namespace {

// A pixel listed k times is blended k times.
std::int64_t repeatedChange(const std::uint8_t* t, std::uint8_t* p, std::uint32_t times,
                            const pixel::BlendTerms& terms)
{
    // Four channels change by at most 4 * 255 * 255 = 260100 in either direction, which fits 32
    // bits.
    std::int32_t change = 0;
    for (int k = 0; k < 4; ++k) {
        std::uint8_t value = p[k];
        // The blend is repeated rather than folded into one step because every pass gives a whole
        // byte, which the next pass starts from.
        for (std::uint32_t i = 0; i < times; ++i)
            value = pixel::blendPlainChannel(value, terms.source[k], terms.aa);
        // Measured from the old byte straight to the final one, so it must come before p[k] is
        // overwritten.
        change += pixel::squareChange(t[k], p[k], value);
        p[k] = value;
    }
    return change;
}

// The weighted squared difference of `count` pixels from pixel `first` on.
std::uint64_t weightedTotal(const Canvas& canvas, const std::uint8_t* picture, std::size_t first, std::size_t count)
{
    std::uint64_t total = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        // One pixel's sum is at most 260100; the weight is widened to 64 bits before multiplying.
        std::uint32_t sum = 0;
        for (int k = 0; k < 4; ++k) {
            const std::int32_t d = std::int32_t(canvas.target.data[4 * i + k]) - picture[4 * i + k];
            sum += std::uint32_t(d * d);
        }
        total += std::uint64_t(canvas.weights[i]) * sum;
    }
    return total;
}

} // namespace

// The change may be negative and is returned modulo 2^64. A change of -5 comes back as 2^64 - 5,
// and adding that to a total of 100 wraps round to 95, so callers should only add it to a total.
std::uint64_t drawPieces(const Canvas& canvas, std::uint8_t* picture, const std::vector<Piece>& pieces, rgba color,
                         std::int32_t y0, std::int32_t y1)
{
    // Kept per thread to reuse its memory between calls; it still holds the previous call's runs
    // until cleared.
    thread_local std::vector<Scanline> single;
    single.clear();
    const pixel::BlendTerms terms = pixel::makeBlendTerms(color);
    std::uint64_t total = 0;
    const bool weighted = !canvas.weights.empty();
    // The pieces must be sorted by row: the loop starts at the first one on row y0 or below and
    // stops at the first one at y1.
    for (std::size_t i = firstOnRow(pieces, y0); i < pieces.size() && pieces[i].y < y1; ++i) {
        const Piece& piece = pieces[i];
        if (weighted) {
            // Pixel by pixel, each change times its weight.
            for (std::int32_t x = piece.x1; x <= piece.x2; ++x) {
                // A byte offset at four bytes a pixel, hence at / 4 for the weight.
                const std::size_t at = pixel::offsetOf(x, piece.y, canvas.width);
                // Multiplied as signed 64-bit numbers, so that a negative change stays negative
                // until the final cast.
                total += std::uint64_t(std::int64_t(canvas.weights[at / 4]) *
                                       repeatedChange(canvas.target.data + at, picture + at, piece.times, terms));
            }
            continue;
        }
        // Single runs are collected for one kernel call after the loop. Drawing them later is
        // harmless, as all pieces of a layer share the same blend terms.
        if (piece.times == 1) {
            single.emplace_back(piece.y, piece.x1, piece.x2);
            continue;
        }
        std::int64_t change = 0;
        for (std::int32_t x = piece.x1; x <= piece.x2; ++x) {
            const std::size_t at = pixel::offsetOf(x, piece.y, canvas.width);
            change += repeatedChange(canvas.target.data + at, picture + at, piece.times, terms);
        }
        total += std::uint64_t(change);
    }
    // The kernel reads and writes the same buffer, so it blends in place. With weights, single is
    // empty here.
    const pixel::Plane current{picture, canvas.width};
    total += pixel::activeKernels().blendDeltaStore(canvas.target, current, picture, canvas.width, single.data(),
                                                    single.size(), terms);
    return total;
}

void render(const Canvas& canvas, const std::vector<Layer>& layers, Team& team, Rendering& out)
{
    const Bands bands = bandsOf(canvas.height, team);
    const std::size_t n = layers.size();
    out.picture.resize(canvas.pixels() * 4);
    std::vector<std::uint64_t> starts(bands.count, 0);
    // One slot per band and layer. A band writes just its own slots and its own rows, so the
    // threads need no lock.
    std::vector<std::uint64_t> changes(std::size_t(bands.count) * n, 0);
    team.forEach(bands.count, [&](std::uint32_t band, std::uint32_t) {
        const std::int32_t y0 = bands.first(band), y1 = bands.last(band);
        // A band without rows leaves its zeros, which add nothing to the sums below.
        if (y0 >= y1)
            return;
        const std::size_t from = pixel::offsetOf(0, y0, canvas.width);
        const std::size_t bytes = pixel::offsetOf(0, y1, canvas.width) - from;
        // The rows must hold the start before its difference is measured and before the first
        // layer is blended over them.
        std::memcpy(out.picture.data() + from, canvas.start.data() + from, bytes);
        starts[band] = canvas.weights.empty()
                           ? pixel::squaredDifferenceTotal(canvas.target.data + from, out.picture.data() + from,
                                                           std::uint32_t(bytes))
                           : weightedTotal(canvas, out.picture.data(), from / 4, bytes / 4);
        // Layers go in run order within the band, since each blends over what the earlier ones
        // left.
        for (std::size_t i = 0; i < n; ++i) {
            team.checkStop();
            changes[band * n + i] = drawPieces(canvas, out.picture.data(), layers[i].pieces, layers[i].color, y0, y1);
        }
    });
    out.startTotal = 0;
    for (std::uint64_t s : starts)
        out.startTotal += s;
    out.totals.assign(n, 0);
    std::uint64_t total = out.startTotal;
    for (std::size_t i = 0; i < n; ++i) {
        // The bands' changes are summed per layer. From a start total of 1000, changes of -300 and
        // +50 in two bands give 750 after that layer; a wrapped negative change comes out right in
        // the unsigned sum.
        for (std::uint32_t band = 0; band < bands.count; ++band)
            total += changes[band * n + i];
        out.totals[i] = total;
    }
}

// The root mean square difference over width * height * 4 channels, scaled to 0 .. 1. For 2 x 1
// pixels with every channel off by 255, the total is 8 * 65025 = 520200 and the score is 1.
double scoreOfTotal(std::uint64_t total, std::uint32_t width, std::uint32_t height)
{
    return std::sqrt(static_cast<double>(total) /
                     ((static_cast<double>(width) * static_cast<double>(height)) * 4.0)) /
           255.0;
}

} // namespace refine
} // namespace primova
