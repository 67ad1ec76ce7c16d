// SPDX-License-Identifier: MIT
// kernels_bench.cpp - the per-pixel kernels on realistic run lists.
//
// Every kernel runs over the same 1800 run lists (200 shapes of each kind,
// interleaved) and reports pixels per second. Beside it runs the memory-bound
// floor: one pass that only reads the target and current bytes of the same
// runs and adds them up. Each scoring kernel reports `x_floor`, its time per
// pixel over the floor's. Kernels run in three forms: the library's chosen
// kernel set (`fast`), the plain loops (`plain`) and the literal per-pixel
// definitions (`literal`, src/pixel/reference_p.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <primova/primova.h>
#include <primova/session/weights.h>
#include <primova/shape/shapekinds.h>

#include "benchdata.h"
#include "core/scoring_p.h"
#include "pixel/kernelset_p.h"
#include "pixel/reference_p.h"
#include "pixel/tier_p.h"
#include "pixel/weighted_p.h"
#include "rasterizer/polygonplain_p.h"
#include "rasterizer/scanconvert_p.h"
#include "rasterizer/truncate_p.h"

#ifdef PRIMOVA_AVX2_KERNELS
#include <immintrin.h>
#endif

using namespace primova;
using namespace primova_bench;
namespace cd = primova::core::detail;
namespace px = primova::pixel;

namespace {

// ---- The floor. ----

std::uint64_t floorPlain(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines)
{
    // The 64-bit total has ample room: one pixel adds at most 8 x 255 = 2040, four bytes from each
    // image.
    std::uint64_t sum = 0;
    for (const Scanline& line : lines) {
        // Empty runs must go before the byte count is formed. With x1 = 5 and x2 = 3 the length
        // comes to -1, which as an unsigned size would send the loop far past the image.
        if (line.x1 > line.x2)
            continue;
        // Pixels are four bytes each and rows follow one another without gaps. At width 256, x1 =
        // 10 and y = 2 give (10 + 512) x 4 = 2088. Nothing is checked here, so the runs must
        // already be clipped to the image, and both images must share one width.
        const std::size_t offset = (std::uint32_t(line.x1) + std::uint32_t(line.y) * target.getWidth()) * 4u;
        const std::uint8_t* t = target.data() + offset;
        const std::uint8_t* c = current.data() + offset;
        // Both ends belong to the run: x1 = 3, x2 = 5 is three pixels, 12 bytes.
        const std::size_t bytes = std::size_t(line.x2 - line.x1 + 1) * 4u;
        for (std::size_t i = 0; i < bytes; ++i)
            sum += std::uint32_t(t[i]) + c[i];
    }
    return sum;
}

#ifdef PRIMOVA_AVX2_KERNELS
// The same with the cheapest AVX2 reads: 16 bytes at a time, byte sums by
// vpsadbw, the last one to three pixels by masked loads as the kernels do.
PRIMOVA_AVX2 std::uint64_t floorAvx2(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines)
{
    // Four separate 64-bit sums, two fed by the target and two by the current image; they are
    // joined only after the last run.
    __m256i sum = _mm256_setzero_si256();
    const __m256i zero = _mm256_setzero_si256();
    for (const Scanline& line : lines) {
        if (line.x1 > line.x2)
            continue;
        const std::size_t offset = (std::uint32_t(line.x1) + std::uint32_t(line.y) * target.getWidth()) * 4u;
        const std::uint8_t* t = target.data() + offset;
        const std::uint8_t* c = current.data() + offset;
        // Signed, and widened before the subtraction, because the count is stepped down by four
        // and then compared with zero for the rest.
        std::int64_t n = std::int64_t(line.x2) - line.x1 + 1;
        // Four pixels are 16 bytes in each image. A run of 10 pixels takes two rounds and leaves n
        // = 2 for the masked step, with both pointers already standing on the ninth pixel.
        for (; n >= 4; n -= 4, t += 16, c += 16) {
            // Target bytes go in the low half and current bytes in the high half, so a single sum
            // instruction covers both images.
            const __m256i both = _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)),
                                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
            // The absolute difference from zero is the byte itself, so each group of eight bytes
            // gives its plain sum, at most 2040, already sitting in a 64-bit lane and ready to be
            // added.
            sum = _mm256_add_epi64(sum, _mm256_sad_epu8(both, zero));
        }
        if (n > 0) {
            // Lane i is set where i < n: for n = 2 the mask is on, on, off, off, and 8 bytes are
            // read. A full 16-byte load could run past the end of the pixel buffer when the run
            // ends at the last pixel of the image.
            const __m128i mask = _mm_cmpgt_epi32(_mm_set1_epi32(int(n)), _mm_setr_epi32(0, 1, 2, 3));
            // Lanes the mask leaves out load as zero, so they add nothing to the sum.
            const __m256i both =
                _mm256_setr_m128i(_mm_maskload_epi32(reinterpret_cast<const int*>(t), mask),
                                  _mm_maskload_epi32(reinterpret_cast<const int*>(c), mask));
            sum = _mm256_add_epi64(sum, _mm256_sad_epu8(both, zero));
        }
    }
    // The aligned store below faults on an address that is not a multiple of 32.
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}
#endif

