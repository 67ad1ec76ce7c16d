// SPDX-License-Identifier: MIT
// readme_example.cpp - the README's library example, compiled with the build
// so that it stays right. The lines between the two markers are the README's
// code block, line for line (check_readme_example.cmake compares them).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// README begins
#include <primova/primova.h>

// rgbaPixels: width x height RGBA pixels, rows top first; the bitmap views
// them, so they must outlive it.
std::string approximate(std::uint32_t width, std::uint32_t height, std::uint8_t* rgbaPixels)
{
    primova::Bitmap target(width, height, rgbaPixels);
    primova::ImageRunner runner(target);
    primova::ImageRunnerOptions options;                  // sensible defaults, see the header
    options.shapeKinds = primova::TRIANGLE;
    std::vector<primova::ShapeResult> results;
    for (int i = 0; i < 200; ++i)
        for (const auto& result : runner.step(options))
            results.push_back(result);
    return primova::exporter::exportSVG(results, width, height, {});
}
// README ends

int main()
{
    // A small two-colour picture is enough to show the call.
    const std::uint32_t width = 32, height = 24;
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 255);
    for (std::size_t i = 0; i < pixels.size() / 2; i += 4)
        pixels[i] = 0;
    std::fputs(approximate(width, height, pixels.data()).c_str(), stdout);
    return 0;
}
