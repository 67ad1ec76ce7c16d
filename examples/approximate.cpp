// SPDX-License-Identifier: MIT
// approximate.cpp - the library in thirty lines: approximate an image with
// triangles and print the SVG.
//
// Build with the project (examples/ is on by default) and run:
//   build/examples/approximate > out.svg
// The target here is a synthetic gradient so the example needs no decoder;
// the command-line tool (tools/) reads PNG and JPEG files.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <primova/primova.h>

int main()
{
    const std::uint32_t width = 96, height = 64;
    std::vector<std::uint8_t> pixels(width * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(y * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>(((x - 48) * (x - 48) + (y - 32) * (y - 32)) < 400 ? 230 : 40);
            p[3] = 255;
        }
    const primova::Bitmap target(width, height, pixels.data());

    primova::ImageRunner runner(target);
    primova::ImageRunnerOptions options;
    options.shapeKinds = primova::TRIANGLE;
    options.randomSeed = 1;
    std::vector<primova::ShapeResult> results;
    for (int i = 0; i < 100; ++i)
        for (const primova::ShapeResult& result : runner.step(options))
            results.push_back(result);

    std::fprintf(stderr, "%zu shapes, score %.5f\n", results.size(), runner.getModel().getCurrentScore());
    std::fputs(primova::exporter::exportSVG(results, width, height, {}).c_str(), stdout);
    return 0;
}
