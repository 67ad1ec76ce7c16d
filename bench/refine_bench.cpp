// SPDX-License-Identifier: MIT
// refine_bench.cpp - what the refine pass gains and costs against the run
// it refines, on the four sample photos.
//
//   primova_refinebench [REPEATS [THREADS...]]
//
// Each photo at the tool's working size (longer side at most 512, a photo
// with transparency premultiplied and started from transparent black), the
// tool's default search (rotated rectangles and ellipses, alpha 128, 50
// candidates, 100 mutations, 4 searches per step, seed 0) to 20, 200 and
// 1000 shapes kept, then refineRun with 0 (colours only) and 2 rounds, each
// on THREADS threads (default 1 and 15). A repeat times the run and both
// refines one after the other, so every ratio is of an interleaved triple,
// then lets the run go on until it reaches each refined score by searching
// alone (at most 4 times the shapes): the shapes and the search time that
// score costs. The medians of the repeats are printed; scores are full
// differences.
// The share of the host's time stolen and idle over each group, from
// /proc/stat, tells how loaded the machine was.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <primova/primova.h>
#include <primova/shape/shapekinds.h>

#include "testimage.h"

using namespace primova;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

// The cpu line of /proc/stat: total, idle and steal jiffies.
struct CpuTimes {
    unsigned long long total = 0, idle = 0, steal = 0;
};

CpuTimes cpuTimes()
{
    CpuTimes t;
    std::ifstream in("/proc/stat");
    std::string name;
    in >> name;
    unsigned long long value[10] = {};
    for (unsigned long long& v : value)
        in >> v;
    for (unsigned long long v : value)
        t.total += v;
    t.idle = value[3] + value[4];
    t.steal = value[7];
    return t;
}

struct Photo {
    std::string name;
    primova_test::Image target;
    bool transparent = false;
};

Photo loadPhoto(const std::string& name)
{
    Photo photo;
    photo.name = name;
    photo.target = primova_test::resized(primova_test::loadTestImage(name), 512);
    std::vector<std::uint8_t>& p = photo.target.pixels;
    for (std::size_t i = 3; i < p.size(); i += 4)
        photo.transparent = photo.transparent || p[i] != 255;
    // The tool searches a picture with transparency premultiplied.
    if (photo.transparent)
        for (std::size_t i = 0; i < p.size(); i += 4)
            for (int k = 0; k < 3; ++k)
                p[i + k] = std::uint8_t((p[i + k] * unsigned(p[i + 3]) + 127u) / 255u);
    return photo;
}

ImageRunnerOptions searchOptions(std::uint32_t threads)
{
    ImageRunnerOptions options;
    options.shapeKinds = parseShapeKinds("rotated_rectangle,rotated_ellipse");
    options.threadLimit = threads;
    return options;
}

// A run as the tool makes it: shapes kept until `shapes`, or 100 refusals in a row.
struct Run {
    std::unique_ptr<ImageRunner> runner;
    rgba start;
    std::vector<ShapeResult> results;
    double seconds = 0.0;
};

void keepShapes(Run& run, std::size_t shapes, const ImageRunnerOptions& options, double stopAt = -1.0)
{
    std::uint32_t refused = 0;
    while (run.results.size() < shapes && refused < 100 && run.runner->getModel().getCurrentScore() > stopAt) {
        const std::vector<ShapeResult> kept = run.runner->step(options);
        refused = kept.empty() ? refused + 1 : 0;
        run.results.insert(run.results.end(), kept.begin(), kept.end());
    }
}

Run search(Photo& photo, std::size_t shapes, std::uint32_t threads)
{
    Run run;
    run.runner = std::make_unique<ImageRunner>(photo.target.bitmap());
    if (photo.transparent)
        run.runner->getModel().reset(rgba{0, 0, 0, 0});
    run.start = run.runner->getCurrent().getPixel(0, 0);
    const auto began = Clock::now();
    keepShapes(run, shapes, searchOptions(threads));
    run.seconds = seconds(began);
    return run;
}

struct Refined {
    double score;
    double seconds;
};

