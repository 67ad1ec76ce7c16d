// SPDX-License-Identifier: MIT
// energy.cpp - the plain blend-and-score passes, the overlap checks and the
// scoring of run lists that repeat pixels.
#include "pixel/energy_p.h"

#include <algorithm>
#include <utility>

#include "pixel/difference_p.h"
#include "pixel/pixelset_p.h"
#include "pixel/weighted_p.h"

namespace primova {
namespace pixel {
namespace {

// The change of the total when the runs are blended over current; with
// Store, each blended pixel is also written to out.
template <bool Store>
std::uint64_t blendDeltaRuns(Plane target, Plane current, std::uint8_t* out, std::uint32_t outWidth,
                             const Scanline* runs, std::size_t count, const BlendTerms& terms)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        std::uint8_t* o = Store ? out + offsetOf(run.x1, run.y, outWidth) : nullptr;
        std::int64_t delta = 0;
        for (std::int32_t x = run.x1; x <= run.x2; ++x, t += 4, c += 4) {
            std::int32_t change = 0;
            for (int k = 0; k < 4; ++k) {
                const std::uint8_t value = blendPlainChannel(c[k], terms.source[k], terms.aa);
                change += squareChange(t[k], c[k], value);
                if (Store)
                    o[k] = value;
            }
            if (Store)
                o += 4;
            delta += change;
        }
        total += std::uint64_t(delta);
    }
    return total;
}

// Per-thread scratch of the overlap checks; it only ever grows.
struct OverlapScratch {
    std::vector<std::uint32_t> rowStamps;
    std::uint32_t stamp = 0;
    PixelSet pixels;
    std::vector<Scanline> sorted;
    std::vector<Scanline> single;
    std::vector<std::pair<std::int64_t, std::int32_t>> events;
};

OverlapScratch& overlapScratch()
{
    thread_local OverlapScratch scratch;
    return scratch;
}

// True when every non-empty run lies on a row of its own (rows must be in
// 0..height-1; any other row answers false).
bool rowsAreDistinct(const std::vector<Scanline>& lines, std::uint32_t height, OverlapScratch& scratch)
{
    if (scratch.rowStamps.size() < height) {
        scratch.rowStamps.assign(height, 0);
        scratch.stamp = 0;
    }
    if (++scratch.stamp == 0) {
        std::fill(scratch.rowStamps.begin(), scratch.rowStamps.end(), 0);
        scratch.stamp = 1;
    }
    for (const Scanline& line : lines) {
        if (line.x1 > line.x2)
            continue;
        if (line.y < 0 || std::uint32_t(line.y) >= height || scratch.rowStamps[std::uint32_t(line.y)] == scratch.stamp)
            return false;
        scratch.rowStamps[std::uint32_t(line.y)] = scratch.stamp;
    }
    return true;
}

// For lists of one-pixel runs (lines and curves): true when no pixel is
// listed twice. False also when some run is longer than one pixel.
bool pixelsAreDistinct(const std::vector<Scanline>& lines, OverlapScratch& scratch)
{
    scratch.pixels.start(lines.size());
    for (const Scanline& line : lines) {
        if (line.x1 > line.x2)
            continue;
        if (line.x1 != line.x2 || !scratch.pixels.insert(line.x1, line.y))
            return false;
    }
    return true;
}

// The non-empty runs sorted by row and first column; true when no two of
// them share a pixel.
bool sortedAreDisjoint(const std::vector<Scanline>& lines, std::vector<Scanline>& sorted)
{
    sorted.clear();
    for (const Scanline& line : lines)
        if (line.x1 <= line.x2)
            sorted.push_back(line);
    std::sort(sorted.begin(), sorted.end(), [](const Scanline& a, const Scanline& b) {
        return a.y != b.y ? a.y < b.y : a.x1 < b.x1;
    });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].y == sorted[i - 1].y && sorted[i].x1 <= sorted[i - 1].x2)
            return false;
    return true;
}

// Pixels listed k > 1 times: blended k times, and counted k times (times
// their weight, with weights).
std::uint64_t repeatedDelta(Plane target, Plane current, const Plane* weights, std::int32_t y, std::int64_t x1,
                            std::int64_t x2, std::int32_t k, const BlendTerms& terms)
{
    std::int64_t delta = 0;
    for (std::int64_t x = x1; x <= x2; ++x) {
        const std::uint8_t* t = target.data + offsetOf(std::int32_t(x), y, target.width);
        const std::uint8_t* c = current.data + offsetOf(std::int32_t(x), y, current.width);
        std::uint8_t value[4] = {c[0], c[1], c[2], c[3]};
        for (std::int32_t i = 0; i < k; ++i)
            for (int j = 0; j < 4; ++j)
                value[j] = blendPlainChannel(value[j], terms.source[j], terms.aa);
        const std::int32_t change = squareChange(t[0], c[0], value[0]) + squareChange(t[1], c[1], value[1]) +
                                    squareChange(t[2], c[2], value[2]) + squareChange(t[3], c[3], value[3]);
        const std::int64_t w = weights ? weights->data[offsetOf(std::int32_t(x), y, weights->width)] : 1;
        delta += std::int64_t(k) * w * change;
    }
    return std::uint64_t(delta);
}

