// SPDX-License-Identifier: MIT
// The exported files read by real consumers: xmllint and rsvg-convert for
// the SVG, Python's json module for the JSON document, and PIL for the BMP.
// Each test is skipped when its tool is missing.
//
// Commands are built only from fixed text and paths inside a directory made
// by mkdtemp, so nothing untrusted reaches the shell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/commonutil.h>
#include <primova/core/difference.h>
#include <primova/exporter/bitmapexporter.h>
#include <primova/exporter/shapeserializer.h>
#include <primova/exporter/shapejsonexporter.h>
#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgexporter.h>
#include <primova/model/model.h>
#include <primova/model/refine.h>
#include <primova/runner/imagerunner.h>
#include <primova/shape/shapekinds.h>

#include "testimage.h"

using namespace primova;

namespace {

bool succeeds(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

bool haveCommand(const std::string& name)
{
    return succeeds("command -v " + name + " >/dev/null 2>&1");
}

// The first Python 3 that can import the module (Debian's python3-pil lives
// in the system interpreter, which another python3 on PATH may hide).
std::string pythonWith(const std::string& module)
{
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        if (succeeds(std::string(python) + " -c 'import " + module + "' >/dev/null 2>&1"))
            return python;
    }
    return {};
}

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/primova-consumers-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = made;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The rendering's alpha over the run's starting colour: the documents draw
// no background of their own.
primova_test::Image overBackground(const primova_test::Image& image, rgba background)
{
    primova_test::Image out = image;
    const std::uint8_t bg[3] = {background.r, background.g, background.b};
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        const unsigned a = image.pixels[i + 3];
        for (int c = 0; c < 3; ++c)
            out.pixels[i + c] = static_cast<std::uint8_t>((image.pixels[i + c] * a + bg[c] * (255u - a) + 127u) / 255u);
        out.pixels[i + 3] = 255;
    }
    return out;
}

// One real run shared by all tests: 200 shapes of all kinds on a small photo,
// on every hardware thread.
class Consumers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_target = std::make_unique<primova_test::Image>(
            primova_test::resized(primova_test::loadTestImage("chelsea.png"), 241));
        s_start = commonutil::getAverageImageColor(s_target->bitmap());
        s_runner = std::make_unique<ImageRunner>(s_target->bitmap());
        ImageRunnerOptions options;
        options.shapeKinds = static_cast<ShapeTypes>(0);
        options.candidateCount = 20;
        options.mutationLimit = 30;
        options.randomSeed = 2024;
        options.threadCount = 0;
        s_results = std::make_unique<std::vector<ShapeResult>>();
        for (int step = 0; step < 1000 && s_results->size() < 200; ++step) {
            for (ShapeResult& result : s_runner->step(options))
                s_results->push_back(result);
        }
        // The same run refined, drawn by a model of its own from the refined start.
        RefineOptions refine;
        refine.rounds = 1;
        s_refined = std::make_unique<RefineResult>(refineRun(s_target->bitmap(), s_start, *s_results, refine));
        s_refinedModel = std::make_unique<Model>(s_target->bitmap());
        s_refinedModel->reset(s_refined->startColor);
        for (const ShapeResult& result : s_refined->results)
            s_refinedModel->drawShape(result.shape, result.color);
    }
    static void TearDownTestSuite()
    {
        s_refinedModel.reset();
        s_refined.reset();
        s_results.reset();
        s_runner.reset();
        s_target.reset();
    }

    // Each run the tests read: its shapes, start colour and picture.
    struct Drawn {
        const char* name;
        const std::vector<ShapeResult>& results;
        rgba start;
        const Bitmap& current;
    };
    static std::vector<Drawn> runs()
    {
        return {{"run", *s_results, s_start, s_runner->getCurrent()},
                {"refined", s_refined->results, s_refined->startColor, s_refinedModel->getCurrent()}};
    }

    static std::unique_ptr<primova_test::Image> s_target;
    static rgba s_start;
    static std::unique_ptr<ImageRunner> s_runner;
    static std::unique_ptr<std::vector<ShapeResult>> s_results;
    static std::unique_ptr<RefineResult> s_refined;
    static std::unique_ptr<Model> s_refinedModel;
};

std::unique_ptr<primova_test::Image> Consumers::s_target;
rgba Consumers::s_start;
std::unique_ptr<ImageRunner> Consumers::s_runner;
std::unique_ptr<std::vector<ShapeResult>> Consumers::s_results;
std::unique_ptr<RefineResult> Consumers::s_refined;
std::unique_ptr<Model> Consumers::s_refinedModel;

} // namespace

