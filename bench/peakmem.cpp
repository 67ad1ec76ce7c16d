// SPDX-License-Identifier: MIT
// peakmem.cpp - the peak resident memory of a run.
//
//   primova_peakmem WIDTH THREADS STEPS [default|caller]
//
// Scales tests/data/chelsea.png to WIDTH columns (nearest neighbour), runs
// STEPS steps of an ImageRunner at THREADS workers with the default energy
// function or a caller's (which gets a scratch image per worker), and prints
// the image's bytes, the process's peak resident set (getrusage ru_maxrss)
// and the budget 4 x image bytes + 16 MiB. The whole process counts: the
// loaded photo, the target the caller holds, libraries and all.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <primova/primova.h>

#include "benchdata.h"
#include "testimage.h"

using namespace primova;

namespace {

double callerEnergy(const std::vector<Scanline>& lines, std::uint32_t alpha, const Bitmap& target,
                    const Bitmap& current, Bitmap& buffer, double score)
{
    return core::defaultEnergyFunction(lines, alpha, target, current, buffer, score);
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s WIDTH THREADS STEPS [default|caller]\n", argv[0]);
        return 2;
    }
    const std::uint32_t width = std::uint32_t(std::strtoul(argv[1], nullptr, 10));
    const std::uint32_t threads = std::uint32_t(std::strtoul(argv[2], nullptr, 10));
    const int steps = std::atoi(argv[3]);
    const bool caller = argc > 4 && std::string(argv[4]) == "caller";

    primova_test::Image target;
    {
        const primova_test::Image photo = primova_test::loadTestImage("chelsea.png");
        target.width = width;
        target.height = std::uint32_t(std::uint64_t(photo.height) * width / photo.width);
        target.pixels.resize(std::size_t(target.width) * target.height * 4);
        for (std::uint32_t y = 0; y < target.height; ++y)
            for (std::uint32_t x = 0; x < target.width; ++x)
                for (int c = 0; c < 4; ++c)
                    target.pixels[(std::size_t(y) * target.width + x) * 4 + c] =
                        photo.pixels[(std::size_t(y * photo.height / target.height) * photo.width +
                                      x * photo.width / target.width) * 4 + c];
    }
    const long beforeKiB = peakKiB();
    const double imageBytes = double(target.pixels.size());
    {
        ImageRunner runner(target.bitmap());
        for (int i = 0; i < steps; ++i)
            runner.step(primova_bench::stepOptions(threads, 7), {},
                        caller ? core::EnergyFunction(callerEnergy) : core::EnergyFunction());
    }
    const double peakBytes = double(peakKiB()) * 1024.0;
    const double budget = 4.0 * imageBytes + 16.0 * 1024 * 1024;
    std::printf("image %ux%u (%.1f MiB) threads %u energy %s: peak %.1f MiB (%.1f MiB before the run), "
                "budget %.1f MiB: %s\n",
                target.width, target.height, imageBytes / 1048576.0, threads, caller ? "caller" : "default",
                peakBytes / 1048576.0, double(beforeKiB) / 1024.0, budget / 1048576.0,
                caller ? "not bound (a caller's energy gets a scratch image per worker)"
                       : (peakBytes <= budget ? "within" : "OVER"));
    return 0;
}