using Pass = std::function<void(const std::vector<Scanline>& lines)>;

// Nanoseconds per pixel of one pass over every run list, best of a few tries.
double nanosPerPixel(const Pass& pass)
{
    // Fetched before the clock starts, because the first call builds the data and that must not
    // count as kernel time.
    const BenchData& data = benchData();
    double best = 1e300;
    // Seven tries of five passes each, keeping the fastest: interruptions by other work can only
    // make a try slower, so the minimum lies closest to the true cost.
    for (int attempt = 0; attempt < 7; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        for (int repeat = 0; repeat < 5; ++repeat)
            for (const std::vector<Scanline>& lines : data.mixed)
                pass(lines);
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        // The time covers five passes, hence the factor. With 1,000,000 pixels in the lists, 2.5
        // ms for a try is 0.5 ns per pixel.
        best = std::min(best, ns / (5.0 * double(data.mixedPixels)));
    }
    return best;
}

// Two conditions guard the AVX2 floor: the build must contain it, and the tier must run on this
// machine. Otherwise the plain loop sets the floor, and the ratios are then relative to that
// slower or differently compiled read.
std::uint64_t floorPass(const Bitmap& target, const Bitmap& current, const std::vector<Scanline>& lines)
{
#ifdef PRIMOVA_AVX2_KERNELS
    if (px::tierRuns(px::Tier::Avx2))
        return floorAvx2(target, current, lines);
#endif
    return floorPlain(target, current, lines);
}

// Measured at the first call and kept for the rest of the process, so the benchmarks over the
// mixed lists all divide by the same number and their ratios can be compared.
double floorNanosPerPixel()
{
    static const double ns = [] {
        const BenchData& data = benchData();
        std::uint64_t sink = 0;
        const double result =
            nanosPerPixel([&](const std::vector<Scanline>& lines) { sink += floorPass(data.target, data.current, lines); });
        // Gives the sums a use, so the compiler cannot drop the reads that are being timed.
        benchmark::DoNotOptimize(sink);
        return result;
    }();
    return ns;
}

// Runs `pass` over the given run lists per iteration; reports pixels per
// second, and the time per pixel over the floor's on the same lists.
void runPassesOn(benchmark::State& state, const std::vector<std::vector<Scanline>>& lists, std::uint64_t pixels,
                 double floorNs, const Pass& pass)
{
    // A clock of its own is needed because the counters below are worked out here, while the
    // library's own timing is reported separately.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (const std::vector<Scanline>& lines : lists)
            pass(lines);
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // The iteration count is read after the loop, when it is final. 100 iterations over 1,000,000
    // pixels in 50 ms make 0.5 ns per pixel; against a floor of 0.25 that is an x_floor of 2.
    const double perPixel = ns / (double(state.iterations()) * double(pixels));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels));
    state.counters["ns_per_px"] = perPixel;
    state.counters["x_floor"] = perPixel / floorNs;
}