// The change of the total for runs that may repeat pixels: each row's runs
// are cut into pieces of equal multiplicity; the pieces listed once go to
// singleDelta in one list.
template <typename SingleDelta>
std::uint64_t overlappingDelta(Plane target, Plane current, const Plane* weights, const std::vector<Scanline>& sorted,
                               const BlendTerms& terms, OverlapScratch& scratch, SingleDelta&& singleDelta)
{
    std::uint64_t total = 0;
    scratch.single.clear();
    std::size_t i = 0;
    while (i < sorted.size()) {
        std::size_t j = i + 1;
        while (j < sorted.size() && sorted[j].y == sorted[i].y)
            ++j;
        const std::int32_t y = sorted[i].y;
        scratch.events.clear();
        for (std::size_t r = i; r < j; ++r) {
            scratch.events.emplace_back(sorted[r].x1, 1);
            scratch.events.emplace_back(std::int64_t(sorted[r].x2) + 1, -1);
        }
        std::sort(scratch.events.begin(), scratch.events.end());
        std::int32_t depth = 0;
        std::int64_t from = 0;
        for (const auto& event : scratch.events) {
            if (depth > 0 && event.first > from) {
                if (depth == 1)
                    scratch.single.emplace_back(y, std::int32_t(from), std::int32_t(event.first - 1));
                else
                    total += repeatedDelta(target, current, weights, y, from, event.first - 1, depth, terms);
            }
            depth += event.second;
            from = event.first;
        }
        i = j;
    }
    total += singleDelta(scratch.single.data(), scratch.single.size());
    return total;
}

} // namespace

std::uint64_t blendDeltaPlain(Plane target, Plane current, const Scanline* runs, std::size_t count,
                              const BlendTerms& terms)
{
    return blendDeltaRuns<false>(target, current, nullptr, 0, runs, count, terms);
}

std::uint64_t blendDeltaStorePlain(Plane target, Plane current, std::uint8_t* out, std::uint32_t outWidth,
                                   const Scanline* runs, std::size_t count, const BlendTerms& terms)
{
    return blendDeltaRuns<true>(target, current, out, outWidth, runs, count, terms);
}

bool runsAreDisjoint(const std::vector<Scanline>& lines, std::uint32_t height)
{
    OverlapScratch& scratch = overlapScratch();
    return rowsAreDistinct(lines, height, scratch) || pixelsAreDistinct(lines, scratch) ||
           sortedAreDisjoint(lines, scratch.sorted);
}

std::uint64_t drawnDelta(Plane target, Plane current, std::uint32_t height, const std::vector<Scanline>& lines,
                         rgba color, RunOverlap overlap, const KernelSet& kernels)
{
    const BlendTerms terms = makeBlendTerms(color);
    if (overlap == RunOverlap::Disjoint || runsAreDisjoint(lines, height))
        return kernels.blendDelta(target, current, lines.data(), lines.size(), terms);
    // runsAreDisjoint left this thread's scratch holding the sorted runs.
    OverlapScratch& scratch = overlapScratch();
    return overlappingDelta(target, current, nullptr, scratch.sorted, terms, scratch,
                            [&](const Scanline* runs, std::size_t count) {
                                return kernels.blendDelta(target, current, runs, count, terms);
                            });
}

std::uint64_t weightedDrawnDelta(Plane target, Plane current, const Weighting& weights, std::uint32_t height,
                                 const std::vector<Scanline>& lines, rgba color, RunOverlap overlap,
                                 const WeightedKernels& kernels)
{
    const BlendTerms terms = makeBlendTerms(color);
    if (overlap == RunOverlap::Disjoint || runsAreDisjoint(lines, height))
        return kernels.blendDelta(target, current, weights.plane, lines.data(), lines.size(), terms);
    OverlapScratch& scratch = overlapScratch();
    return overlappingDelta(target, current, &weights.plane, scratch.sorted, terms, scratch,
                            [&](const Scanline* runs, std::size_t count) {
                                return kernels.blendDelta(target, current, weights.plane, runs, count, terms);
                            });
}

} // namespace pixel
} // namespace primova
