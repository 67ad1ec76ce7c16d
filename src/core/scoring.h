// SPDX-License-Identifier: MIT
// scoring.h - the fast per-pixel kernels behind colour fitting, blending and
// scoring, and the buffer-free candidate score.
//
// Every kernel gives exactly what the literal definitions in
// scoring_reference.h give; only the arithmetic is rearranged, in integers:
// - the colour sums are linear, so sum((t - c) * f + c * 257) is computed as
//   f * (sum t - sum c) + 257 * sum c from plain byte sums;
// - the blend ((d * aa + s * 65535) / 65535) >> 8 is floor(m / 65280) with
//   m = 257 * (255 - a) * d + 255 * s, which splits into 16-bit steps (see
//   BlendTerms);
// - the change of the squared difference of a pixel that goes from b to a is
//   (t - a)^2 - (t - b)^2 = (b - a) * (2t - a - b);
// - score totals wrap modulo 2^64, so the per-pixel changes may be summed in
//   any order.
// A kernel set is chosen once per process: AVX2 where the processor has it,
// plain loops everywhere else.
//
// The functions are exported only so that the library's own tests and
// benchmarks can hold the kernel sets against each other; they are not part
// of the public interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <primova/bitmap/bitmap.h>
#include <primova/export.h>
#include <primova/rasterizer/scanline.h>

namespace primova {
namespace core {
namespace detail {

// Channel sums of target and current over the pixels of a run list, each
// listed pixel counted as often as it is listed.
struct ChannelSums {
    std::int64_t target[3] = {0, 0, 0};
    std::int64_t current[3] = {0, 0, 0};
    std::int64_t count = 0;
};

// The constants of one blend colour. With s the 16-bit source term of a
// channel and P = (255 - a) * d (exact in 16 bits), the blended channel is
//   v = P + offset + ((P + carry) >> 8)   (mod 2^16; v = floor(m / 256) + 1)
//   new = (v * 257) >> 16                 (= floor((v - 1) / 255))
// with offset = s - (s >> 8) and carry = 256 - (s & 255).
struct BlendTerms {
    std::uint16_t inverse;   // 255 - a
    std::uint16_t offset[4]; // per channel r, g, b, a
    std::uint16_t carry[4];
    std::uint32_t aa;        // the literal terms, for the plain kernels
    std::uint32_t source[4]; // s * 65535
};

BlendTerms makeBlendTerms(rgba color);

// Image pointers and widths as the kernels need them.
struct Plane {
    const std::uint8_t* data;
    std::uint32_t width;
};
inline Plane planeOf(const Bitmap& bitmap)
{
    return Plane{bitmap.data(), bitmap.getWidth()};
}

// One implementation of every kernel. Runs with x1 > x2 are skipped; all
// others must lie inside every image. The u64 results are sums of per-pixel
// changes of the squared difference, wrapped modulo 2^64.
struct KernelSet {
    const char* name;
    void (*sums)(Plane target, Plane current, const Scanline* runs, std::size_t count, ChannelSums& out);
    // Change of the squared difference when every pixel of the runs goes
    // from current to current blended with the terms (each pixel once).
    std::uint64_t (*blendDelta)(Plane target, Plane current, const Scanline* runs, std::size_t count,
                                const BlendTerms& terms);
    // The same, also writing the blended pixels into out.
    std::uint64_t (*blendDeltaStore)(Plane target, Plane current, std::uint8_t* out, std::uint32_t outWidth,
                                     const Scanline* runs, std::size_t count, const BlendTerms& terms);
    // In-place blend, run after run (a pixel listed twice is blended twice).
    void (*blend)(std::uint8_t* image, std::uint32_t width, const Scanline* runs, std::size_t count,
                  const BlendTerms& terms);
    // Change of the squared difference from before to after.
    std::uint64_t (*differenceDelta)(Plane target, Plane before, Plane after, const Scanline* runs,
                                     std::size_t count);
};

const KernelSet& plainKernels();
// Null when this build or this processor has no AVX2.
const KernelSet* avx2Kernels();
// The fastest set this processor runs.
const KernelSet& activeKernels();

// The fitted colour from channel sums, exactly as computeColor maps them.
rgba colorFromSums(const ChannelSums& sums, std::uint8_t alpha);

rgba fitColor(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines, std::uint8_t alpha,
              const KernelSet& kernels = activeKernels());

// What the caller knows of a run list: Disjoint when no pixel is listed
// twice, Unknown when that still has to be checked.
enum class RunOverlap { Unknown, Disjoint };

// True when no pixel of the runs is listed twice (runs must lie inside an
// image of `height` rows).
bool runsAreDisjoint(const std::vector<Scanline>& lines, std::uint32_t height);

// differencePartial(target, current, drawn, score, lines), where drawn is
// current after drawLines(drawn, color, lines), computed without writing
// any image.
double scoreDrawn(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines, rgba color,
                  double score, RunOverlap overlap, const KernelSet& kernels = activeKernels());

// defaultEnergyFunction without its scratch image: the same score, nothing
// written.
double energyWithoutBuffer(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines,
                           std::uint8_t alpha, double score, RunOverlap overlap,
                           const KernelSet& kernels = activeKernels());

// The score from the previous one and the wrapped change of the total.
double scoreFromDelta(const Bitmap& target, double score, std::uint64_t delta);

} // namespace detail
} // namespace core
} // namespace primova
