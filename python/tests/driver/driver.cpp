// SPDX-License-Identifier: MIT
// driver.cpp - runs an ImageRunner from the command line and writes what the
// Python tests compare against: the library used directly from C++.
//
// driver OUT_DIR WIDTH HEIGHT TARGET.rgba START.rgba|- SEED KINDS ALPHA
//        CANDIDATES MUTATIONS WORKERS THREADS STEPS [X1 Y1 X2 Y2]
// Images are raw RGBA bytes. Writes OUT_DIR/shapes.json, shapes.txt,
// shapes.svg, current.bmp and scores.txt (the score after every step, %.17g).
// With PRIMOVA_DRIVER_REFINE=ROUNDS set, the run is then refined as
// Runner.refine(ROUNDS, threads=THREADS) does, and the refined score ends
// scores.txt.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <primova/primova.h>
#include <primova/session/svg.h>

namespace {

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

unsigned long number(const char* text)
{
    return std::strtoul(text, nullptr, 10);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 14 && argc != 18) {
        std::fprintf(stderr, "usage: see driver.cpp\n");
        return 2;
    }
    const std::string out = argv[1];
    const auto width = static_cast<std::uint32_t>(number(argv[2]));
    const auto height = static_cast<std::uint32_t>(number(argv[3]));
    std::vector<std::uint8_t> target = readFile(argv[4]);
    std::vector<std::uint8_t> start;
    if (std::string(argv[5]) != "-")
        start = readFile(argv[5]);
    if (target.size() != std::size_t(width) * height * 4 || (!start.empty() && start.size() != target.size())) {
        std::fprintf(stderr, "driver: image size mismatch\n");
        return 2;
    }

    primova::ImageRunnerOptions options;
    options.randomSeed = static_cast<std::uint32_t>(number(argv[6]));
    options.shapeKinds = static_cast<primova::ShapeTypes>(number(argv[7]));
    options.opacity = static_cast<std::uint8_t>(number(argv[8]));
    options.candidateCount = static_cast<std::uint32_t>(number(argv[9]));
    options.mutationLimit = static_cast<std::uint32_t>(number(argv[10]));
    options.threadCount = static_cast<std::uint32_t>(number(argv[11]));
    options.threadLimit = static_cast<std::uint32_t>(number(argv[12]));
    const unsigned long steps = number(argv[13]);
    if (argc == 18)
        options.placementBounds = {true, std::strtod(argv[14], nullptr), std::strtod(argv[15], nullptr),
                                   std::strtod(argv[16], nullptr), std::strtod(argv[17], nullptr)};

    // The module's rules for transparency, written out here on their own: a
    // target with any alpha below 255 is searched premultiplied (each colour
    // times alpha / 255, rounded to nearest) from transparent black; a start
    // is always premultiplied.
    const auto premultiply = [](std::vector<std::uint8_t>& pixels) {
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            for (std::size_t k = 0; k < 3; ++k)
                pixels[i + k] = std::uint8_t((pixels[i + k] * unsigned(pixels[i + 3]) + 127u) / 255u);
    };
    bool transparent = false;
    for (std::size_t i = 3; i < target.size(); i += 4)
        transparent = transparent || target[i] != 255;
    if (transparent)
        premultiply(target);
    premultiply(start);
    const primova::Bitmap targetBitmap(width, height, target.data());
    std::unique_ptr<primova::ImageRunner> owner =
        start.empty() ? std::make_unique<primova::ImageRunner>(targetBitmap)
                      : std::make_unique<primova::ImageRunner>(targetBitmap, primova::Bitmap(width, height, start.data()));
    if (start.empty() && transparent)
        owner->getModel().reset(primova::rgba{0, 0, 0, 0});
    primova::ImageRunner& runner = *owner;
    // The model paints the start picture: the refine pass needs it as it was.
    const std::vector<std::uint8_t> startPicture = start;
    const primova::rgba startColor = runner.getCurrent().getPixel(0, 0);
    std::vector<primova::ShapeResult> results;
    std::string scores;
    for (unsigned long i = 0; i < steps; ++i) {
        for (const primova::ShapeResult& result : runner.step(options))
            results.push_back(result);
        char line[64];
        std::snprintf(line, sizeof line, "%.17g\n", runner.getModel().getCurrentScore());
        scores += line;
    }
    if (const char* rounds = std::getenv("PRIMOVA_DRIVER_REFINE")) {
        primova::RefineOptions refine;
        refine.rounds = static_cast<std::uint32_t>(number(rounds));
        refine.mutationLimit = 3 * options.mutationLimit;
        refine.seed = options.randomSeed;
        refine.threadLimit = options.threadLimit;
        refine.refitStart = startPicture.empty() && startColor.a == 255;
        std::vector<std::uint8_t> startCopy = startPicture;
        const primova::RefineResult refined =
            startPicture.empty() ? primova::refineRun(targetBitmap, startColor, results, refine)
                                 : primova::refineRun(targetBitmap, primova::Bitmap(width, height, startCopy.data()),
                                                      results, refine);
        primova::Model& model = runner.getModel();
        if (startPicture.empty())
            model.reset(refine.refitStart ? refined.startColor : startColor);
        else
            std::copy(startPicture.begin(), startPicture.end(), model.getCurrent().data());
        for (const primova::ShapeResult& result : refined.results)
            model.drawShape(result.shape, result.color);
        results = refined.results;
        char line[64];
        std::snprintf(line, sizeof line, "%.17g\n", refined.score);
        scores += line;
    }
    writeFile(out + "/shapes.json", primova::exporter::exportShapeJson(results));
    writeFile(out + "/shapes.txt", primova::exporter::exportShapeArray(results));
    // The document for display, as primova.to_svg writes bare shapes with
    // the ids 0, 1, 2, ...: drawn where the rasterizer fills them.
    primova::session::SvgOptions svg;
    svg.idPrefix = "";
    writeFile(out + "/shapes.svg",
              primova::session::svgDocument(results, width, height, std::nullopt,
                                            primova::session::clipRect(width, height, {}), svg));
    // The current picture straight again, as the module shows it.
    const primova::Bitmap& current = runner.getCurrent();
    std::vector<std::uint8_t> straight(current.data(), current.data() + current.size());
    for (std::size_t i = 0; i + 3 < straight.size(); i += 4) {
        const unsigned a = straight[i + 3];
        if (a == 0 || a == 255)
            continue;
        for (std::size_t k = 0; k < 3; ++k)
            straight[i + k] = std::uint8_t(std::min(255u, (straight[i + k] * 255u + a / 2) / a));
    }
    writeFile(out + "/current.bmp", primova::exporter::exportBMP(primova::Bitmap(width, height, straight.data())));
    writeFile(out + "/scores.txt", scores);
    return 0;
}
