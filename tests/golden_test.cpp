// SPDX-License-Identifier: MIT
// Exactness guard: fixed-seed runs on a real photo must give the same shapes,
// colours and scores, bit for bit, on every build (compiler, optimisation
// level, fast kernels or plain ones). The recorded results live in
// tests/data/golden.txt; PRIMOVA_GOLDEN_WRITE=1 rewrites that file, which is
// only ever done for a deliberate change of results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <primova/primova.h>

#include "testimage.h"

using namespace primova;

namespace {

struct GoldenRun {
    std::string name;
    ShapeTypes kinds;
    std::uint32_t threads;
    bool customEnergy;
    int steps;
    // Each shape its own alpha in this range, or every shape a colour of the palette.
    std::optional<core::AlphaRange> alphaRange = std::nullopt;
    std::vector<rgba> palette = {};
};

std::string hexBits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIx64, bits);
    return text;
}

std::string hexBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "%08" PRIx32, bits);
    return text;
}

// A caller's energy function: the default one with a twist that cannot be
// taken for it, so the plain search path runs.
double customEnergy(const std::vector<Scanline>& lines, std::uint32_t alpha, const Bitmap& target,
                    const Bitmap& current, Bitmap& buffer, double score)
{
    const double energy = core::defaultEnergyFunction(lines, alpha, target, current, buffer, score);
    return energy + 1e-9 * static_cast<double>(lines.size());
}

std::string record(const GoldenRun& run, primova_test::Image& image, std::uint32_t threadLimit = 0)
{
    Bitmap target = image.bitmap();
    ImageRunner runner(target);
    runner.getModel().setPalette(run.palette);
    ImageRunnerOptions options;
    options.shapeKinds = run.kinds;
    options.opacity = 128;
    options.candidateCount = 16;
    options.mutationLimit = 40;
    options.randomSeed = 20261220;
    options.threadCount = run.threads;
    options.placementBounds = {false, 0, 0, 100, 100};
    options.threadLimit = threadLimit;
    options.alphaRange = run.alphaRange;
    std::ostringstream out;
    for (int step = 0; step < run.steps; ++step) {
        const std::vector<ShapeResult> results =
            runner.step(options, {}, run.customEnergy ? core::EnergyFunction(customEnergy) : core::EnergyFunction{});
        if (results.empty()) {
            out << step << " refused " << hexBits(runner.getModel().getCurrentScore()) << "\n";
            continue;
        }
        const ShapeResult& result = results.front();
        out << step << " " << result.shape->getType() << " [";
        for (float value : getRawShapeData(*result.shape))
            out << " " << hexBits(value);
        out << " ] " << int(result.color.r) << "," << int(result.color.g) << "," << int(result.color.b) << ","
            << int(result.color.a) << " " << hexBits(result.score) << "\n";
    }
    // The final picture too: every pixel, as a checksum.
    std::uint64_t hash = 1469598103934665603ull;
    const Bitmap& current = runner.getCurrent();
    for (std::size_t i = 0; i < current.size(); ++i)
        hash = (hash ^ current.data()[i]) * 1099511628211ull;
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    out << "image " << text << "\n";
    return out.str();
}

const std::vector<GoldenRun>& goldenRuns()
{
    static const std::vector<GoldenRun> runs = {
        {"rectangle", RECTANGLE, 1, false, 12},
        {"rotated_rectangle", ROTATED_RECTANGLE, 1, false, 12},
        {"triangle", TRIANGLE, 1, false, 12},
        {"ellipse", ELLIPSE, 1, false, 12},
        {"rotated_ellipse", ROTATED_ELLIPSE, 1, false, 12},
        {"circle", CIRCLE, 1, false, 12},
        {"line", LINE, 1, false, 12},
        {"quadratic_bezier", QUADRATIC_BEZIER, 1, false, 12},
        {"polyline", POLYLINE, 1, false, 12},
        {"all_threads1", static_cast<ShapeTypes>(511), 1, false, 30},
        {"all_threads4", static_cast<ShapeTypes>(511), 4, false, 30},
        {"all_threads4_custom_energy", static_cast<ShapeTypes>(511), 4, true, 10},
        {"all_threads4_alpha_auto", static_cast<ShapeTypes>(511), 4, false, 20, core::AlphaRange{1, 255}},
        {"all_threads4_palette", static_cast<ShapeTypes>(511), 4, false, 20, std::nullopt,
         {rgba{214, 40, 40, 255}, rgba{247, 127, 0, 255}, rgba{252, 191, 73, 255}, rgba{234, 226, 183, 255},
          rgba{0, 48, 73, 255}}},
    };
    return runs;
}

std::map<std::string, std::string> readGolden(const std::string& path)
{
    std::map<std::string, std::string> runs;
    std::ifstream in(path);
    std::string line, name, body;
    while (std::getline(in, line)) {
        if (line.rfind("run ", 0) == 0) {
            if (!name.empty())
                runs[name] = body;
            name = line.substr(4);
            body.clear();
        } else {
            body += line + "\n";
        }
    }
    if (!name.empty())
        runs[name] = body;
    return runs;
}

} // namespace

TEST(Golden, FixedSeedRunsGiveTheRecordedResults)
{
    primova_test::Image image = primova_test::resized(primova_test::loadTestImage("chelsea.png"), 96);
    const std::string path = primova_test::dataPath("golden.txt");
    if (const char* write = std::getenv("PRIMOVA_GOLDEN_WRITE"); write && std::string(write) == "1") {
        std::ofstream out(path);
        for (const GoldenRun& run : goldenRuns())
            out << "run " << run.name << "\n" << record(run, image);
        GTEST_SKIP() << "rewrote " << path;
    }
    const std::map<std::string, std::string> golden = readGolden(path);
    ASSERT_EQ(golden.size(), goldenRuns().size()) << "missing or incomplete " << path;
    for (const GoldenRun& run : goldenRuns()) {
        ASSERT_TRUE(golden.count(run.name)) << run.name;
        EXPECT_EQ(record(run, image), golden.at(run.name)) << "run " << run.name;
    }
}

// The thread cap only decides how fast: every cap gives the recorded bits,
// whether searches outnumber threads, match them or leave threads to help.
TEST(Golden, EveryThreadCapGivesTheRecordedResults)
{
    primova_test::Image image = primova_test::resized(primova_test::loadTestImage("chelsea.png"), 96);
    const std::map<std::string, std::string> golden = readGolden(primova_test::dataPath("golden.txt"));
    ASSERT_EQ(golden.size(), goldenRuns().size());
    const std::uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
    for (std::uint32_t limit : {1u, 2u, 3u, cores}) {
        for (const GoldenRun& run : goldenRuns()) {
            if (run.threads == 1 && run.name != "all_threads1" && limit != 2)
                continue; // one kind at a time: one cap is enough
            EXPECT_EQ(record(run, image, limit), golden.at(run.name)) << "run " << run.name << ", " << limit
                                                                      << " threads";
        }
    }
}