// The floor is an argument, so it is measured before runPassesOn starts its clock; the first
// benchmark to run does not pay for it in its own time.
void runPasses(benchmark::State& state, const Pass& pass)
{
    const BenchData& data = benchData();
    runPassesOn(state, data.mixed, data.mixedPixels, floorNanosPerPixel(), pass);
}

// "plain", "fast" (the active tier) or the name of a tier that runs here.
const px::KernelSet& kernelsNamed(const std::string& name)
{
    if (name == "plain")
        return px::plainKernels();
    // A tier must both match by name and run here. Asking for a tier that cannot run therefore
    // ends at the active set below, not at kernels the machine lacks.
    for (const px::Tier tier : px::allTiers)
        if (name == px::tierName(tier) && px::tierRuns(tier))
            return *px::kernelsFor(tier);
    // "fast" arrives here because it is meant to match no tier name; so does any other unmatched
    // name, without an error.
    return px::activeKernels();
}

// A scratch image like a worker's, and the disjointness the rasterizer
// tells the search for each list.
struct Scratch {
    // Declared before the bitmap on purpose: members are initialised in declaration order, and the
    // bitmap is built from this vector's data pointer.
    std::vector<std::uint8_t> pixels;
    Bitmap bitmap;
    // Entry i belongs to list i of the mixed lists. Benchmarks that use it must walk both in step.
    std::vector<px::RunOverlap> overlap;
    Scratch() : pixels(benchData().currentImage.pixels), bitmap(benchData().current.getWidth(), benchData().current.getHeight(), pixels.data())
    {
        for (const auto& lines : benchData().mixed)
            overlap.push_back(px::runsAreDisjoint(lines, bitmap.getHeight()) ? px::RunOverlap::Disjoint
                                                                              : px::RunOverlap::Unknown);
    }
};

// Times the very pass the floor is made from, so x_floor should come out near 1. It tends to lie a
// little above, because this is a mean over the iterations while the floor is the best of seven
// tries; a larger gap is a sign of a noisy machine.
void BM_Floor(benchmark::State& state)
{
    const BenchData& data = benchData();
    std::uint64_t sink = 0;
    runPasses(state, [&](const std::vector<Scanline>& lines) { sink += floorPass(data.target, data.current, lines); });
    benchmark::DoNotOptimize(sink);
}

// Takes the plain loop whatever the machine offers. Where the floor uses AVX2, x_floor shows what
// those reads gain; elsewhere both are the same loop.
void BM_FloorPlainLoop(benchmark::State& state)
{
    const BenchData& data = benchData();
    std::uint64_t sink = 0;
    runPasses(state, [&](const std::vector<Scanline>& lines) { sink += floorPlain(data.target, data.current, lines); });
    benchmark::DoNotOptimize(sink);
}

void BM_ComputeColor(benchmark::State& state, std::string form)
{
    const BenchData& data = benchData();
    std::uint32_t sink = 0;
    if (form == "literal") {
        runPasses(state, [&](const std::vector<Scanline>& lines) {
            sink += reference::computeColor(data.target, data.current, lines, 128).r;
        });
    } else {
        // Looked up once, outside the timed passes, so the string comparisons do not count.
        const px::KernelSet& kernels = kernelsNamed(form);
        runPasses(state, [&](const std::vector<Scanline>& lines) {
            sink += cd::fitColor(data.target, data.current, lines, 128, kernels).r;
        });
    }
    benchmark::DoNotOptimize(sink);
}

