// SPDX-License-Identifier: MIT
// runspeed.cpp - one fixed run of the tool's default search, timed: the same
// work for every build (native or WebAssembly, any kernel tier) to compare.
//   primova_runspeed PIXELS.pam [SHAPES]
// The picture comes undecoded (a PAM file), so that a build without any
// picture library runs it. The run is the tool's defaults at one search on
// one thread with seed 1; it prints the kernel tier, the seconds the steps
// took and a hash of the final picture and score, which every build must
// print alike. tests/wasm/CMakeLists.txt builds it, natively or for
// WebAssembly; scripts/bench-wasm.sh compares the builds.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <primova/primova.h>

#include "pamimage.h"
#include "pixel/tier_p.h"

namespace {

std::uint64_t hashOf(const primova::Bitmap& image, double score)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < image.size(); ++i)
        hash = (hash ^ image.data()[i]) * 1099511628211ull;
    std::uint64_t bits;
    std::memcpy(&bits, &score, sizeof bits);
    return (hash ^ bits) * 1099511628211ull;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: primova_runspeed PIXELS.pam [SHAPES]\n");
        return 2;
    }
    try {
        primova_test::Image picture = primova_test::readPam(argv[1]);
        const int shapes = argc > 2 ? std::atoi(argv[2]) : 1000;
        primova::Bitmap target = picture.bitmap();
        primova::ImageRunner runner(target);
        primova::ImageRunnerOptions options;
        options.shapeKinds = static_cast<primova::ShapeTypes>(primova::ROTATED_RECTANGLE | primova::ROTATED_ELLIPSE);
        options.opacity = 128;
        options.candidateCount = 50;
        options.mutationLimit = 100;
        options.randomSeed = 1;
        options.threadCount = 1;
        options.threadLimit = 1;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < shapes; ++i)
            runner.step(options);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("%d shapes on %" PRIu32 " x %" PRIu32 ", %s kernels: %.4f s, result %016" PRIx64 "\n", shapes,
                    target.getWidth(), target.getHeight(), primova::pixel::tierName(primova::pixel::activeTier()),
                    elapsed.count(), hashOf(runner.getCurrent(), runner.getModel().getCurrentScore()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "primova_runspeed: %s\n", error.what());
        return 1;
    }
    return 0;
}