TEST_F(Consumers, SvgIsWellFormedAndRendersLikeTheCurrentImage)
{
    if (!haveCommand("xmllint") || !haveCommand("rsvg-convert"))
        GTEST_SKIP() << "xmllint (libxml2-utils) or rsvg-convert (librsvg2-bin) is not installed";
    ASSERT_EQ(s_results->size(), 200u);
    const std::uint32_t w = s_target->width, h = s_target->height;
    TempDir dir;
    // The refined run's picture is the library's drawing of its shapes over
    // its start colour, and the SVG of those draws it as closely.
    for (const Drawn& drawn : runs()) {
        for (auto form : {exporter::RotatedEllipseSvgForm::GROUP_TRANSFORM, exporter::RotatedEllipseSvgForm::POINT_POLYGON}) {
            SCOPED_TRACE(testing::Message() << drawn.name << " " << static_cast<int>(form));
            const Bitmap& current = drawn.current;
            const double currentToTarget = core::differenceFull(current, s_target->bitmap());
            Bitmap flat(w, h, drawn.start);
            const double startToCurrent = core::differenceFull(flat, current);
            exporter::SVGExportOptions options;
            options.rotatedEllipseForm = form;
            writeFile(dir.file("shapes.svg"), exporter::exportSVG(drawn.results, w, h, options));
            ASSERT_TRUE(succeeds("xmllint --noout " + dir.file("shapes.svg")));
            ASSERT_TRUE(succeeds("rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + " -o " +
                                 dir.file("shapes.png") + " " + dir.file("shapes.svg")));
            primova_test::Image rendered = primova_test::loadPng(dir.file("shapes.png"));
            ASSERT_EQ(rendered.width, w);
            ASSERT_EQ(rendered.height, h);
            primova_test::Image composed = overBackground(rendered, drawn.start);
            const double renderedToCurrent = core::differenceFull(composed.bitmap(), current);
            // The renderer anti-aliases and covers shapes by area, while the
            // rasterizer fills whole pixels from truncated coordinates (pixel i
            // spans i..i+1 in the document), so edges differ. Measured with 1 to
            // 15 threads: renderedToCurrent is 0.41 to 0.48 of currentToTarget and
            // about 0.22 of startToCurrent.
            EXPECT_LT(renderedToCurrent, 0.65 * currentToTarget)
                << "rendering vs current " << renderedToCurrent << ", current vs target " << currentToTarget;
            // The document reproduces what the shapes did to the flat start.
            EXPECT_LT(renderedToCurrent, 0.3 * startToCurrent)
                << "rendering vs current " << renderedToCurrent << ", start vs current " << startToCurrent;
        }
    }
}