void BM_DrawLines(benchmark::State& state, std::string form)
{
    // The scratch image is not restored between passes: shapes are painted over one another, and
    // later iterations blend onto pixels that already carry the colour.
    Scratch scratch;
    const rgba color{200, 120, 40, 128};
    if (form == "literal") {
        runPasses(state, [&](const std::vector<Scanline>& lines) { reference::drawLines(scratch.bitmap, color, lines); });
    } else {
        const px::KernelSet& kernels = kernelsNamed(form);
        // Derived from the colour once, before timing, so the kernel forms are charged for
        // blending alone, while the literal form is handed the bare colour for each list.
        const px::BlendTerms terms = px::makeBlendTerms(color);
        runPasses(state, [&](const std::vector<Scanline>& lines) {
            kernels.blend(scratch.bitmap.data(), scratch.bitmap.getWidth(), lines.data(), lines.size(), terms);
        });
    }
}

void BM_CopyLines(benchmark::State& state, std::string form)
{
    const BenchData& data = benchData();
    // Starts with the current image's pixels, the same image that is copied from, so the bytes
    // written equal those already there.
    Scratch scratch;
    if (form == "literal")
        runPasses(state, [&](const std::vector<Scanline>& lines) { reference::copyLines(scratch.bitmap, data.current, lines); });
    else
        runPasses(state, [&](const std::vector<Scanline>& lines) { copyLines(scratch.bitmap, data.current, lines); });
}

void BM_DifferencePartial(benchmark::State& state, std::string form)
{
    const BenchData& data = benchData();
    // Nothing is drawn into the scratch image here, so the images before and after hold the same
    // pixels.
    Scratch scratch;
    double sink = 0;
    if (form == "literal") {
        runPasses(state, [&](const std::vector<Scanline>& lines) {
            sink += reference::differencePartial(data.target, data.current, scratch.bitmap, data.score, lines);
        });
    } else {
        const px::KernelSet& kernels = kernelsNamed(form);
        runPasses(state, [&](const std::vector<Scanline>& lines) {
            // Two steps: the kernel returns the change of the error over the runs, and
            // scoreFromDelta turns it into a score starting from the score of the whole current
            // image.
            sink += cd::scoreFromDelta(data.target, data.score,
                                       kernels.differenceDelta(cd::planeOf(data.target), cd::planeOf(data.current),
                                                               cd::planeOf(scratch.bitmap), lines.data(), lines.size()));
        });
    }
    benchmark::DoNotOptimize(sink);
}

// core::defaultEnergyFunction itself: fit, copy, blend, score, writing the
// scratch image.
void BM_DefaultEnergyFunction(benchmark::State& state, std::string form)
{
    const BenchData& data = benchData();
    Scratch scratch;
    double sink = 0;
    if (form == "literal") {
        runPasses(state, [&](const std::vector<Scanline>& lines) {
            sink += reference::defaultEnergyFunction(lines, 128, data.target, data.current, scratch.bitmap, data.score);
        });
    } else {
        runPasses(state, [&](const std::vector<Scanline>& lines) {
            sink += core::defaultEnergyFunction(lines, 128, data.target, data.current, scratch.bitmap, data.score);
        });
    }
    benchmark::DoNotOptimize(sink);
}

// The default energy as the search computes it: the same score, no scratch
// image, with the rasterizer's word on repeated pixels.
void BM_SearchEnergy(benchmark::State& state, std::string form)
{
    const BenchData& data = benchData();
    Scratch scratch;
    const px::KernelSet& kernels = kernelsNamed(form);
    double sink = 0;
    // A pass is handed the run list but not its position, so the position is counted here to find
    // the matching overlap entry. This holds because runPassesOn visits the lists in order and
    // finishes each round: after entry 1799 of 1800 the index returns to 0.
    std::size_t index = 0;
    runPasses(state, [&](const std::vector<Scanline>& lines) {
        sink += cd::energyWithoutBuffer(data.target, data.current, lines, 128, data.score, scratch.overlap[index], kernels);
        index = index + 1 == scratch.overlap.size() ? 0 : index + 1;
    });
    benchmark::DoNotOptimize(sink);
}

