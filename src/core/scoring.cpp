// SPDX-License-Identifier: MIT
// scoring.cpp - the plain kernels, the choice of kernel set and the
// buffer-free candidate score.
#include "core/scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/scoring_reference.h"

namespace primova {
namespace core {
namespace detail {
namespace {

// Byte offset of pixel (x, y), in the 32-bit arithmetic of Bitmap::getPixel.
inline std::size_t offsetOf(std::int32_t x, std::int32_t y, std::uint32_t width)
{
    return std::size_t((std::uint32_t(x) + std::uint32_t(y) * width) * 4u);
}

inline std::int32_t squareChange(std::int32_t t, std::int32_t from, std::int32_t to)
{
    return (t - to) * (t - to) - (t - from) * (t - from);
}

void sumsPlain(Plane target, Plane current, const Scanline* runs, std::size_t count, ChannelSums& out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* c = current.data + offsetOf(run.x1, run.y, current.width);
        const std::int64_t n = std::int64_t(run.x2) - run.x1 + 1;
        std::uint64_t tr = 0, tg = 0, tb = 0, cr = 0, cg = 0, cb = 0;
        for (std::int64_t x = 0; x < n; ++x, t += 4, c += 4) {
            tr += t[0];
            tg += t[1];
            tb += t[2];
            cr += c[0];
            cg += c[1];
            cb += c[2];
        }
        out.target[0] += std::int64_t(tr);
        out.target[1] += std::int64_t(tg);
        out.target[2] += std::int64_t(tb);
        out.current[0] += std::int64_t(cr);
        out.current[1] += std::int64_t(cg);
        out.current[2] += std::int64_t(cb);
        out.count += n;
    }
}

inline std::uint8_t blendPlain(std::uint32_t d, std::uint32_t source, std::uint32_t aa)
{
    return static_cast<std::uint8_t>(((d * aa + source) / 65535u) >> 8);
}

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
                const std::uint8_t value = blendPlain(c[k], terms.source[k], terms.aa);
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

void blendPlainRuns(std::uint8_t* image, std::uint32_t width, const Scanline* runs, std::size_t count,
                    const BlendTerms& terms)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        std::uint8_t* p = image + offsetOf(run.x1, run.y, width);
        for (std::int32_t x = run.x1; x <= run.x2; ++x, p += 4) {
            p[0] = blendPlain(p[0], terms.source[0], terms.aa);
            p[1] = blendPlain(p[1], terms.source[1], terms.aa);
            p[2] = blendPlain(p[2], terms.source[2], terms.aa);
            p[3] = blendPlain(p[3], terms.source[3], terms.aa);
        }
    }
}

std::uint64_t differenceDeltaPlain(Plane target, Plane before, Plane after, const Scanline* runs,
                                   std::size_t count)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Scanline& run = runs[i];
        if (run.x1 > run.x2)
            continue;
        const std::uint8_t* t = target.data + offsetOf(run.x1, run.y, target.width);
        const std::uint8_t* b = before.data + offsetOf(run.x1, run.y, before.width);
        const std::uint8_t* a = after.data + offsetOf(run.x1, run.y, after.width);
        std::int64_t delta = 0;
        for (std::int32_t x = run.x1; x <= run.x2; ++x, t += 4, b += 4, a += 4) {
            std::int32_t change = 0;
            for (int k = 0; k < 4; ++k)
                change += squareChange(t[k], b[k], a[k]);
            delta += change;
        }
        total += std::uint64_t(delta);
    }
    return total;
}

const KernelSet plainSet = {"plain", sumsPlain, blendDeltaPlain, blendDeltaStorePlain, blendPlainRuns,
                            differenceDeltaPlain};

// Per-thread scratch of the overlap checks; it only ever grows.
struct OverlapScratch {
    std::vector<std::uint32_t> rowStamps;
    std::uint32_t stamp = 0;
    // An open-addressing set of pixels; a slot is in use when its stamp is
    // the current one, so starting a new set clears nothing.
    std::vector<std::uint64_t> pixelKeys;
    std::vector<std::uint32_t> pixelStamps;
    std::uint32_t pixelStamp = 0;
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
    std::size_t capacity = 64;
    while (capacity < lines.size() * 2)
        capacity *= 2;
    if (scratch.pixelKeys.size() < capacity) {
        scratch.pixelKeys.assign(capacity, 0);
        scratch.pixelStamps.assign(capacity, 0);
        scratch.pixelStamp = 0;
    }
    if (++scratch.pixelStamp == 0) {
        std::fill(scratch.pixelStamps.begin(), scratch.pixelStamps.end(), 0);
        scratch.pixelStamp = 1;
    }
    const std::size_t mask = scratch.pixelKeys.size() - 1;
    for (const Scanline& line : lines) {
        if (line.x1 > line.x2)
            continue;
        if (line.x1 != line.x2)
            return false;
        const std::uint64_t key = (std::uint64_t(std::uint32_t(line.x1)) << 32) | std::uint32_t(line.y);
        std::size_t slot = std::size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        while (scratch.pixelStamps[slot] == scratch.pixelStamp) {
            if (scratch.pixelKeys[slot] == key)
                return false;
            slot = (slot + 1) & mask;
        }
        scratch.pixelStamps[slot] = scratch.pixelStamp;
        scratch.pixelKeys[slot] = key;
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

// Pixels listed k > 1 times: blended k times, and counted k times.
std::uint64_t repeatedDelta(Plane target, Plane current, std::int32_t y, std::int64_t x1, std::int64_t x2,
                            std::int32_t k, rgba color)
{
    std::int64_t delta = 0;
    for (std::int64_t x = x1; x <= x2; ++x) {
        const std::uint8_t* t = target.data + offsetOf(std::int32_t(x), y, target.width);
        const std::uint8_t* c = current.data + offsetOf(std::int32_t(x), y, current.width);
        rgba value{c[0], c[1], c[2], c[3]};
        for (std::int32_t i = 0; i < k; ++i)
            value = reference::blendPixel(value, color);
        const std::int32_t change = squareChange(t[0], c[0], value.r) + squareChange(t[1], c[1], value.g) +
                                    squareChange(t[2], c[2], value.b) + squareChange(t[3], c[3], value.a);
        delta += std::int64_t(k) * change;
    }
    return std::uint64_t(delta);
}

// The change of the total for runs that may repeat pixels: each row's runs
// are cut into pieces of equal multiplicity.
std::uint64_t overlappingDelta(Plane target, Plane current, const std::vector<Scanline>& sorted, rgba color,
                               const BlendTerms& terms, OverlapScratch& scratch, const KernelSet& kernels)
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
                    total += repeatedDelta(target, current, y, from, event.first - 1, depth, color);
            }
            depth += event.second;
            from = event.first;
        }
        i = j;
    }
    total += kernels.blendDelta(target, current, scratch.single.data(), scratch.single.size(), terms);
    return total;
}

} // namespace