// The documents for display draw each shape on the pixels the search drew,
// kind by kind: rsvg-convert's rendering of a run's SVG lies far closer to
// the run's picture than that of exportSVG, which writes the fields as held
// (a pixel's corner for its centre, rectangles a pixel short, antialiased
// one-unit strokes). Measured here, RMS in levels of 255, drawn / held:
// rectangle 0.71 / 6.49, rotated_rectangle 3.49 / 5.21, triangle 3.73 / 5.51,
// ellipse 3.96 / 5.66, rotated_ellipse 4.47 / 5.25, circle 3.77 / 5.35,
// line 1.50 / 9.61, quadratic_bezier 4.55 / 7.85, polyline 4.20 / 10.62.
// The filled kinds keep their antialiased edges against the raster's
// staircase, which small shapes on a small picture show most.
TEST_F(Consumers, DrawnSvgRendersLikeThePictureForEachKind)
{
    if (!haveCommand("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    const std::uint32_t w = s_target->width, h = s_target->height;
    TempDir dir;
    const auto rendered = [&](const std::string& svg, const Bitmap& current) {
        writeFile(dir.file("kind.svg"), svg);
        if (!succeeds("rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + " -o " +
                      dir.file("kind.png") + " " + dir.file("kind.svg")))
            throw std::runtime_error("rsvg-convert failed");
        primova_test::Image image = overBackground(primova_test::loadPng(dir.file("kind.png")), s_start);
        return 255.0 * core::differenceFull(image.bitmap(), current);
    };
    const struct {
        ShapeTypes kind;
        double bound; // in levels of 255
    } kinds[] = {
        {RECTANGLE, 1.0}, {ROTATED_RECTANGLE, 4.0}, {TRIANGLE, 4.2},
        {ELLIPSE, 4.5},   {ROTATED_ELLIPSE, 5.0},   {CIRCLE, 4.3},
        {LINE, 2.5},      {QUADRATIC_BEZIER, 5.5},  {POLYLINE, 5.5},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(findShapeKind(k.kind)->name);
        ImageRunner runner(s_target->bitmap());
        ImageRunnerOptions options;
        options.shapeKinds = k.kind;
        options.candidateCount = 20;
        options.mutationLimit = 30;
        options.randomSeed = 7;
        options.threadCount = 0;
        std::vector<ShapeResult> results;
        for (int step = 0; step < 300 && results.size() < 150; ++step) {
            for (ShapeResult& result : runner.step(options))
                results.push_back(result);
        }
        const Bitmap& current = runner.getCurrent();
        exporter::SvgDocumentOptions drawnOptions;
        const double drawn = rendered(exporter::exportSvgDocument(results, w, h, drawnOptions), current);
        const double held = rendered(exporter::exportSVG(results, w, h, {}), current);
        EXPECT_LT(drawn, k.bound) << "held " << held;
        EXPECT_LT(drawn, 0.9 * held) << "drawn " << drawn;
    }
}

TEST_F(Consumers, JsonParsesAndGivesBackTheShapes)
{
    const std::string python = pythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    for (const Drawn& drawn : runs()) {
        SCOPED_TRACE(drawn.name);
        TempDir dir;
        writeFile(dir.file("shapes.json"), exporter::exportShapeJson(drawn.results));
        // Strict JSON (no NaN or Infinity), then one line per shape:
        // type, count, data..., r g b a, score.
        writeFile(dir.file("read.py"), R"(import json, sys
def reject(name):
    raise ValueError("not JSON: " + name)
with open(sys.argv[1], encoding="utf-8") as f:
    doc = json.load(f, parse_constant=reject)
assert list(doc) == ["shapes"], list(doc)
with open(sys.argv[2], "w") as out:
    for s in doc["shapes"]:
        assert list(s) == ["type", "data", "color", "score"], list(s)
        assert isinstance(s["type"], int) and all(isinstance(c, int) for c in s["color"])
        fields = [str(s["type"]), str(len(s["data"]))] + [repr(float(v)) for v in s["data"]]
        fields += [str(c) for c in s["color"]] + [repr(float(s["score"]))]
        out.write(" ".join(fields) + "\n")
)");
        ASSERT_TRUE(succeeds(python + " " + dir.file("read.py") + " " + dir.file("shapes.json") + " " +
                             dir.file("shapes.txt")));

        std::istringstream lines(readFile(dir.file("shapes.txt")));
        lines.imbue(std::locale::classic());
        // Six significant digits: within half a unit of the sixth digit.
        auto close = [](double parsed, double exact) { return std::fabs(parsed - exact) <= 5e-6 * std::fabs(exact); };
        std::size_t count = 0;
        for (const ShapeResult& result : drawn.results) {
            SCOPED_TRACE(count);
            unsigned type = 0;
            std::size_t size = 0;
            ASSERT_TRUE(lines >> type >> size);
            EXPECT_EQ(type, result.shape->getType());
            const std::vector<float> data = getRawShapeData(*result.shape);
            ASSERT_EQ(size, data.size());
            for (float exact : data) {
                double parsed = 0;
                ASSERT_TRUE(lines >> parsed);
                EXPECT_TRUE(close(parsed, exact)) << parsed << " vs " << exact;
            }
            unsigned color[4] = {};
            double score = 0;
            ASSERT_TRUE(lines >> color[0] >> color[1] >> color[2] >> color[3] >> score);
            EXPECT_EQ(color[0], result.color.r);
            EXPECT_EQ(color[1], result.color.g);
            EXPECT_EQ(color[2], result.color.b);
            EXPECT_EQ(color[3], result.color.a);
            EXPECT_TRUE(close(score, result.score)) << score << " vs " << result.score;
            ++count;
        }
        unsigned extra = 0;
        EXPECT_FALSE(lines >> extra) << "more shapes in the document than results";
        EXPECT_EQ(count, 200u);
    }
}

TEST_F(Consumers, BmpDecodesToTheCurrentImage)
{
    const std::string python = pythonWith("PIL");
    if (python.empty())
        GTEST_SKIP() << "no python3 with PIL (python3-pil) is installed";
    const Bitmap& current = s_runner->getCurrent();
    // 241 wide: 723 bytes of pixels, so every row carries one padding byte.
    ASSERT_NE(current.getWidth() * 3 % 4, 0u);

    TempDir dir;
    writeFile(dir.file("current.bmp"), exporter::exportBMP(current));
    writeFile(dir.file("read.py"), R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
assert im.format == "BMP", im.format
im.load()
with open(sys.argv[2], "wb") as out:
    out.write(b"%d %d %s\n" % (im.width, im.height, im.mode.encode()))
    out.write(im.convert("RGB").tobytes())
)");
    ASSERT_TRUE(succeeds(python + " " + dir.file("read.py") + " " + dir.file("current.bmp") + " " +
                         dir.file("current.rgb")));

    const std::string decoded = readFile(dir.file("current.rgb"));
    const std::size_t headerEnd = decoded.find('\n');
    ASSERT_NE(headerEnd, std::string::npos);
    EXPECT_EQ(decoded.substr(0, headerEnd),
              std::to_string(current.getWidth()) + " " + std::to_string(current.getHeight()) + " RGB");
    const std::string rgb = decoded.substr(headerEnd + 1);
    ASSERT_EQ(rgb.size(), std::size_t(current.getWidth()) * current.getHeight() * 3);
    std::size_t mismatches = 0;
    for (std::uint32_t y = 0; y < current.getHeight(); ++y) {
        for (std::uint32_t x = 0; x < current.getWidth(); ++x) {
            const rgba p = current.getPixel(x, y);
            const std::size_t at = (std::size_t(y) * current.getWidth() + x) * 3;
            if (static_cast<std::uint8_t>(rgb[at]) != p.r || static_cast<std::uint8_t>(rgb[at + 1]) != p.g ||
                static_cast<std::uint8_t>(rgb[at + 2]) != p.b)
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0u);
}