// The same with the weights of the centre focus (scale 8): the weighted
// fit and the weighted change of the error, in the chosen or the plain
// weighted kernels (pixel/weighted_p.h).
void BM_WeightedSearchEnergy(benchmark::State& state, std::string form)
{
    const BenchData& data = benchData();
    Scratch scratch;
    const std::uint32_t w = data.target.getWidth(), h = data.target.getHeight();
    const std::vector<std::uint8_t> each =
        session::maskWeights(session::focusMask(session::Focus::Centre, w, h), 8);
    // One weight per byte, not per pixel, so the plane has the layout of the image data: the
    // weight of pixel 2 fills bytes 8 to 11.
    std::vector<std::uint8_t> plane(each.size() * 4);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < each.size(); ++i) {
        std::fill(plane.begin() + 4 * i, plane.begin() + 4 * i + 4, each[i]);
        // Counts each pixel's weight once, although the plane holds it four times.
        total += each[i];
    }
    // Holds a pointer into the plane, which must therefore outlive the passes and not be resized.
    const px::Weighting weights{{plane.data(), w}, total};
    const px::WeightedKernels& kernels =
        form == "plain" ? *px::weightedKernelsFor(px::Tier::Plain) : px::activeWeightedKernels();
    const px::Plane t = px::planeOf(data.target), c = px::planeOf(data.current);
    std::uint64_t sink = 0;
    std::size_t index = 0;
    runPasses(state, [&](const std::vector<Scanline>& lines) {
        // The colour has to be fitted first: the change of the error is that of drawing the list
        // in this very colour.
        const rgba color = px::weightedFitColor(t, c, weights, lines, 128, kernels);
        sink += px::weightedDrawnDelta(t, c, weights, h, lines, color, scratch.overlap[index], kernels);
        index = index + 1 == scratch.overlap.size() ? 0 : index + 1;
    });
    benchmark::DoNotOptimize(sink);
}

// The search's energy and the floor on the lists of one kind: where the
// ratio comes from. Short runs (lines, curves) cost per run, not per pixel.
void BM_SearchEnergyOfKind(benchmark::State& state, std::size_t kindIndex)
{
    const BenchData& data = benchData();
    // The index comes from the position in shapeKindTable at registration, so that table and the
    // kinds of the bench data must keep the same order, or a benchmark would report another kind
    // under its name.
    const KindRuns& runs = data.kinds[kindIndex];
    std::vector<px::RunOverlap> overlap;
    for (const auto& lines : runs.lines)
        overlap.push_back(px::runsAreDisjoint(lines, data.current.getHeight()) ? px::RunOverlap::Disjoint
                                                                                : px::RunOverlap::Unknown);
    // The shared floor would mislead here: it is an average over the mix, while reading one- or
    // two-pixel runs costs far more per pixel than reading long ones. The same seven tries of five
    // passes are therefore made on this kind's lists.
    std::uint64_t floorSink = 0;
    double floorBest = 1e300;
    for (int attempt = 0; attempt < 7; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        for (int repeat = 0; repeat < 5; ++repeat)
            for (const auto& lines : runs.lines)
                floorSink += floorPass(data.target, data.current, lines);
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        floorBest = std::min(floorBest, ns / (5.0 * double(runs.pixels)));
    }
    benchmark::DoNotOptimize(floorSink);
    double sink = 0;
    std::size_t index = 0;
    runPassesOn(state, runs.lines, runs.pixels, floorBest, [&](const std::vector<Scanline>& lines) {
        // No kernel set is passed, so the function's default applies.
        sink += cd::energyWithoutBuffer(data.target, data.current, lines, 128, data.score, overlap[index]);
        index = index + 1 == overlap.size() ? 0 : index + 1;
    });
    benchmark::DoNotOptimize(sink);
    state.counters["floor_ns_per_px"] = floorBest;
    std::uint64_t runCount = 0;
    for (const auto& lines : runs.lines)
        runCount += lines.size();
    // Tells how to read the ratio: 3000 pixels in 1000 runs make 3 per run, where the cost of
    // starting a run weighs heavily.
    state.counters["px_per_run"] = double(runs.pixels) / double(runCount);
}