Refined refine(Photo& photo, const Run& run, std::uint32_t rounds, std::uint32_t threads)
{
    RefineOptions options;
    options.rounds = rounds;
    options.threadLimit = threads;
    options.refitStart = run.start.a == 255;
    const auto began = Clock::now();
    const RefineResult refined = refineRun(photo.target.bitmap(), run.start, run.results, options);
    return {refined.score, seconds(began)};
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<std::uint32_t> threadCounts;
    for (int i = 2; i < argc; ++i)
        threadCounts.push_back(std::uint32_t(std::atoi(argv[i])));
    if (threadCounts.empty())
        threadCounts = {1, 15};

    std::printf("| photo | shapes | threads | run | colours | lower | time / run | searched to it | 2 rounds | lower "
                "| time / run | searched to it | steal, idle |\n"
                "|---|---:|---:|---|---|---:|---:|---|---|---:|---:|---|---:|\n");
    for (const char* name : {"chelsea.png", "coffee.png", "horse.png", "clock_motion.png"}) {
        Photo photo = loadPhoto(name);
        for (const std::size_t shapes : {std::size_t(20), std::size_t(200), std::size_t(1000)}) {
            for (const std::uint32_t threads : threadCounts) {
                std::vector<double> runTimes, colourTimes, roundTimes, colourRatios, roundRatios, toColours, toRounds;
                double runScore = 0.0;
                Refined colours{}, rounds{};
                std::size_t colourShapes = 0, roundShapes = 0;
                const CpuTimes before = cpuTimes();
                for (int r = 0; r < repeats; ++r) {
                    Run run = search(photo, shapes, threads);
                    runScore = core::differenceFull(photo.target.bitmap(), run.runner->getCurrent());
                    colours = refine(photo, run, 0, threads);
                    rounds = refine(photo, run, 2, threads);
                    runTimes.push_back(run.seconds);
                    colourTimes.push_back(colours.seconds);
                    roundTimes.push_back(rounds.seconds);
                    colourRatios.push_back(colours.seconds / run.seconds);
                    roundRatios.push_back(rounds.seconds / run.seconds);
                    // The same scores by searching on from the run's end
                    // (at most four times the shapes).
                    const ImageRunnerOptions options = searchOptions(threads);
                    const auto began = Clock::now();
                    keepShapes(run, 4 * shapes, options, colours.score);
                    toColours.push_back(seconds(began));
                    colourShapes = run.runner->getModel().getCurrentScore() <= colours.score ? run.results.size() : 0;
                    keepShapes(run, 4 * shapes, options, rounds.score);
                    toRounds.push_back(seconds(began));
                    roundShapes = run.runner->getModel().getCurrentScore() <= rounds.score ? run.results.size() : 0;
                }
                const CpuTimes after = cpuTimes();
                const double total = double(after.total - before.total);
                const auto reached = [&](std::size_t count, const std::vector<double>& times) {
                    char cell[64];
                    if (count == 0)
                        std::snprintf(cell, sizeof cell, "not in %zu shapes", 4 * shapes);
                    else
                        std::snprintf(cell, sizeof cell, "%zu shapes, +%.3f s", count, median(times));
                    return std::string(cell);
                };
                std::printf("| %s | %zu | %u | %.5f, %.3f s | %.5f, %.4f s | %.2f %% | %.3f | %s | %.5f, %.3f s "
                            "| %.2f %% | %.3f | %s | %.0f %%, %.0f %% |\n",
                            name, shapes, threads, runScore, median(runTimes), colours.score, median(colourTimes),
                            100.0 * (1.0 - colours.score / runScore), median(colourRatios),
                            reached(colourShapes, toColours).c_str(), rounds.score, median(roundTimes),
                            100.0 * (1.0 - rounds.score / runScore), median(roundRatios),
                            reached(roundShapes, toRounds).c_str(),
                            total > 0 ? 100.0 * double(after.steal - before.steal) / total : 0.0,
                            total > 0 ? 100.0 * double(after.idle - before.idle) / total : 0.0);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
