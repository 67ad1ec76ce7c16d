// SPDX-License-Identifier: MIT
// search_bench.cpp - one search, and whole steps, at threadCount 1.
//
// Searches use the benchmark photo and its current image with 50 candidates
// and 100 mutations at alpha 128, every kind allowed. The variants show the
// paths: the library's own placement and energy (value shapes, no scratch
// image; what a runner's step searches with no creator given), a caller's
// creator (the default creator, which the search only calls), a caller's
// energy function, or both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include <primova/primova.h>

#include "benchdata.h"
#include "core/search_p.h"
#include "pixel/reference_p.h"
#include "shape/placement_p.h"

using namespace primova;
using namespace primova_bench;

namespace {

// The placement of a runner's step with the default options on the photo.
primova::detail::Placement wholePlacement(ShapeTypes kinds, const Bitmap& target)
{
    return {kinds, {0, 0, std::int32_t(target.getWidth()) - 1, std::int32_t(target.getHeight()) - 1}};
}

// The default energy as a caller's function: the path with a scratch image.
double callerEnergy(const std::vector<Scanline>& lines, std::uint32_t alpha, const Bitmap& target,
                    const Bitmap& current, Bitmap& buffer, double score)
{
    return core::defaultEnergyFunction(lines, alpha, target, current, buffer, score);
}

void BM_BestHillClimbState(benchmark::State& state, bool ownCreator, bool ownEnergy)
{
    const BenchData& data = benchData();
    const primova::detail::Placement placement = wholePlacement(static_cast<ShapeTypes>(0), data.target);
    const ShapeCreator creator = createDefaultShapeCreator(placement.kinds, placement.bounds.xMin,
                                                           placement.bounds.yMin, placement.bounds.xMax,
                                                           placement.bounds.yMax);
    const core::EnergyFunction energy = ownEnergy ? core::EnergyFunction() : core::EnergyFunction(callerEnergy);
    std::vector<std::uint8_t> pixels(data.currentImage.pixels);
    Bitmap buffer(data.current.getWidth(), data.current.getHeight(), pixels.data());
    std::uint32_t seed = 0;
    double sink = 0;
    for (auto _ : state) {
        commonutil::seedRandomGenerator(seed++);
        sink += (ownCreator ? core::detail::searchBestState(placement, energy, {128, 50, 100},
                                                            {data.target, data.current, &buffer, data.score})
                            : core::bestHillClimbState(creator, 128, 50, 100, data.target, data.current, buffer,
                                                       data.score, energy))
                    .m_score;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["searches_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

double literalEnergy(const std::vector<Scanline>& lines, std::uint32_t alpha, const Bitmap& target,
                     const Bitmap& current, Bitmap& buffer, double score)
{
    return reference::defaultEnergyFunction(lines, alpha, target, current, buffer, score);
}

// 200 steps of a new runner on the photo, at the given thread count. The
// literal form takes every plain path with the literal kernels: a caller's
// creator (State copies and clones), the per-pixel definitions as a caller's
// energy function (a scratch image per worker) and a caller's acceptance
// rule (a snapshot per step); results are the same.
void BM_Steps(benchmark::State& state, bool literal)
{
    const BenchData& data = benchData();
    const std::uint32_t threads = std::uint32_t(state.range(0));
    const int steps = 200;
    const ImageRunnerOptions base = stepOptions(threads, 1);
    const ShapeCreator creator =
        literal ? createDefaultShapeCreator(base.shapeKinds, 0, 0, std::int32_t(data.target.getWidth()) - 1,
                                            std::int32_t(data.target.getHeight()) - 1)
                : ShapeCreator();
    const core::EnergyFunction energy = literal ? core::EnergyFunction(literalEnergy) : core::EnergyFunction();
    const ShapeAcceptancePreconditionFunction accept =
        literal ? ShapeAcceptancePreconditionFunction([](double previous, double next, const Shape&,
                                                         const std::vector<Scanline>&, const rgba&, const Bitmap&,
                                                         const Bitmap&, const Bitmap&) { return previous > next; })
                : ShapeAcceptancePreconditionFunction();
    std::uint32_t seed = 1;
    for (auto _ : state) {
        ImageRunner runner(data.target);
        for (int i = 0; i < steps; ++i)
            benchmark::DoNotOptimize(runner.step(stepOptions(threads, seed), creator, energy, accept));
        ++seed;
    }
    state.counters["steps_per_s"] =
        benchmark::Counter(double(steps) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["searches_per_s"] =
        benchmark::Counter(double(steps) * threads * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The machine's busy and stolen CPU ticks (Linux /proc/stat; zeros elsewhere).
struct CpuTimes {
    double busy = 0;
    double steal = 0;
};

CpuTimes cpuTimes()
{
    CpuTimes times;
    std::ifstream stat("/proc/stat");
    std::string cpu;
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    if (stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal && cpu == "cpu") {
        times.busy = user + nice + system + irq + softirq;
        times.steal = steal;
    }
    return times;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Core utilisation during steps. A runner takes steps back to back, as the
// tool does, each timed on the wall clock; before each, the current image
// and score are kept. Afterwards every search of every step is run alone on
// this thread from the kept image with its seed (the k-th step of a runner
// seeds search i with seed + k * searches + i), timed in thread CPU time.
// Reported:
// - ideal_ratio: step time over (CPU time of all its searches / threads),
//   threads being the thread cap (0: every core), at most the cores;
// - utilisation: its inverse;
// - slowest_over_mean: the slowest search of a step over the mean, the
//   imbalance that a step without sharing would wait for;
// - steal_share: the share of the CPU time asked for during the steps that
//   the host of a virtual machine kept (/proc/stat), and utilisation_given,
//   the utilisation of the cores it did give;
// - search_ms_loaded and utilisation_loaded: the same searches timed while
//   as many run at once, each alone on its thread, as the step has threads.
//   A core does less work when all are busy (shared caches, and on a shared
//   host the clock and the sibling threads it gives); this counts the work
//   at the speed the cores have during a step.
// Arguments: searches per step, thread cap (0 = all cores), mutation limit
// (100 as elsewhere, and 1000 for longer searches).
void BM_StepUtilisation(benchmark::State& state)
{
    const BenchData& data = benchData();
    const std::uint32_t searches = std::uint32_t(state.range(0));
    const std::uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::uint32_t limit = std::uint32_t(state.range(1));
    const std::uint32_t used = std::min(limit != 0 ? limit : cores, cores);
    const std::uint32_t seed = 11;
    ImageRunnerOptions options = stepOptions(searches, seed);
    options.threadLimit = limit;
    options.mutationLimit = std::uint32_t(state.range(2));
    const primova::detail::Placement placement = wholePlacement(options.shapeKinds, data.target);
    ImageRunner runner(data.target);
    std::uint32_t step = 0;
    for (; step < 10; ++step)
        runner.step(options);
    const std::uint32_t firstTimed = step;

    struct Before {
        std::vector<std::uint8_t> pixels;
        double score;
    };
    std::vector<Before> befores;
    double stepSeconds = 0;
    const CpuTimes atStart = cpuTimes();
    for (auto _ : state) {
        const Bitmap& current = runner.getCurrent();
        befores.push_back({std::vector<std::uint8_t>(current.data(), current.data() + current.size()),
                           runner.getModel().getCurrentScore()});
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(runner.step(options));
        stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++step;
    }
    const CpuTimes atEnd = cpuTimes();

    // Times every search of every step alone from its kept image, on
    // `threads` threads at once (each search on one thread, taken in turn),
    // so the work can be timed both on an otherwise idle machine and with
    // every core busy, as during a step (shared caches, the clock the host
    // gives all cores).
    const auto timeSearches = [&](std::uint32_t threads, std::vector<double>& seconds) {
        seconds.assign(befores.size() * searches, 0.0);
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            std::vector<std::uint8_t> pixels(befores[0].pixels);
            for (std::size_t job; (job = next.fetch_add(1)) < seconds.size();) {
                const std::size_t k = job / searches;
                const std::uint32_t i = std::uint32_t(job % searches);
                Bitmap current(data.current.getWidth(), data.current.getHeight(), befores[k].pixels.data());
                pixels = befores[k].pixels;
                Bitmap buffer(data.current.getWidth(), data.current.getHeight(), pixels.data());
                commonutil::seedRandomGenerator(seed + (firstTimed + std::uint32_t(k)) * searches + i);
                const double start = threadSeconds();
                benchmark::DoNotOptimize(core::detail::searchBestState(
                    placement, {}, {options.opacity, options.candidateCount, options.mutationLimit},
                    {data.target, current, &buffer, befores[k].score}));
                seconds[job] = threadSeconds() - start;
            }
        };
        std::vector<std::thread> pool;
        for (std::uint32_t t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
        for (std::thread& thread : pool)
            thread.join();
    };
    std::vector<double> alone, loaded;
    timeSearches(1, alone);
    timeSearches(used, loaded);
    double searchSeconds = 0, slowestSeconds = 0, loadedSeconds = 0;
    for (std::size_t k = 0; k < befores.size(); ++k) {
        double slowest = 0;
        for (std::uint32_t i = 0; i < searches; ++i) {
            searchSeconds += alone[k * searches + i];
            loadedSeconds += loaded[k * searches + i];
            slowest = std::max(slowest, alone[k * searches + i]);
        }
        slowestSeconds += slowest;
    }
    const double ideal = searchSeconds / used;
    state.counters["ideal_ratio"] = stepSeconds / ideal;
    state.counters["utilisation"] = ideal / stepSeconds;
    // The host of a virtual machine may take back part of the CPU time the
    // steps asked for: the share it took, and the utilisation of what it gave.
    const double busy = atEnd.busy - atStart.busy, stolen = atEnd.steal - atStart.steal;
    const double stealShare = busy + stolen > 0 ? stolen / (busy + stolen) : 0.0;
    state.counters["steal_share"] = stealShare;
    state.counters["utilisation_given"] = stealShare < 1.0 ? ideal / ((1.0 - stealShare) * stepSeconds) : 0.0;
    state.counters["slowest_over_mean"] = slowestSeconds / (searchSeconds / searches);
    state.counters["search_ms"] = 1e3 * searchSeconds / (double(befores.size()) * searches);
    state.counters["search_ms_loaded"] = 1e3 * loadedSeconds / (double(befores.size()) * searches);
    state.counters["utilisation_loaded"] = loadedSeconds / used / stepSeconds;
    state.counters["step_ms"] = 1e3 * stepSeconds / double(befores.size());
}

BENCHMARK_CAPTURE(BM_BestHillClimbState, own_creator_own_energy, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BestHillClimbState, caller_creator_own_energy, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BestHillClimbState, own_creator_caller_energy, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BestHillClimbState, caller_creator_caller_energy, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Steps, library, false)->Name("Steps200/threads")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StepUtilisation)
    ->Name("StepUtilisation/searches_threads_mutations")
    ->ArgsProduct({{1, 4, 8, std::max<std::int64_t>(1, std::thread::hardware_concurrency())}, {1, 0}, {100, 1000}})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Steps, literal, true)->Name("Steps200_literal/threads")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