// Rasterizing through the shapes' slots, as the plain search does (each
// call returns a new run list).
void BM_Rasterize(benchmark::State& state, std::size_t kindIndex)
{
    const KindRuns& runs = benchData().kinds[kindIndex];
    std::size_t sink = 0;
    // Each shape is passed to its own slot, and the summed list sizes give the results a use. The
    // pixel rate below relies on the count taken when the lists were made, so no counting is
    // timed.
    for (auto _ : state)
        for (const auto& shape : runs.shapes)
            sink += shape->rasterize(*shape).size();
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(runs.pixels));
    state.counters["px_per_shape"] = double(runs.pixels) / double(runs.shapes.size());
    // The value is per iteration; the flag multiplies it by the iterations and divides by the
    // time. 200 shapes, 1000 iterations and 0.1 s give 2,000,000 per second.
    state.counters["shapes_per_s"] =
        benchmark::Counter(double(runs.shapes.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Scan conversion alone of the polygons the rasterizer makes of the shapes
// (corners, vertices, outline points, truncated), into one reused run
// list: the library's (`fast`) against its plain twin (`plain`).
std::vector<std::vector<primova::detail::IntPoint>> polygonsOf(const KindRuns& runs)
{
    std::vector<std::vector<primova::detail::IntPoint>> polygons;
    for (const auto& shape : runs.shapes) {
        std::vector<std::pair<float, float>> points;
        if (runs.kind == ROTATED_RECTANGLE)
            points = getCornerPoints(static_cast<const RotatedRectangle&>(*shape));
        else if (runs.kind == ROTATED_ELLIPSE)
            points = getPointsOnRotatedEllipse(static_cast<const RotatedEllipse&>(*shape), 20);
        else {
            // The branch takes whatever is neither rectangle nor ellipse, and the cast is
            // unchecked, so callers may pass only triangles besides those two kinds.
            const auto& t = static_cast<const Triangle&>(*shape);
            points = {{t.x1, t.y1}, {t.x2, t.y2}, {t.x3, t.y3}};
        }
        std::vector<primova::detail::IntPoint> vertices;
        for (const auto& p : points)
            vertices.emplace_back(primova::detail::truncHeld(p.first), primova::detail::truncHeld(p.second));
        polygons.push_back(std::move(vertices));
    }
    return polygons;
}

void BM_ScanConvert(benchmark::State& state, ShapeTypes kind, bool fast)
{
    const BenchData& data = benchData();
    // The kind asked for must be among the bench data's kinds, since the pointer is dereferenced
    // right after the search.
    const KindRuns* runs = nullptr;
    for (const KindRuns& k : data.kinds)
        if (k.kind == kind)
            runs = &k;
    const auto polygons = polygonsOf(*runs);
    // The upper bounds are the last valid column and row, hence the -1: a 256 x 170 image gives
    // 255 and 169.
    const primova::detail::ClipBounds bounds{0, 0, std::int32_t(data.target.getWidth()) - 1,
                                             std::int32_t(data.target.getHeight()) - 1};
    primova::detail::RasterScratch scratch;
    std::vector<Scanline> out;
    std::size_t sink = 0, rows = 0;
    // An untimed round that counts the runs for rows_per_shape. It also lets the run list and the
    // left and right buffers grow before the timed loop.
    for (const auto& polygon : polygons) {
        out.clear();
        primova::detail::appendPolygonRunsPlain(polygon.data(), polygon.size(), out, &bounds, scratch.left,
                                                scratch.right);
        rows += out.size();
    }
    for (auto _ : state)
        for (const auto& polygon : polygons) {
            // Clearing keeps the vector's capacity, so the timed loop measures conversion and not
            // repeated allocation.
            out.clear();
            if (fast)
                primova::detail::appendPolygonRuns(polygon.data(), polygon.size(), out, &bounds, scratch);
            else
                primova::detail::appendPolygonRunsPlain(polygon.data(), polygon.size(), out, &bounds, scratch.left,
                                                        scratch.right);
            sink += out.size();
        }
    benchmark::DoNotOptimize(sink);
    state.counters["shapes_per_s"] =
        benchmark::Counter(double(polygons.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rows_per_shape"] = double(rows) / double(polygons.size());
}

void registerAll()
{
    benchmark::RegisterBenchmark("Floor/read_target_and_current", BM_Floor);
    benchmark::RegisterBenchmark("Floor/plain_loop", BM_FloorPlainLoop);
    for (const char* form : {"fast", "plain", "literal"}) {
        const std::string f = form;
        benchmark::RegisterBenchmark(("ComputeColor/" + f).c_str(), BM_ComputeColor, f);
        benchmark::RegisterBenchmark(("DrawLines/" + f).c_str(), BM_DrawLines, f);
        benchmark::RegisterBenchmark(("CopyLines/" + f).c_str(), BM_CopyLines, f);
        benchmark::RegisterBenchmark(("DifferencePartial/" + f).c_str(), BM_DifferencePartial, f);
        // The library's energy function takes no kernel set, so a "plain" entry would time the
        // same code as "fast".
        if (f != "plain")
            benchmark::RegisterBenchmark(("DefaultEnergyFunction/" + f).c_str(), BM_DefaultEnergyFunction, f);
        // These two have no literal branch; kernelsNamed would answer "literal" with the active
        // set and the result would carry the wrong label.
        if (f != "literal") {
            benchmark::RegisterBenchmark(("SearchEnergy/" + f).c_str(), BM_SearchEnergy, f);
            benchmark::RegisterBenchmark(("WeightedSearchEnergy/" + f).c_str(), BM_WeightedSearchEnergy, f);
        }
    }
    // Below the active tier, the other fast tiers of the two passes every
    // candidate pays, to compare with it.
    for (const px::Tier tier : px::allTiers) {
        // Plain is registered above and the active tier is what "fast" runs. A tier that cannot
        // run here must be left out, because its name would fall back to the active set.
        if (tier == px::Tier::Plain || tier == px::activeTier() || !px::tierRuns(tier))
            continue;
        const std::string f = px::tierName(tier);
        benchmark::RegisterBenchmark(("ComputeColor/" + f).c_str(), BM_ComputeColor, f);
        benchmark::RegisterBenchmark(("SearchEnergy/" + f).c_str(), BM_SearchEnergy, f);
    }
    // The kind table, not the registry's vectors: this runs while statics are
    // still being made, and the table is made when first asked for.
    const std::vector<ShapeKindInfo>& kinds = shapeKindTable();
    // Only the position k is handed on; the bench data is not touched until a benchmark runs,
    // which keeps the costly build out of static initialisation.
    for (std::size_t k = 0; k < kinds.size(); ++k)
        benchmark::RegisterBenchmark(("SearchEnergyOfKind/" + std::string(kinds[k].name)).c_str(),
                                     BM_SearchEnergyOfKind, k);
    for (std::size_t k = 0; k < kinds.size(); ++k)
        benchmark::RegisterBenchmark(("Rasterize/" + std::string(kinds[k].name)).c_str(), BM_Rasterize, k);
    const std::pair<ShapeTypes, const char*> polygonKinds[] = {
        {ROTATED_RECTANGLE, "rotated_rectangle"}, {TRIANGLE, "triangle"}, {ROTATED_ELLIPSE, "rotated_ellipse"}};
    for (const auto& kind : polygonKinds)
        for (const bool fast : {true, false})
            benchmark::RegisterBenchmark(
                ("ScanConvert/" + std::string(kind.second) + (fast ? "/fast" : "/plain")).c_str(), BM_ScanConvert,
                kind.first, fast);
}

// The initialiser calls registerAll for its effect and takes 0 from the comma operator. This
// happens during static initialisation, so the benchmarks are known before main starts to run
// them.
const int registered = (registerAll(), 0);

} // namespace