BlendTerms makeBlendTerms(rgba color)
{
    const std::uint32_t a = color.a;
    const std::uint32_t source[4] = {(color.r * 257u * a) / 255u, (color.g * 257u * a) / 255u,
                                     (color.b * 257u * a) / 255u, a * 257u};
    BlendTerms terms;
    terms.inverse = static_cast<std::uint16_t>(255u - a);
    terms.aa = (65535u - a * 257u) * 257u;
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t s = source[k];
        terms.offset[k] = static_cast<std::uint16_t>(s - (s >> 8));
        terms.carry[k] = static_cast<std::uint16_t>(256u - (s & 255u));
        terms.source[k] = s * 65535u;
    }
    return terms;
}

const KernelSet& plainKernels()
{
    return plainSet;
}

const KernelSet& activeKernels()
{
    static const KernelSet& chosen = avx2Kernels() ? *avx2Kernels() : plainSet;
    return chosen;
}

rgba colorFromSums(const ChannelSums& sums, std::uint8_t alpha)
{
    if (sums.count == 0 || alpha == 0)
        return rgba{0, 0, 0, 0};
    const std::int64_t factor = static_cast<std::int32_t>(65535.0f / static_cast<float>(alpha));
    auto channel = [&](int k) {
        // sum of (t - c) * factor + c * 257 over the pixels.
        const std::int64_t sum = factor * (sums.target[k] - sums.current[k]) + 257 * sums.current[k];
        const std::int64_t v = (sum / sums.count) >> 8;
        return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    };
    return rgba{channel(0), channel(1), channel(2), alpha};
}

rgba fitColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines, std::uint8_t alpha,
              const KernelSet& kernels)
{
    if (lines.empty() || alpha == 0)
        return rgba{0, 0, 0, 0};
    ChannelSums sums;
    kernels.sums(planeOf(target), planeOf(current), lines.data(), lines.size(), sums);
    return colorFromSums(sums, alpha);
}

bool runsAreDisjoint(const std::vector<Scanline>& lines, std::uint32_t height)
{
    OverlapScratch& scratch = overlapScratch();
    return rowsAreDistinct(lines, height, scratch) || pixelsAreDistinct(lines, scratch) ||
           sortedAreDisjoint(lines, scratch.sorted);
}

double scoreFromDelta(const Bitmap& target, double score, std::uint64_t delta)
{
    const double n = static_cast<double>(static_cast<std::uint32_t>(target.getWidth() * target.getHeight() * 4u));
    std::uint64_t total = static_cast<std::uint64_t>((score * 255.0) * (score * 255.0) * n);
    total += delta;
    return std::sqrt(static_cast<double>(total) / n) / 255.0;
}

double scoreDrawn(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines, rgba color,
                  double score, RunOverlap overlap, const KernelSet& kernels)
{
    const BlendTerms terms = makeBlendTerms(color);
    const Plane t = planeOf(target), c = planeOf(current);
    if (overlap == RunOverlap::Disjoint || runsAreDisjoint(lines, current.getHeight()))
        return scoreFromDelta(target, score, kernels.blendDelta(t, c, lines.data(), lines.size(), terms));
    // runsAreDisjoint left this thread's scratch holding the sorted runs.
    OverlapScratch& scratch = overlapScratch();
    return scoreFromDelta(target, score, overlappingDelta(t, c, scratch.sorted, color, terms, scratch, kernels));
}

double energyWithoutBuffer(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                           std::uint8_t alpha, double score, RunOverlap overlap, const KernelSet& kernels)
{
    const rgba color = fitColor(target, current, lines, alpha, kernels);
    return scoreDrawn(target, current, lines, color, score, overlap, kernels);
}

} // namespace detail
} // namespace core
} // namespace primova
