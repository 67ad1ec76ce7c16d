// SPDX-License-Identifier: MIT
// benchdata.h - the realistic inputs every benchmark shares.
//
// The target is tests/data/chelsea.png scaled to 256 px on its longer side
// (256 x 170). The current image is what 40 steps of the default search
// leave on it. The run lists are those of shapes made and set up by the
// default shape creator, 200 per kind, rasterized with the creator's bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <primova/primova.h>

#include "testimage.h"

namespace primova_bench {

struct KindRuns {
    primova::ShapeTypes kind;
    std::string name;
    std::vector<std::shared_ptr<primova::Shape>> shapes;
    std::vector<std::vector<primova::Scanline>> lines;
    std::uint64_t pixels = 0;
};

struct BenchData {
    primova_test::Image targetImage;
    primova_test::Image currentImage;
    primova::Bitmap target{0, 0, nullptr};
    primova::Bitmap current{0, 0, nullptr};
    double score = 0.0;
    std::vector<KindRuns> kinds;                      // in kind order, 1 to 256
    std::vector<std::vector<primova::Scanline>> mixed; // every kind's lists, interleaved
    std::uint64_t mixedPixels = 0;
};

// Built once, on first use.
const BenchData& benchData();

// The options of the step benchmarks: all kinds, alpha 128, 50 candidates,
// 100 mutations.
primova::ImageRunnerOptions stepOptions(std::uint32_t threads, std::uint32_t seed);

std::uint64_t pixelsOf(const std::vector<primova::Scanline>& lines);

} // namespace primova_bench
