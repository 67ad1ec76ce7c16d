// SPDX-License-Identifier: MIT
// cli_test.cpp - runs the built primova binary as a user would: every output
// kind, the SVG against the PNG through rsvg-convert, reproducibility, the
// stopping rules, every refused input with its message and exit status, and
// interrupts. Every case runs in its own temporary folder, which must hold
// exactly the expected files afterwards.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <primova/commonutil.h>
#include <primova/exporter/shapejsonexporter.h>
#include <primova/shape/shapekinds.h>
#include <primova/core/difference.h>

#include <primova/image/decode.h>
#include <primova/image/encode.h>
#include <primova/image/orientation.h>
#include <primova/image/resize.h>

#include "../document.h"
#include "../error.h"
#include "formatfixtures.h"
#include "toolsupport.h"

namespace fs = std::filesystem;
using namespace primova_tool_test;
using primova::image::RgbaImage;

namespace {

// Starts the tool as a child process and judges it by its exit status, its streams and the files
// it leaves. Many checks reach one result by two routes and compare them: SVG against PNG, render
// against run, a resumed run against an unbroken one. The helpers turn outputs into pixels, log
// fields, ids or shapes for that. Outputs go to the test's folder, m_dir, while scratch files go
// to m_io, which files() does not list. Within a test, later steps often read files that earlier
// runs left, so their order matters.
const std::string tool = PRIMOVA_CLI_PATH;
// The numbers expected below follow from this size. With -r 64 the height is 300 * 64 / 451 =
// 42.57, so the working grid is 64 x 43, while the SVG's viewBox keeps the unrounded 42.572.
const std::string photo = std::string(PRIMOVA_TEST_DATA_DIR) + "/chelsea.png"; // 451 x 300
// Small, quick searches unless a test needs more.
const std::vector<std::string> quick = {"-n", "30", "-r", "64", "--workers", "2"};

// The shapes of a document as the library holds them: its raw data is in
// field order but for the curve, written start, control, end.
std::vector<primova::ShapeResult> documentShapes(const nlohmann::json& document)
{
    // Uses at() throughout, so a document without one of these members throws and fails the test
    // instead of yielding a default shape.
    std::vector<primova::ShapeResult> results;
    for (const nlohmann::json& shape : document.at("shapes")) {
        const auto kind = static_cast<primova::ShapeTypes>(shape.at("type").get<std::uint32_t>());
        std::vector<float> values = shape.at("data").get<std::vector<float>>();
        // Moves the control point to the front: written values 1, 2, 3, 4, 5, 6 become 3, 4, 1, 2,
        // 5, 6. The braced list is built completely before the assignment, so reading from the
        // vector being replaced does no harm.
        if (kind == primova::QUADRATIC_BEZIER)
            values = {values[2], values[3], values[0], values[1], values[4], values[5]};
        // Read as ints and then narrowed to bytes. The four indexes below rely on the colour
        // having four channels, which is how the tool writes it.
        const std::vector<int> c = shape.at("color").get<std::vector<int>>();
        results.push_back({shape.at("score").get<double>(),
                           primova::rgba{static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                         static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[3])},
                           primova::shapeFromFieldValues(kind, values)});
    }
    return results;
}

// The first Python 3 that can import PIL (Debian's python3-pil lives in the
// system interpreter, which another python3 on PATH may hide).
std::string pythonWithPil()
{
    // The exit status of a trial import decides, with its output discarded. The system interpreter
    // is tried first, and the plain name on PATH is the second choice.
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(python) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0)
            return python;
    // An empty name means that no interpreter can do it. Callers test for that and then skip their
    // PIL checks.
    return {};
}

// An animation as PIL reads it: every frame composited, with its duration.
struct PilAnimation {
    std::string format;
    std::size_t frames = 0;
    std::uint32_t width = 0, height = 0;
    // -1 says the file names no loop count, the same default the reader script writes. 0 is a real
    // value and means that the animation repeats without end.
    int loop = -1;
    // In milliseconds, one entry per frame in playing order, parallel to images. The script writes
    // -1 where PIL reports no duration.
    std::vector<int> durations;
    std::vector<RgbaImage> images;
};

// The script's output mixes text and raw bytes: a header line, then for each frame a line with its
// duration followed by width * height * 4 bytes of RGBA. readWithPil depends on there being
// exactly one newline before each block of pixels. A frame is loaded before its duration is read,
// because the decoder may fill in that information only then.
const char* pilReader = R"(import sys
from PIL import Image, ImageSequence
im = Image.open(sys.argv[1])
out = open(sys.argv[2], "wb")
out.write(b"%s %d %d %d %d\n" % (im.format.encode(), im.n_frames, im.width, im.height, im.info.get("loop", -1)))
for frame in ImageSequence.Iterator(im):
    frame.load()
    out.write(b"%d\n" % frame.info.get("duration", -1))
    out.write(frame.convert("RGBA").tobytes())
)";

// Reads the animation with PIL into a.
::testing::AssertionResult readWithPil(const std::string& python, const std::string& file, const std::string& scratch,
                                       PilAnimation& a)
{
    // Callers pass m_io as the scratch folder, so neither the script nor the frame dump shows up
    // among the files a test expects in its own folder.
    writeFile(scratch + "/read.py", pilReader);
    // The names go into the shell command without quotes, so they must contain no spaces. The
    // script's exit status tells whether PIL could decode the frames.
    if (std::system((python + " " + scratch + "/read.py " + file + " " + scratch + "/frames").c_str()) != 0)
        return ::testing::AssertionFailure() << "PIL cannot read " << file;
    std::istringstream in(readFile(scratch + "/frames"));
    in >> a.format >> a.frames >> a.width >> a.height >> a.loop;
    // Takes the newline that ends the header. Formatted reading stops in front of it, and this
    // keeps the position exact before the frames begin.
    in.get();
    for (std::size_t i = 0; i < a.frames; ++i) {
        int duration = 0;
        in >> duration;
        // Consumes exactly one character, the newline after the duration. Skipping white space
        // instead could swallow pixels, since a first red value of 10 or 32 is the same byte as a
        // newline or a space, and the rest of the frame would then be shifted.
        in.get();
        RgbaImage image(a.width, a.height);
        in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
        // A read that gets fewer bytes than asked for sets the fail bit, so a dump cut off inside
        // a frame is reported with the number of that frame. A duration that cannot be parsed ends
        // here as well.
        if (!in)
            return ::testing::AssertionFailure() << file << ": frame " << i << " is short";
        a.durations.push_back(duration);
        a.images.push_back(image);
    }
    return ::testing::AssertionSuccess();
}

// Adds nothing to ToolTest. It gives the tests their suite name and is the base that CliInterrupt
// extends with a signal as its parameter.
class Cli : public ToolTest {
};

// One run writes seven files, and the decoded PNG then serves as the reference for the other
// raster formats. The text formats are checked by counting what occurs once per shape.
TEST_F(Cli, WritesEveryOutputKind)
{
    // This output exists beforehand with mode 0640, so that the check at the end can tell a mode
    // carried over from the old file from one given to a new file.
    writeFile(path("old.txt"), "old");
    ::chmod(path("old.txt").c_str(), 0640);
    const Result r = run(with(quick, {photo, "-o", "a.svg", "-o", "a.png", "-o", "a.jpg", "-o", "a.bmp", "-o",
                                      "a.rgba", "-o", "a.json", "-o", "old.txt"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("primova: 30 shapes, score 0."), std::string::npos) << r.err;
    EXPECT_EQ(files(), (std::set<std::string>{"a.svg", "a.png", "a.jpg", "a.bmp", "a.rgba", "a.json", "old.txt"}));

    // Without --output-size the outputs have the input's size, not that of the 64 x 43 grid the
    // search ran on.
    RgbaImage png = decodeFile(path("a.png"));
    EXPECT_EQ(png.width, 451u);
    EXPECT_EQ(png.height, 300u);
    // The .rgba file is the bare pixels without a header, 451 * 300 * 4 = 541200 bytes. The
    // comparison sits inside EXPECT_TRUE so that a failure does not print both buffers.
    EXPECT_TRUE(readFile(path("a.rgba")) == std::string(png.pixels.begin(), png.pixels.end()));
    RgbaImage jpeg = decodeFile(path("a.jpg"));
    ASSERT_EQ(jpeg.width, 451u);
    // JPEG loses detail, so it is held to a tolerance. difference() is a fraction of the full
    // range: 0.02 is about 5 levels of 255.
    EXPECT_LT(difference(jpeg, png), 0.02);
    const std::string bmp = readFile(path("a.bmp"));
    // 54 bytes of headers, then 300 rows. A row is 451 * 3 = 1353 bytes and is padded by 3 to a
    // multiple of four, 1356, which makes 406854 bytes in total.
    EXPECT_EQ(bmp.size(), 54u + (451 * 3 + 3) * 300);
    EXPECT_EQ(bmp.substr(0, 2), "BM");

    const std::string svg = readFile(path("a.svg"));
    // rfind with position 0 can match only at the very beginning, so this asks whether the text
    // starts with the given words. The same idiom is used throughout these tests.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" standalone=\"no\"?>\n<svg ", 0), 0u);
    // The working grid's longer side, and the photo's own ratio: both axes at
    // one scale, as the PNG draws them.
    EXPECT_NE(svg.find("width=\"451\" height=\"300\" viewBox=\"0 0 64 42.572\""), std::string::npos);
    // One id per shape and no more: without --bounds there is no clip path, which would bring an
    // id of its own.
    EXPECT_EQ(count(svg, " id=\""), 30u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    const std::string json = readFile(path("a.json"));
    EXPECT_EQ(json.rfind("{\"format\":\"primova-shapes\",", 0), 0u);
    EXPECT_NE(json.find("\n\"shapes\":\n[{\"type\":"), std::string::npos);
    EXPECT_EQ(count(json, "\"type\":"), 30u);
    const std::string text = readFile(path("old.txt"));
    EXPECT_EQ(count(text, "\n"), 90u); // three lines per shape
    struct stat info;
    ASSERT_EQ(::stat(path("old.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u); // a replaced file keeps its mode

    // An extra check that the SVG is well-formed XML. It is left out where xmllint is not
    // installed, and the rest of the test counts all the same.
    if (haveProgram("xmllint")) {
        EXPECT_EQ(std::system(("xmllint --noout " + path("a.svg")).c_str()), 0);
    }
}

// Draws the SVG with an independent renderer at the PNG's size and compares pixels, so that the
// two ways of drawing the same shapes cannot drift apart. Four runs are made: two output sizes,
// each with and without refinement.
TEST_F(Cli, SvgRenderedByRsvgConvertLooksLikeThePng)
{
    if (!haveProgram("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed";
    RgbaImage target = decodeFile(photo);
    // A refined run's shapes and start colour are drawn alike by both.
    for (const std::vector<std::string>& refine : {std::vector<std::string>{}, {"--refine", "1"}})
    for (const char* outputSize : {"451", "902"}) {
        SCOPED_TRACE(std::string(outputSize) + (refine.empty() ? "" : " refined"));
        // Default kinds; a larger output re-rasterizes at twice the size.
        const Result r = run(with({photo, "-n", "150", "-r", "128", "--workers", "4", "-q", "--output-size", outputSize,
                                   "-o", "s.svg", "-o", "s.png"},
                                  refine));
        ASSERT_EQ(r.status, 0) << r.err;
        RgbaImage png = decodeFile(path("s.png"));
        // Holds the width, the -h switch and the height together, as in 451 -h 300, ready to
        // follow -w in the command.
        const std::string size = std::to_string(png.width) + " -h " + std::to_string(png.height);
        ASSERT_EQ(std::system(("rsvg-convert -w " + size + " " + path("s.svg") + " -o " + path("r.png")).c_str()), 0);
        RgbaImage rendered = decodeFile(path("r.png"));
        // The sizes are asserted before the pixels are compared, because a comparison of pictures
        // of different sizes would mean nothing.
        ASSERT_EQ(rendered.width, png.width);
        ASSERT_EQ(rendered.height, png.height);
        EXPECT_LT(difference(rendered, png), 0.025);
        // True for the 451 run, whose PNG has the photo's own size. The 902 run is compared with
        // its SVG only.
        if (png.width == target.width) {
            // And both resemble the photo: far closer than its flat average.
            RgbaImage flat(target.width, target.height);
            // The photo's average colour is the baseline, the best a picture without shapes could
            // do in one colour. The result has to get below 60 per cent of that distance from the
            // photo.
            flat.bitmap().fill(primova::commonutil::getAverageImageColor(target.bitmap()));
            EXPECT_LT(difference(png, target), 0.6 * difference(flat, target));
        }
    }
}

// Each kind's SVG, shown at the photo's size, lands on the pixels of the PNG
// drawn at that size (3.5 times the working grid): rsvg-convert's rendering
// against the PNG, RMS in levels of 255, measured 0.48 for rectangles (whose
// edges fall on pixel edges), 1.6 to 2.4 for the other filled kinds (their
// antialiased edges against the raster's staircase) and 1.0 to 2.1 for the
// strokes; writing the fields as held gave 2.5 to 3.4 and 4.9 to 5.3.
TEST_F(Cli, SvgOfEachKindRendersLikeThePngAtTheInputsSize)
{
    if (!haveProgram("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed";
    // The bounds are in levels of 255, each a little above what was measured for its kind. One
    // bound for all kinds would have to fit the loosest and would hide a shift in the rectangles.
    const struct {
        const char* kind;
        double bound;
    } kinds[] = {{"rectangle", 1.0}, {"rotated_rectangle", 2.5}, {"triangle", 2.5},
                 {"ellipse", 2.1},   {"rotated_ellipse", 2.8},   {"circle", 2.3},
                 {"line", 2.0},      {"polyline", 2.5},          {"quadratic_bezier", 3.0}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const Result r = run({photo, "-n", "100", "-r", "128", "--workers", "4", "-k", k.kind, "-q", "-o", "s.svg",
                              "-o", "s.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        RgbaImage png = decodeFile(path("s.png"));
        // The size is fixed here, since without --output-size the PNG has the photo's 451 x 300
        // pixels.
        ASSERT_EQ(std::system(("rsvg-convert -w 451 -h 300 " + path("s.svg") + " -o " + path("r.png")).c_str()), 0);
        RgbaImage rendered = decodeFile(path("r.png"));
        // Multiplying by 255 turns the fraction into levels: the rectangles' bound of 1.0
        // corresponds to a difference of about 0.0039.
        EXPECT_LT(255.0 * difference(rendered, png), k.bound);
    }
}

// In straight alpha the colour of a wholly transparent pixel means nothing
// (rsvg-convert writes black there), so such pixels compare as black.
double differenceSeen(RgbaImage a, RgbaImage b)
{
    // Both pictures arrive by value, so blanking pixels here does not alter the caller's. A pixel
    // of 255, 0, 255, 0 and one of 0, 0, 0, 0 count as equal afterwards.
    for (RgbaImage* image : {&a, &b})
        for (std::size_t i = 0; i < image->pixels.size(); i += 4)
            if (image->pixels[i + 3] == 0)
                image->pixels[i] = image->pixels[i + 1] = image->pixels[i + 2] = 0;
    return difference(a, b);
}

// The share of pixels inside flat areas of a (their 3 x 3 neighbourhood
// alike, so far from any edge) where a channel of b differs by more than
// levels. Edges differ anyway: rsvg-convert smooths them.
double flatPixelsApart(const RgbaImage& a, const RgbaImage& b, int levels)
{
    std::size_t flat = 0, apart = 0;
    // Points at the four channels of one pixel. The offset is computed as size_t, so it cannot
    // wrap for a large picture. b is indexed with a's coordinates, so the two must have the same
    // size, which the caller asserts beforehand.
    const auto at = [&](const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
        return &image.pixels[(std::size_t{y} * image.width + x) * 4];
    };
    // The outermost rows and columns are left out, as they lack a full neighbourhood. Writing y +
    // 1 < height instead of y < height - 1 also keeps a height of 0 from wrapping round to a huge
    // bound.
    for (std::uint32_t y = 1; y + 1 < a.height; ++y)
        for (std::uint32_t x = 1; x + 1 < a.width; ++x) {
            const std::uint8_t* p = at(a, x, y);
            // The neighbourhood must agree in all four channels, alpha included. Adding a negative
            // dx to the unsigned x wraps back to x - 1, which exists because both loops begin at
            // 1.
            bool alike = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    alike = alike && std::equal(p, p + 4, at(a, x + dx, y + dy));
            // Wholly transparent areas are skipped even when flat, because their colour carries no
            // meaning and the two renderers may store different ones.
            if (!alike || p[3] == 0)
                continue;
            ++flat;
            const std::uint8_t* q = at(b, x, y);
            for (int k = 0; k < 4; ++k)
                if (std::abs(int(p[k]) - int(q[k])) > levels) {
                    // The break makes a pixel count once however many of its channels differ, so
                    // the result is a share of pixels between 0 and 1.
                    ++apart;
                    break;
                }
        }
    // With no flat pixel there is nothing to judge. Answering 1.0 makes the caller's bound fail
    // instead of letting the test pass on an empty sample, and it avoids dividing by zero.
    return flat == 0 ? 1.0 : double(apart) / double(flat);
}

std::pair<int, int> alphaRange(const RgbaImage& image)
{
    // The limits begin the wrong way round so that the first pixel sets both. A picture without
    // pixels would give back 255 and 0.
    int low = 255, high = 0;
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        low = std::min<int>(low, image.pixels[i]), high = std::max<int>(high, image.pixels[i]);
    return {low, high};
}

// Checks that blending over a translucent picture gives the same result in the tool's raster
// drawing and in an SVG renderer. Plain background colours are tried first, then start pictures
// whose alpha varies across the width.
TEST_F(Cli, TranslucentBackgroundsAndStartsLookTheSameInThePngAndTheSvg)
{
    if (!haveProgram("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert is not installed";
    // A few shapes, so that much of the picture stays translucent.
    const std::vector<std::string> few = {photo, "-n", "4", "-r", "64", "--workers", "2", "-q", "-o", "s.svg", "-o", "s.png"};
    // Renders s.svg at the size of s.png and compares the two: as closely as
    // the opaque render test overall, and within a few levels away from
    // edges (blending as over an opaque pixel misses by dozens there).
    const auto compare = [&](bool opaque) {
        // An ASSERT inside this lambda leaves the lambda and not the test, so the loops below go
        // on with their next case after a failure.
        RgbaImage png = decodeFile(path("s.png"));
        const std::string size = std::to_string(png.width) + " -h " + std::to_string(png.height);
        ASSERT_EQ(std::system(("rsvg-convert -w " + size + " " + path("s.svg") + " -o " + path("r.png")).c_str()), 0);
        RgbaImage rendered = decodeFile(path("r.png"));
        ASSERT_EQ(rendered.width, png.width);
        ASSERT_EQ(rendered.height, png.height);
        EXPECT_LT(differenceSeen(rendered, png), 0.025);
        // At most 5 per cent of the pixels in flat areas may be off by more than 3 levels. The
        // overall figure alone could hide a faint but widespread blending error.
        EXPECT_LT(flatPixelsApart(png, rendered, 3), 0.05);
        // Guards the premise of the case. An opaque background has to leave alpha at 255
        // everywhere; for the others at least one pixel must stay below it, or the comparison
        // would not touch translucency at all.
        const std::pair<int, int> alpha = alphaRange(png);
        if (opaque)
            EXPECT_EQ(alpha, std::make_pair(255, 255));
        else
            EXPECT_LT(alpha.first, 255); // the case is what it claims
    };
    struct Background {
        const char* color;
        bool opaque;
    };
    // The last two hex digits are alpha: 80 is 128, 10 is 16 and 00 is wholly transparent though a
    // colour is named. The entry with six digits is the opaque counterpart.
    const std::vector<Background> backgrounds = {
        {"ff000080", false}, {"00ff0010", false}, {"33669900", false}, {"336699", true}};
    // Besides the kinds these vary what else touches blending: a shape alpha of 200, an output at
    // twice the photo's size and a refining pass. Together with the four backgrounds that makes 16
    // runs.
    const std::vector<std::vector<std::string>> kinds = {{"-k", "rotated_ellipse"},
                                                         {"-k", "ellipse,rotated_rectangle", "-a", "200"},
                                                         {"-k", "rotated_rectangle,circle", "--output-size", "902"},
                                                         {"-k", "rotated_ellipse", "--refine", "1"}};
    for (const Background& background : backgrounds)
        for (const std::vector<std::string>& kind : kinds) {
            SCOPED_TRACE(std::string(background.color) + " " + kind[1]);
            const Result r = run(with(with(few, {"--background", background.color}), kind));
            ASSERT_EQ(r.status, 0) << r.err;
            compare(background.opaque);
        }

    // A start picture of the input's size, so that the SVG embeds it as it
    // is, fading from transparent on the left to opaque on the right.
    RgbaImage start = decodeFile(std::string(PRIMOVA_TEST_DATA_DIR) + "/coffee.png");
    // Given the photo's size, 451 x 300, whatever the size of the picture its colours come from.
    RgbaImage faded(451, 300);
    for (std::uint32_t y = 0; y < faded.height; ++y)
        for (std::uint32_t x = 0; x < faded.width; ++x) {
            std::uint8_t* p = &faded.pixels[(std::size_t{y} * faded.width + x) * 4];
            // The remainder repeats the source picture where it is smaller than the target, so the
            // index stays inside it for any size.
            const std::uint8_t* q = &start.pixels[(std::size_t{y % start.height} * start.width + x % start.width) * 4];
            std::copy(q, q + 3, p);
            // Alpha rises linearly across the width: 0 at x = 0, 127 at x = 225 and 255 at x =
            // 450. Dividing by width - 1 lets the last column become fully opaque.
            p[3] = static_cast<std::uint8_t>(x * 255 / (faded.width - 1));
        }
    writeFile(path("faded.png"), primova::image::encodePng(faded));
    // Rectangles' edges differ from rsvg-convert's by more than this
    // tolerance even over opaque pixels (their geometry, not the blending),
    // so the starts are tried with round kinds.
    for (const char* kind : {"rotated_ellipse", "ellipse,circle"})
        for (const char* refine : {"-1", "1"}) {
            // A refine value of -1 is a marker of this loop and is not passed on: the test of its
            // first character below leaves the option out, so that the unrefined run is tried as
            // well.
            SCOPED_TRACE(std::string("start ") + kind + " refine " + refine);
            std::vector<std::string> args = with(few, {"--start", "faded.png", "-k", kind});
            if (refine[0] != '-')
                args.insert(args.end(), {"--refine", refine});
            const Result r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
            // The left edge of the start is transparent and four shapes leave much of it
            // uncovered, so the result is expected to hold pixels that are not opaque.
            compare(false);
        }
}

// Two runs with the same arguments but for the output names. The seed is fixed and three workers
// are used, so an order of finishing that leaked into the result would show here.
TEST_F(Cli, SameInputAndOptionsGiveTheSameBytes)
{
    const std::vector<std::string> outputs = {"svg", "png", "json", "jpg"};
    for (const char* run_ : {"1", "2"}) {
        // The numbers of workers and the seed are set after those of quick, and both runs build
        // the list in the same way.
        std::vector<std::string> args = with(quick, {photo, "--workers", "3", "--seed", "7"});
        for (const std::string& kind : outputs)
            args.insert(args.end(), {"-o", std::string("run") + run_ + "." + kind});
        ASSERT_EQ(run(args).status, 0);
    }
    // Compared as whole files, JPEG included, so the encoders have to be as repeatable as the
    // search.
    for (const std::string& kind : outputs)
        EXPECT_TRUE(readFile(path("run1." + kind)) == readFile(path("run2." + kind))) << kind;
}

namespace {

// Every id="..." value in order.
std::vector<std::string> idsOf(const std::string& svg)
{
    std::vector<std::string> ids;
    const std::string key = " id=\"";
    // The search resumes from the end of the previous key, not from the start of the text. The
    // leading space in the key keeps an attribute whose name merely ends in id from matching.
    for (std::size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at)) {
        at += key.size();
        // Takes the text up to the closing quote, so an attribute id="cat_0" yields cat_0.
        ids.push_back(svg.substr(at, svg.find('"', at) - at));
    }
    return ids;
}

} // namespace

// Ids have to be repeatable for the same picture and different between pictures, so that several
// SVGs can share one page. Three runs provide both comparisons.
TEST_F(Cli, SvgIdsComeFromTheShapesOrTheGivenPrefix)
{
    // Clipped, so the clip path has an id too; seed 1 twice, then seed 2.
    std::vector<std::string> svgs;
    for (const char* seed : {"1", "1", "2"}) {
        const Result r = run(with(quick, {photo, "--bounds", "0,0,50,100", "--seed", seed, "-q", "-o", "-"}));
        ASSERT_EQ(r.status, 0) << r.err;
        svgs.push_back(r.out);
    }
    // The first two runs share their seed, so the whole documents must agree and not just their
    // ids.
    EXPECT_TRUE(svgs[0] == svgs[1]);
    const std::vector<std::string> first = idsOf(svgs[0]);
    const std::vector<std::string> other = idsOf(svgs[2]);
    // 30 shapes and the clip path that --bounds brings.
    ASSERT_EQ(first.size(), 31u);
    // The derived prefix is ten characters: a p, eight more and a dash. The leading letter matters
    // because an XML id may not begin with a digit.
    const std::string prefix = first[0].substr(0, 10);
    EXPECT_EQ(prefix.size(), 10u);
    EXPECT_EQ(prefix[0], 'p');
    EXPECT_EQ(prefix[9], '-');
    EXPECT_EQ(first[0], prefix + "bounds");
    // The clip path comes first in the document, so the shape with number 0 is found at index 1,
    // and from there on the two counts are one apart.
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_EQ(first[i], prefix + std::to_string(i - 1));
    // Two different pictures inlined in one page share no id.
    std::set<std::string> all(first.begin(), first.end());
    // A set drops duplicates, so its size equals the sum of both lists only if no id occurs in
    // both pictures and none twice in one.
    all.insert(other.begin(), other.end());
    EXPECT_EQ(all.size(), first.size() + other.size());

    // A given prefix replaces the derived one and changes nothing else.
    const Result given =
        run(with(quick, {photo, "--bounds", "0,0,50,100", "--seed", "1", "-q", "--svg-id-prefix", "cat_", "-o", "-"}));
    ASSERT_EQ(given.status, 0) << given.err;
    std::string expected = svgs[0];
    // Builds the expected text by replacing the derived prefix wherever it occurs, so references
    // to the clip path have to follow the new prefix too. The search goes on at the replaced spot,
    // which is fine because cat_ does not contain the old prefix.
    for (std::size_t at = expected.find(prefix); at != std::string::npos; at = expected.find(prefix, at))
        expected.replace(at, prefix.size(), "cat_");
    EXPECT_TRUE(given.out == expected);
    EXPECT_EQ(idsOf(given.out)[1], "cat_0");
}

// Workers split the search into a fixed number of parts, whereas threads only carry them out. Five
// workers on one, two and seven threads cover fewer, and more, threads than parts.
TEST_F(Cli, ThreadsNeverChangeTheOutputs)
{
    // Only --workers decides the shapes; -j just spreads them over threads.
    // Nor the refine pass's threads.
    const std::vector<std::string> outputs = {"svg", "json", "txt", "png"};
    // The empty first entry leaves the number of threads to the tool. Its outputs, run0, are the
    // reference for the others.
    const std::vector<std::vector<std::string>> threadOptions = {{}, {"-j", "1"}, {"-j", "2"}, {"-j", "7"}};
    for (const std::vector<std::string>& refine : {std::vector<std::string>{}, {"--refine", "1"}}) {
        SCOPED_TRACE(refine.empty() ? "search" : "refined");
        for (std::size_t i = 0; i < threadOptions.size(); ++i) {
            std::vector<std::string> args =
                with(with({photo, "-n", "12", "-r", "48", "--workers", "5", "--seed", "3", "-q"}, threadOptions[i]),
                     refine);
            for (const std::string& kind : outputs)
                args.insert(args.end(), {"-o", "run" + std::to_string(i) + "." + kind});
            const Result r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        // Starts at 1 because run 0 is the reference. The failure message also reads the second
        // element of the entry, which the empty first one lacks.
        for (std::size_t i = 1; i < threadOptions.size(); ++i)
            for (const std::string& kind : outputs)
                EXPECT_TRUE(readFile(path("run0." + kind)) == readFile(path("run" + std::to_string(i) + "." + kind)))
                    << threadOptions[i][1] << " threads, ." << kind;
    }
}

// Each shape its own alpha: the shapes' opacities differ and keep to the
// range, on every thread count the same bytes; a bad range is refused.
TEST_F(Cli, AlphaRangeGivesEachShapeItsOwnOpacity)
{
    // The thread count goes into the file names, so both results are there to be compared once the
    // loop has ended.
    for (const char* threads : {"1", "4"}) {
        const Result r = run({photo, "-n", "20", "-r", "48", "-q", "--alpha-range", "30,220", "-j", threads, "-o",
                              std::string("fit") + threads + ".txt", "-o", std::string("fit") + threads + ".svg"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_TRUE(readFile(path("fit1.svg")) == readFile(path("fit4.svg")));
    EXPECT_TRUE(readFile(path("fit1.txt")) == readFile(path("fit4.txt")));
    // -a auto is the whole range.
    ASSERT_EQ(run({photo, "-n", "20", "-r", "48", "-q", "-o", "auto.txt", "-a", "auto"}).status, 0);
    // Spells out the range that -a auto should stand for, so equal files show that the short form
    // is no separate mode.
    ASSERT_EQ(run({photo, "-n", "20", "-r", "48", "-q", "-o", "whole.txt", "--alpha-range", "1,255"}).status, 0);
    EXPECT_TRUE(readFile(path("auto.txt")) == readFile(path("whole.txt")));
    // Makes sure the range matters at all: limits of 30 and 220 must lead to other shapes or
    // opacities than the whole range does.
    EXPECT_FALSE(readFile(path("auto.txt")) == readFile(path("fit1.txt")));
    // The text output: a kind line, a data line and a colour line per shape.
    std::istringstream lines(readFile(path("fit1.txt")));
    std::set<int> alphas;
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        if (i % 3 != 2)
            continue;
        // Alpha is the last of the comma-separated channels, so the text behind the last comma is
        // the number.
        const int alpha = std::stoi(line.substr(line.rfind(',') + 1));
        EXPECT_GE(alpha, 30);
        EXPECT_LE(alpha, 220);
        alphas.insert(alpha);
    }
    // More than two different values are asked for, since two could be the ends of the range with
    // nothing chosen between them.
    EXPECT_GT(alphas.size(), 2u);
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--alpha-range", "200,20"}, {"--alpha-range", "0,20"}, {"--alpha-range", "5"},
          {"--alpha-range", "5,6", "--resume", "doc.json"}}) {
        // The case with --resume names a document that does not exist, yet status 2 is expected.
        // The clash of the two options is therefore noticed before the document is opened, which
        // would end with status 1.
        const Result r = run(with({photo, "-n", "2", "-q", "-o", "bad.svg"}, bad));
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("--alpha-range"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(path("bad.svg")));
    }
}

// Every shape a palette colour, from each way of naming the palette, refined
// or not; the same bytes on every thread count; bad palettes refused.
TEST_F(Cli, PaletteColoursEveryShape)
{
    // A GIMP palette with a header, a comment and three colours. The last one has no name, which
    // the format allows.
    writeFile(path("warm.gpl"), "GIMP Palette\nName: warm\n# a comment\n214 40 40 red\n247 127 0 orange\n"
                                "252 191 73\n");
    // Two pixels side by side, so the palette read from this picture has exactly two colours. The
    // assignment below supplies the 2 * 1 * 4 = 8 bytes.
    RgbaImage swatch(2, 1);
    swatch.pixels = {214, 40, 40, 255, 247, 127, 0, 255};
    writeFile(path("swatch.png"), primova::image::encodePng(swatch));
    // One way of naming the palette along with what the result may contain.
    struct Case {
        std::string option; // --palette as typed
        std::set<std::string> colours; // empty: any, but at most `count` of them
        // An upper limit and not an exact number, because the search is free to leave a palette
        // colour unused.
        std::size_t count;
        std::vector<std::string> more; // further arguments
    };
    // The same three colours are given as hex text and as a palette file: d62828 is 214, 40, 40.
    // The hex list mixes upper and lower case, and a value with and without the # sign. A bare 4
    // asks for a number of colours without naming them, so only their count can be checked.
    const std::vector<Case> cases = {
        {"#d62828,#F77F00,fcbf49", {"214,40,40", "247,127,0", "252,191,73"}, 3, {}},
        {path("warm.gpl"), {"214,40,40", "247,127,0", "252,191,73"}, 3, {"--refine", "1"}},
        {path("swatch.png"), {"214,40,40", "247,127,0"}, 2, {}},
        {"4", {}, 4, {}},
        {"4", {}, 4, {"--refine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option + (c.more.empty() ? "" : " " + c.more[0]));
        // Both thread counts write their own file and the comparison follows after the loop, so
        // the palette must not depend on the number of threads either.
        for (const char* threads : {"1", "3"}) {
            const Result r = run(with({photo, "-n", "15", "-r", "48", "-q", "--palette", c.option, "-j", threads,
                                       "-o", std::string("pal") + threads + ".txt"},
                                      c.more));
            ASSERT_EQ(r.status, 0) << r.err;
        }
        const std::string text = readFile(path("pal1.txt"));
        EXPECT_TRUE(text == readFile(path("pal3.txt")));
        std::istringstream lines(text);
        std::set<std::string> used;
        std::string line;
        for (int i = 0; std::getline(lines, line); ++i)
            if (i % 3 == 2) {
                // No -a is given, so shapes have the default alpha of 128. A palette sets colours
                // and leaves the opacity alone.
                EXPECT_EQ(line.substr(line.rfind(',') + 1), "128");
                // Keeps red, green and blue without the alpha, in the spelling the expected sets
                // use.
                used.insert(line.substr(0, line.rfind(',')));
            }
        EXPECT_FALSE(used.empty());
        // Fewer colours than allowed are accepted, but the check before this one refuses an output
        // without a shape, which would satisfy the limit trivially.
        EXPECT_LE(used.size(), c.count);
        for (const std::string& colour : used) {
            if (!c.colours.empty()) {
                EXPECT_TRUE(c.colours.count(colour)) << colour;
            }
        }
    }
    // Among the refused values are a hex colour with five digits, the counts 0 and 257 just
    // outside the limits, and the two ways to ask for varying opacity, which a palette excludes.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--palette", "#12345"}, {"--palette", "0"}, {"--palette", "257"},
          {"--palette", "#ffffff", "--alpha-range", "1,255"}, {"--palette", "#ffffff", "-a", "auto"},
          {"--palette", "nothing-here.gpl"}}) {
        const Result r = run(with({photo, "-n", "2", "-q", "-o", "bad.svg"}, bad));
        EXPECT_NE(r.status, 0) << bad[1];
        // An unreadable palette file is reported under its own name, the other cases under the
        // option. That is why the expected word depends on the case.
        EXPECT_NE(r.err.find(bad[1] == "nothing-here.gpl" ? "nothing-here.gpl" : "--palette"), std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(path("bad.svg")));
    }
}

// A grey mask of the photo's size, white in an ellipse round (cx, cy) with
// radii (rx, ry), black elsewhere.
RgbaImage ellipseMask(double cx, double cy, double rx, double ry)
{
    RgbaImage mask(451, 300);
    for (std::uint32_t y = 0; y < mask.height; ++y)
        for (std::uint32_t x = 0; x < mask.width; ++x) {
            // Scales the distance from the centre by the radii, so the ellipse becomes a unit
            // circle, its edge included. With centre 225, 120 and radii 60, 50 the pixel at x =
            // 285, y = 120 gives exactly 1 and is white, while the next one is black. The radii
            // must not be 0.
            const double u = (x - cx) / rx, v = (y - cy) / ry;
            const std::uint8_t grey = u * u + v * v <= 1.0 ? 255 : 0;
            std::uint8_t* p = &mask.pixels[(std::size_t(y) * mask.width + x) * 4];
            p[0] = p[1] = p[2] = grey;
            // The mask is opaque everywhere and differs in grey alone, so it is the brightness and
            // not the alpha that carries the ellipse.
            p[3] = 255;
        }
    return mask;
}

// --weights and --focus: the same bytes on every thread count and carried
// on, the document's record, and the refusals (a resumed run needs the
// same mask again).
TEST_F(Cli, WeightsAndFocusWeightTheSearch)
{
    // Two masks of the photo's size with their white parts in different places. The second serves
    // to show that a resumed run notices a mask other than its own.
    writeFile(path("face.png"), primova::image::encodePng(ellipseMask(225, 120, 60, 50)));
    writeFile(path("corner.png"), primova::image::encodePng(ellipseMask(40, 40, 30, 30)));
    // 48 x 32 is the working grid for -r 48, as 300 * 48 / 451 is 31.9. A mask of that size is
    // accepted as it is, and the refusals below use it again with another -r.
    RgbaImage small(48, 32);
    std::fill(small.pixels.begin(), small.pixels.end(), std::uint8_t(255));
    writeFile(path("small.png"), primova::image::encodePng(small));
    for (const std::vector<std::string>& weights :
         {std::vector<std::string>{"--weights", path("face.png")}, {"--focus", "centre", "--weights-scale", "20"},
          {"--weights", path("small.png")}}) {
        SCOPED_TRACE(weights[1]);
        for (const char* threads : {"1", "4"}) {
            const Result r = run(with({photo, "-n", "16", "-r", "48", "-q", "-j", threads, "-o",
                                       std::string("w") + threads + ".json"},
                                      weights));
            ASSERT_EQ(r.status, 0) << r.err;
        }
        EXPECT_TRUE(readFile(path("w1.json")) == readFile(path("w4.json")));
        const nlohmann::json whole = nlohmann::json::parse(readFile(path("w1.json")));
        // 7 shapes here and 9 after the resume make the 16 of the unbroken run, so the two results
        // can be compared shape by shape.
        ASSERT_EQ(run(with({photo, "-n", "7", "-r", "48", "-q", "-o", "head.json"}, weights)).status, 0);
        std::vector<std::string> again{photo, "-n", "9", "-q", "--resume", "head.json", "-o", "tail.json"};
        // A focus is taken from the document and may not be given again. A mask is a separate file
        // of which the document holds the name and a checksum, so it has to be supplied once more.
        if (weights[0] == "--weights")
            again.insert(again.end(), weights.begin(), weights.end());
        const Result resumed = run(again);
        ASSERT_EQ(resumed.status, 0) << resumed.err;
        const nlohmann::json tail = nlohmann::json::parse(readFile(path("tail.json")));
        // Shapes and score are compared instead of whole files.
        EXPECT_EQ(tail["shapes"], whole["shapes"]);
        EXPECT_EQ(tail["score"], whole["score"]);
    }
    // Without --weights-scale the document records the default, 14.
    const nlohmann::json focused = nlohmann::json::parse(readFile(path("head.json")));
    // head.json is left from the last pass of the loop, the one with the small mask. The checksum
    // is compared with itself, so the line checks that it is present, what the other members hold
    // and that there are no further ones.
    EXPECT_EQ(focused["options"]["weights"], (nlohmann::json{{"mask", path("small.png")},
                                                             {"fnv1a64", focused["options"]["weights"]["fnv1a64"]},
                                                             {"scale", 14}}));
    // A focus needs no file, and its record accordingly consists of the word and the scale alone.
    ASSERT_EQ(run({photo, "-n", "3", "-r", "48", "-q", "--focus", "centre", "-o", "focus.json"}).status, 0);
    EXPECT_EQ(nlohmann::json::parse(readFile(path("focus.json")))["options"]["weights"],
              (nlohmann::json{{"focus", "centre"}, {"scale", 14}}));
    // The unweighted run differs, and its document has no such member.
    ASSERT_EQ(run({photo, "-n", "16", "-r", "48", "-q", "-o", "plain.json"}).status, 0);
    const nlohmann::json plain = nlohmann::json::parse(readFile(path("plain.json")));
    EXPECT_FALSE(plain["options"].contains("weights"));
    // w1.json now holds the run with the small white mask, the last one of the loop, and its
    // shapes too have to differ from the unweighted ones.
    EXPECT_NE(plain["shapes"], nlohmann::json::parse(readFile(path("w1.json")))["shapes"]);

    // Refined, with the same weights, the same on every thread count.
    for (const char* threads : {"1", "3"}) {
        // Refining has its own threaded work on top of the search, so the comparison between
        // thread counts is made again for it.
        const Result r = run({photo, "-n", "10", "-r", "48", "-q", "--weights", path("face.png"), "--refine", "1",
                              "-j", threads, "-o", std::string("refined") + threads + ".json"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_TRUE(readFile(path("refined1.json")) == readFile(path("refined3.json")));
    ASSERT_EQ(run({photo, "-n", "3", "-r", "48", "-q", "--weights", path("face.png"), "-o", "face.json"}).status, 0);
    // Pairs of arguments and a word the message must contain. Some are options that clash with the
    // resumed document, some clash with each other, and some lie outside their range or name a
    // mask that does not fit.
    const struct {
        std::vector<std::string> args;
        const char* named;
    } bad[] = {
        {{"--resume", "face.json"}, "give that mask again"},
        {{"--resume", "face.json", "--weights", path("corner.png")}, "not the one the run was weighted by"},
        {{"--resume", "focus.json", "--weights", path("face.png")}, "had no mask"},
        {{"--resume", "focus.json", "--focus", "centre"}, "--focus"},
        {{"--resume", "focus.json", "--weights-scale", "3"}, "--weights-scale"},
        {{"--weights", path("face.png"), "--focus", "centre"}, "--focus"},
        {{"--focus", "middle"}, "--focus"},
        {{"--weights-scale", "3"}, "--weights-scale"},
        {{"--focus", "centre", "--weights-scale", "65"}, "--weights-scale"},
        {{"--weights", path("small.png"), "-r", "64"}, "small.png"},
        {{"--weights", "nothing-here.png"}, "nothing-here.png"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.named);
        // The arguments of the case come last, so its -r 64 takes the place of the 48 given before
        // and makes the 48 x 32 mask too small for the grid.
        const Result r = run(with({photo, "-n", "2", "-r", "48", "-q", "-o", "bad.svg"}, c.args));
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(path("bad.svg")));
    }
}

// The counterpart of the thread test: the number of workers is part of the result. The seed is the
// same in the three runs, so a difference comes from the workers.
TEST_F(Cli, WorkersChangeTheShapes)
{
    std::set<std::string> svgs;
    for (const char* workers : {"1", "2", "5"}) {
        const Result r = run({photo, "-n", "12", "-r", "48", "--workers", workers, "--seed", "3", "-v", "-o", "w.svg"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(std::string(" ") + workers + " workers on "), std::string::npos) << r.err;
        svgs.insert(readFile(path("w.svg")));
    }
    // Three different texts mean that no two of the runs agreed. Had two been equal, the set would
    // hold fewer.
    EXPECT_EQ(svgs.size(), 3u);

    const Result help = run({"--help"});
    EXPECT_NE(help.out.find("Searches per step, 1 to 1024 (changes the result)"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("0 = all cores (never changes the result)"), std::string::npos) << help.out;
}

TEST_F(Cli, ReadsStandardInputAndWritesTheSvgToStandardOutput)
{
    // The second argument of run() is the file fed to the tool's standard input. The photo goes in
    // there and the SVG is collected from standard output.
    const Result piped = run(with(quick, {"-", "-o", "-", "-q"}), photo);
    ASSERT_EQ(piped.status, 0) << piped.err;
    // With the document on standard output, messages have to stay on the other stream, and -q
    // silences that one too.
    EXPECT_TRUE(piped.err.empty()) << piped.err;
    const Result named = run(with(quick, {photo, "-o", "named.svg", "-q"}));
    ASSERT_EQ(named.status, 0);
    // The name of the input must not influence the SVG: bytes read through a pipe and bytes read
    // from a named file give the same document.
    EXPECT_EQ(piped.out, readFile(path("named.svg")));
}

TEST_F(Cli, LogDashWritesTheLogToStandardOutput)
{
    const Result r = run(with(quick, {photo, "-q", "--log", "-", "-o", "l.svg"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files(), std::set<std::string>{"l.svg"}); // no file named -
    // The bound is half of the 30 shapes, which leaves room for steps that keep two of them at
    // once.
    EXPECT_GE(count(r.out, "\n"), 15u);
    EXPECT_EQ(r.out.rfind("{\"step\":1,", 0), 0u) << r.out;
    // The count in the log is the running total after the step, so a finished run has a line that
    // reaches 30.
    EXPECT_NE(r.out.find("\"shapes\":30,"), std::string::npos) << r.out;
}

TEST_F(Cli, BackgroundStartImageAndBounds)
{
    // 10, 20 and 30 are hex digits, so the rectangle's colour is expected as 16, 32, 48. It has
    // the size of the viewBox, 64 x 42.572, and not that of the display.
    Result r = run(with(quick, {photo, "-n", "3", "--background", "102030", "-o", "b.svg"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(path("b.svg")).find("<rect x=\"0\" y=\"0\" width=\"64\" height=\"42.572\" fill=\"rgb(16,32,48)\" />"),
              std::string::npos);

    r = run(with(quick, {photo, "--start", std::string(PRIMOVA_TEST_DATA_DIR) + "/coffee.png", "-o", "s.svg", "-o",
                         "s.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // A start picture is embedded and stretched over the whole view, in the place where a plain
    // background would have its rectangle.
    EXPECT_NE(readFile(path("s.svg")).find("<image x=\"0\" y=\"0\" width=\"64\" height=\"42.572\""), std::string::npos);
    EXPECT_EQ(decodeFile(path("s.png")).width, 451u);

    // Shapes stay in the left half: the right half keeps the background.
    r = run(with(quick, {photo, "--bounds", "0,0,50,100", "--background", "336699", "-o", "l.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const RgbaImage left = decodeFile(path("l.png"));
    for (std::uint32_t y = 0; y < left.height; ++y)
        for (std::uint32_t x = 227; x < left.width; ++x) {
            const std::uint8_t* p = &left.pixels[(y * left.width + x) * 4];
            // Exact equality is right here, because a pixel that no shape touched has to keep the
            // background unchanged.
            ASSERT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0x33, 0x66, 0x99, 255})) << x << "," << y;
        }
}

// getline drops the newline and yields no empty entry for the one that ends the text, so the size
// of the result is the number of log lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Reads a number from a log line without a JSON parser. The name is searched with its quotes and
// colon, and the + 3 skips those three characters; conversion then stops at the next comma. A
// missing name gives -1, which none of the logged values can be.
double field(const std::string& line, const std::string& name)
{
    const std::size_t at = line.find("\"" + name + "\":");
    return at == std::string::npos ? -1.0 : std::stod(line.substr(at + name.size() + 3));
}

// Covers three ways for a run to end before its count: no progress, a score reached and time used
// up. Each is read from the log, whose last two lines show whether the run stopped at the right
// step.
TEST_F(Cli, StopsWhenNoShapeHelpsAndAtTheTargetScore)
{
    // On a flat picture every shape is refused: the run ends after the cap
    // of refused steps in a row instead of looping for 1000 kept shapes.
    RgbaImage flat(40, 30);
    // With one colour throughout, the start already matches the picture and no shape can lower the
    // score.
    flat.bitmap().fill({90, 90, 90, 255});
    writeFile(path("flat.png"), primova::image::encodePng(flat));
    Result r = run({"flat.png", "-n", "1000", "--workers", "2", "--candidates", "2", "--mutations", "5", "--log", "f.jsonl",
                    "-o", "f.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> log = lines(readFile(path("f.jsonl")));
    // Refused steps are logged as well, which is why there are 100 lines although no shape was
    // kept.
    ASSERT_EQ(log.size(), 100u);
    EXPECT_EQ(field(log.back(), "step"), 100);
    EXPECT_EQ(field(log.back(), "shapes"), 0);
    EXPECT_GE(field(log.back(), "elapsed"), 0);
    // Running into the cap is a normal end with status 0. The message is what tells the user why
    // fewer shapes came out.
    EXPECT_NE(r.err.find("primova: stopped early: 100 steps in a row"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("primova: 0 shapes"), std::string::npos) << r.err;

    r = run(with(quick, {photo, "-n", "1000", "--target-score", "0.09", "--log", "t.jsonl", "-o", "t.svg"}));
    ASSERT_EQ(r.status, 0) << r.err;
    log = lines(readFile(path("t.jsonl")));
    // Two lines are needed because the line before the last is looked at as well, and with fewer
    // its index would wrap round.
    ASSERT_GE(log.size(), 2u);
    EXPECT_LE(field(log.back(), "score"), 0.09);
    // The step before the last was still above the target. Together with the previous check this
    // shows that the run stopped at the first step that met it.
    EXPECT_GT(field(log[log.size() - 2], "score"), 0.09);
    EXPECT_LT(field(log.back(), "shapes"), 1000);
    EXPECT_EQ(count(readFile(path("t.svg")), " id=\""), static_cast<std::size_t>(field(log.back(), "shapes")));

    // The count is far out of reach, so the time limit has to be what ends the run.
    r = run(with(quick, {photo, "-n", "1000000", "-r", "128", "--time-limit", "0.5", "--log", "l.jsonl", "-o", "l.svg"}));
    ASSERT_EQ(r.status, 0) << r.err;
    log = lines(readFile(path("l.jsonl")));
    ASSERT_GE(log.size(), 2u);
    EXPECT_LT(field(log.back(), "shapes"), 1000000);
    // Each step starts before the limit, so the one before the last ended
    // before it, and the run stops soon after. The log rounds to 0.1 ms, so
    // an end just before the limit may read as 0.5.
    EXPECT_LE(field(log[log.size() - 2], "elapsed"), 0.5);
    // A generous limit for the last step to finish in, chosen to hold on a slow machine.
    EXPECT_LT(field(log.back(), "elapsed"), 5.0);
}

TEST_F(Cli, NumbersAreDecimalAndAnInputMayBeginWithADash)
{
    // "010" is ten shapes, not octal eight.
    fs::copy_file(photo, path("-photo.png"));
    // The -- ends the options, so that a name with a dash in front is taken as the input. The -n
    // given here replaces the 30 that quick put before it.
    Result r = run(with(quick, {"-n", "010", "-q", "-o", "d.json", "--", "-photo.png"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(readFile(path("d.json")), "\"type\":"), 10u);
}

// Several -k options are joined instead of the last one winning, unlike -n.
TEST_F(Cli, RepeatedKindsAddUp)
{
    const std::vector<std::vector<std::string>> spellings = {{"-k", "triangle", "-k", "circle"},
                                                             {"-k", "triangle,circle"},
                                                             {"--kinds", "circle", "-k", "triangle", "-k", "circle"}};
    for (const std::vector<std::string>& kinds : spellings) {
        SCOPED_TRACE(kinds[1]);
        const Result r = run(with(with(quick, {photo, "-v", "-o", "k.svg"}), kinds));
        ASSERT_EQ(r.status, 0) << r.err;
        // The kinds are reported in their fixed order and without repeats, however they were
        // typed, so one expected text serves the three spellings.
        EXPECT_NE(r.err.find(" shapes of triangle,circle, "), std::string::npos) << r.err;
    }
}

TEST_F(Cli, ProgressAndQuiet)
{
    Result r = run(with(quick, {photo, "--progress", "plain", "-o", "p.svg"}));
    ASSERT_EQ(r.status, 0);
    // One line per tenth of the goal, so 30 shapes give ten lines, one for every three shapes.
    EXPECT_EQ(count(r.err, "/30 shapes, score"), 10u) << r.err;
    // A timed run far short of its shapes reports by time: a line at each
    // tenth of the limit crossed by a step (a slow step may cross several).
    r = run(with(quick, {photo, "-n", "1000000", "-r", "128", "--time-limit", "0.5", "--progress", "plain", "-o", "p.svg"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Only a range can be expected here: the number of lines depends on how many tenths of the
    // half second the steps happened to cross, with ten as the most.
    EXPECT_GE(count(r.err, "/1000000 shapes, score"), 1u) << r.err;
    EXPECT_LE(count(r.err, "/1000000 shapes, score"), 10u) << r.err;
    EXPECT_NE(r.err.find(" of 0.5 s\n"), std::string::npos) << r.err;
    r = run(with(quick, {photo, "-q", "-o", "p.svg"}));
    ASSERT_EQ(r.status, 0);
    // The streams are compared with the empty string, so a warning or summary that slipped through
    // -q would fail the test.
    EXPECT_EQ(r.err, "");
    // Quiet silences even a bar or lines asked for by name.
    for (const char* mode : {"bar", "plain"}) {
        r = run(with(quick, {photo, "-q", "--progress", mode, "-o", "p.svg"}));
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "") << mode;
    }
    r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--shapes"), std::string::npos);
    r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "primova 1.0.0\n");
}

// One refused command line. Setup runs in an emptied folder, the arguments are then completed with
// two outputs, and status and message are compared.
struct BadCase {
    const char* name;
    std::function<void(const std::string& dir)> setup; // writes in.png and friends
    std::vector<std::string> args;                     // "-o out.png -o out.svg" is added unless noOutputs
    // The table uses 2 for a command that asks for something not allowed and 1 for a file that
    // cannot be read, written or used.
    int status;
    // It has to occur somewhere in the error text. This is a bare pointer, so a text put together
    // at run time must be held elsewhere while the cases are in use.
    const char* message;
    // Defaults to false, so that the cases which need no exception can leave it out. It is set
    // where the lack of an output, or the position of the arguments, is itself under test.
    bool noOutputs = false;
};

std::string photoBytes()
{
    return readFile(photo);
}

std::string tinyPng(std::uint32_t w, std::uint32_t h)
{
    // A picture of one opaque colour at a size of choice. Its content plays no part; the tests
    // that use it are about width and height.
    RgbaImage image(w, h);
    image.bitmap().fill({1, 2, 3, 255});
    return primova::image::encodePng(image);
}

void input(const std::string& dir, const std::string& bytes, const std::string& name = "in.png")
{
    writeFile(dir + "/" + name, bytes);
}

// A file nobody may write, which a run must not replace without --force
// (root too, whom the permission bits do not stop).
void readOnly(const std::string& dir, const std::string& name)
{
    // Written first and protected afterwards, since the file could not be opened for writing once
    // its mode is 0444.
    writeFile(dir + "/" + name, "read-only");
    ::chmod((dir + "/" + name).c_str(), 0444);
}

TEST_F(Cli, ExifOrientedJpegGivesUprightOutputsOfTheTurnedSize)
{
    RgbaImage stored = decodeFile(photo); // 451 x 300
    const std::string jpeg = primova::image::encodeJpeg(stored, 92);
    // The pixels are stored lying on their side and the tag asks for a turn, as cameras do. 6 is
    // the value for a quarter turn clockwise.
    writeFile(path("turned.jpg"), primova_image_test::withJpegExif(jpeg, primova_image_test::exifBlock(6)));
    const Result r = run(with(quick, {"-n", "60", "turned.jpg", "-o", "a.png", "-o", "a.svg"}));
    ASSERT_EQ(r.status, 0) << r.err;
    RgbaImage out = decodeFile(path("a.png"));
    // Width and height have changed places, so the turn happens before the sizes are worked out.
    ASSERT_EQ(out.width, 300u);
    ASSERT_EQ(out.height, 451u);
    EXPECT_NE(readFile(path("a.svg")).find("width=\"300\" height=\"451\""), std::string::npos);
    // Turned clockwise, as the tag says, not the other way.
    RgbaImage clockwise = primova::image::applyOrientation(stored, 6);
    // 8 is the opposite quarter turn and has the same size, so the size check alone could not tell
    // the two apart.
    RgbaImage anticlockwise = primova::image::applyOrientation(stored, 8);
    // The right turn has to be closer by a fifth at least, not just by chance.
    EXPECT_LT(difference(out, clockwise), difference(out, anticlockwise) * 0.8);
}

// The same small picture is stored in several formats, and each must give an output of the right
// size and likeness.
TEST_F(Cli, ReadsWebPGifTiffAndBmp)
{
    namespace fx = primova_image_test;
    RgbaImage small = primova::image::resizeImage(decodeFile(photo), 90, 60);
    // GIF: the picture on a 3-3-2 bit palette.
    std::vector<std::uint8_t> palette;
    // Builds the colours of the 256 indexes: the top three bits are red, the next three green and
    // the last two blue, each stretched to 0 to 255. Index 224 has the red bits set and becomes
    // 255, 0, 0.
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(), {std::uint8_t((i >> 5) * 255 / 7), std::uint8_t(((i >> 2) & 7) * 255 / 7),
                                       std::uint8_t((i & 3) * 255 / 3)});
    fx::GifFrame frame{0, 0, 90, 60, {}, -1, false};
    // Packs each pixel into its index by dropping the low bits. A pixel of 200, 100, 50 gives 6, 3
    // and 0, so the index is 6 * 32 + 3 * 4 + 0 = 204, whose palette colour is 218, 109, 0.
    for (std::size_t i = 0; i < small.pixels.size(); i += 4)
        frame.indices.push_back(std::uint8_t((small.pixels[i] >> 5) << 5 | (small.pixels[i + 1] >> 5) << 2 |
                                             small.pixels[i + 2] >> 6));
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"in.webp", fx::losslessWebP(small)},
        {"in.gif", fx::writeGif(90, 60, palette, {frame})},
        {"in.tif", fx::writeTiff({small}, false)},
        {"in.bmp", fx::bmpOf(small, 24, false)},
        {"webp-named.png", fx::losslessWebP(small)}, // by content, not by name
    };
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        writeFile(path(name), bytes);
        const Result r = run(with(quick, {name, "-o", "out.png"}));
        ASSERT_EQ(r.status, 0) << r.err;
        RgbaImage out = decodeFile(path("out.png"));
        EXPECT_EQ(out.width, 90u);
        EXPECT_EQ(out.height, 60u);
        // The limit is wide because 30 shapes give no more than a sketch of the picture, and the
        // GIF has lost colours on top of that.
        EXPECT_LT(difference(out, small), 0.2);
    }
}

TEST_F(Cli, RefusesBadInputWithAMessageAndStatusAndWritesNothing)
{
    // Encoded when a case asks for it. The cases cut the bytes short at different places, and so
    // need a whole JPEG to begin with.
    const auto jpeg = [] {
        return primova::image::encodeJpeg(decodeFile(photo), 90);
    };
    // Kept in a variable of its own because the case stores just the pointer, which has to stay
    // valid until the loop is done.
    const std::string swallowed = "--refine: '" + photo + "' is not a number of rounds";
    // Made outside the test's folder and read into memory, because the folder is emptied before
    // every case.
    ASSERT_EQ(run({photo, "-n", "3", "-r", "32", "-q", "-o", io("doc.json")}).status, 0);
    const std::string document = readFile(io("doc.json"));
    // The cuts are chosen to leave as much of the file as possible: 12 bytes are the closing chunk
    // of a PNG and 2 bytes the end marker of a JPEG, so files that lack nothing but their end must
    // be refused too. For sizes the expected numbers follow from the photo: 60000 wide gives 300 *
    // 60000 / 451 = 39911 high.
    const std::vector<BadCase> cases = {
        {"text file", [](auto d) { input(d, "hello\n"); }, {"in.png"}, 1,
         "in.png: not a picture in a supported format (PNG, JPEG, WebP, GIF, TIFF or BMP)"},
        {"truncated gif", [](auto d) { input(d, "GIF89a\1\0\1\0", "in.gif"); }, {"in.gif"}, 1,
         "in.gif: corrupt or truncated GIF file"},
        {"empty file", [](auto d) { input(d, ""); }, {"in.png"}, 1, "in.png: file is empty"},
        {"truncated png", [](auto d) { input(d, photoBytes().substr(0, 100000)); }, {"in.png"}, 1,
         "in.png: corrupt or truncated PNG file"},
        {"png without its end", [](auto d) { input(d, photoBytes().substr(0, photoBytes().size() - 12)); }, {"in.png"},
         1, "in.png: corrupt or truncated PNG file"},
        {"corrupt png",
         [](auto d) {
             std::string bytes = photoBytes();
             // Flips four bits of one byte in the middle. The length stays right, so the damage
             // has to be found in the content itself.
             bytes[bytes.size() / 2] ^= 0x55;
             input(d, bytes);
         },
         {"in.png"}, 1, "in.png: corrupt or truncated PNG file"},
        {"truncated jpeg", [&](auto d) { input(d, jpeg().substr(0, 20000), "in.jpg"); }, {"in.jpg"}, 1,
         "in.jpg: corrupt or truncated JPEG file"},
        {"jpeg without its end", [&](auto d) { input(d, jpeg().substr(0, jpeg().size() - 2), "in.jpg"); }, {"in.jpg"},
         1, "in.jpg: corrupt or truncated JPEG file"},
        {"1 x 1 picture", [](auto d) { input(d, tinyPng(1, 1)); }, {"in.png"}, 1,
         "in.png: picture is 1 x 1 pixels after resizing; at least 2 x 2 are needed"},
        {"a strip that resizes to one row", [](auto d) { input(d, tinyPng(600, 2)); }, {"in.png", "-r", "256"}, 1,
         "in.png: picture is 256 x 1 pixels after resizing"},
        {"a strip that the default size thins to one row", [](auto d) { input(d, tinyPng(3000, 2)); }, {"in.png"}, 1,
         "in.png: picture is 512 x 1 pixels after resizing; at least 2 x 2 are needed (use -r 0 to search at full "
         "size, or -r 2250 or more)"},
        {"too many pixels", [](auto) {}, {photo, "--max-pixels", "100000"}, 1,
         "chelsea.png: picture is 451 x 300 pixels, more than the limit of 100000 (see --max-pixels)"},
        {"missing input", [](auto) {}, {"nothing.png"}, 1, "nothing.png: cannot open: No such file or directory"},
        {"input is a folder", [](auto d) { fs::create_directory(d + "/pics"); }, {"pics"}, 1,
         "pics: cannot read: it is a folder"},
        {"read-only output", [](auto d) { readOnly(d, "ro.png"); }, {photo, "-o", "ro.png"}, 2,
         "primova: ro.png: is read-only; use --force to replace it\n"},
        {"read-only log", [](auto d) { readOnly(d, "ro.jsonl"); }, {photo, "--log", "ro.jsonl"}, 2,
         "primova: ro.jsonl: is read-only; use --force to replace it\n"},
        {"read-only first frame", [](auto d) { readOnly(d, "f-0.png"); }, {photo, "--frames", "f-%d.png"}, 2,
         "primova: f-0.png: is read-only; use --force to replace it\n"},
        {"read-only file behind a link",
         [](auto d) {
             readOnly(d, "ro.svg");
             // The link's target is relative and is read from the link's own folder. The message
             // has to name both the link that was typed and the file behind it.
             fs::create_symlink("ro.svg", d + "/link.svg");
         },
         {photo, "-o", "link.svg"}, 2, "primova: link.svg: is read-only (it links to ro.svg); use --force to replace it\n"},
        {"read-only output of render",
         [&](auto d) {
             readOnly(d, "ro.png");
             // The render command needs its document inside the folder, so it is written back from
             // the copy in memory.
             writeFile(d + "/doc.json", document);
         },
         {"render", "doc.json", "-o", "ro.png"}, 2, "primova: ro.png: is read-only; use --force to replace it\n"},
        {"a link that loops", [](auto d) { fs::create_symlink("loop.svg", d + "/loop.svg"); },
         {photo, "-o", "loop.svg"}, 1, "primova: loop.svg: cannot write: Too many levels of symbolic links\n"},
        {"a link and the file it leads to", [](auto d) { fs::create_symlink("t.svg", d + "/link.svg"); },
         {photo, "-o", "link.svg", "-o", "t.svg"}, 2, "primova: t.svg: given twice as output\n"},
        {"a dangling link into a missing folder", [](auto d) { fs::create_symlink("nope/t.svg", d + "/link.svg"); },
         {photo, "-o", "link.svg"}, 1, "primova: link.svg: cannot write: folder nope does not exist\n"},
        {"a link to a pipe",
         [](auto d) {
             ::mkfifo((d + "/pipe").c_str(), 0644);
             // The pipe has an ending that is accepted, so it is the type of the file behind the
             // link that leads to the refusal.
             fs::create_symlink("pipe", d + "/pipe.svg");
         },
         {photo, "-o", "pipe.svg"}, 1, "primova: pipe.svg: cannot write: it is not a regular file\n"},
        {"document and picture both on standard input", [](auto) {}, {"--resume", "-", "-"}, 2,
         "primova: --resume - -: standard input cannot be both the document and the picture; name one of them\n"},
        {"document and start both on standard input", [](auto) {}, {"--resume", "-", photo, "--start", "-"}, 2,
         "primova: --start -: standard input is already the --resume document\n"},
        {"missing document to resume", [](auto) {}, {"--resume", "missing.json", photo}, 1,
         "primova: missing.json: cannot open: No such file or directory\n"},
        {"missing document to render", [](auto) {}, {"render", "missing.json"}, 1,
         "primova: missing.json: cannot open: No such file or directory\n"},
        {"document is a folder", [](auto d) { fs::create_directory(d + "/runs"); }, {"render", "runs"}, 1,
         "primova: runs: cannot read: it is a folder\n"},
        {"unknown output extension", [](auto) {}, {photo, "-o", "out.tga"}, 2,
         "out.tga: unknown file extension .tga (use .svg, .png, .jpg, .bmp, .rgba, .gif, .webp, .mp4, .webm, .json or .txt)"},
        {"output is the input", [](auto d) { input(d, photoBytes()); }, {"in.png", "-o", "in.png"}, 2,
         "in.png: is the input; refusing to overwrite it"},
        {"output is the input by another name", [](auto d) { input(d, photoBytes()); }, {"in.png", "-o", "./in.png"},
         2, "./in.png: is the input"},
        {"output folder missing", [](auto) {}, {photo, "-o", "nope/out.png"}, 1,
         "nope/out.png: cannot write: folder nope does not exist"},
        {"no output", [](auto) {}, {photo}, 2, "primova: no output: give at least one -o FILE", true},
        {"unknown option", [](auto) {}, {photo, "--frobnicate"}, 2, "--frobnicate"},
        {"alpha out of range", [](auto) {}, {photo, "-a", "0"}, 2, "--alpha"},
        {"no shapes", [](auto) {}, {photo, "-n", "0"}, 2, "--shapes"},
        {"no workers", [](auto) {}, {photo, "--workers", "0"}, 2, "--workers"},
        {"too many workers", [](auto) {}, {photo, "--workers", "1025"}, 2, "--workers"},
        {"too many threads", [](auto) {}, {photo, "-j", "1025"}, 2, "--threads"},
        {"unknown kind", [](auto) {}, {photo, "-k", "triangle,hexagon"}, 2,
         "--kinds: unknown shape kind 'hexagon' (choose from rectangle, rotated_rectangle"},
        {"bad colour", [](auto) {}, {photo, "--background", "red"}, 2,
         "--background: 'red' is not auto, RRGGBB or RRGGBBAA"},
        {"three bounds", [](auto) {}, {photo, "--bounds", "10,10,90"}, 2, "--bounds"},
        {"bounds too narrow", [](auto) {}, {photo, "-r", "64", "--bounds", "10,10,10.5,90"}, 2,
         "--bounds: the rectangle is under 2 pixels wide or high"},
        {"bad progress mode", [](auto) {}, {photo, "--progress", "loud"}, 2, "--progress"},
        {"svg id prefix starting with a digit", [](auto) {}, {photo, "--svg-id-prefix", "1x"}, 2,
         "--svg-id-prefix: '1x' is not a letter or _ followed by letters, digits, _, - or ."},
        {"svg id prefix with a space", [](auto) {}, {photo, "--svg-id-prefix", "a b"}, 2, "--svg-id-prefix: 'a b'"},
        {"empty svg id prefix", [](auto) {}, {photo, "--svg-id-prefix", ""}, 2, "--svg-id-prefix: ''"},
        {"shapes not a number", [](auto) {}, {photo, "-n", "abc"}, 2, "--shapes: 'abc' is not a number"},
        {"shapes not whole", [](auto) {}, {photo, "-n", "1.5"}, 2, "--shapes: '1.5' is not a whole number"},
        {"alpha over the range", [](auto) {}, {photo, "-a", "256"}, 2, "--alpha: 256 is out of range: give 1 to 255"},
        {"candidates of zero", [](auto) {}, {photo, "--candidates", "0"}, 2,
         "--candidates: 0 is out of range: give 1 to 4294967293"},
        {"mutations not a number", [](auto) {}, {photo, "--mutations", "many"}, 2,
         "--mutations: 'many' is not a number"},
        {"threads negative", [](auto) {}, {photo, "-j", "-1"}, 2, "--threads: -1 is out of range: give 0 to 1024"},
        {"seed negative", [](auto) {}, {photo, "--seed", "-1"}, 2, "--seed: -1 is out of range: give 0 to 4294967295"},
        {"seed too big", [](auto) {}, {photo, "--seed", "4294967296"}, 2, "--seed: 4294967296 is out of range"},
        {"resize not a number", [](auto) {}, {photo, "-r", "big"}, 2, "--resize: 'big' is not a number"},
        {"output size too small", [](auto) {}, {photo, "--output-size", "1"}, 2,
         "--output-size: 1 is out of range: give 2 to 65535"},
        {"max pixels negative", [](auto) {}, {photo, "--max-pixels", "-1"}, 2,
         "--max-pixels: -1 is out of range: give 4 to 1073741824"},
        {"no time", [](auto) {}, {photo, "--time-limit", "0"}, 2,
         "--time-limit: 0 is out of range: give more than 0 seconds"},
        {"time not a number", [](auto) {}, {photo, "--time-limit", "soon"}, 2, "--time-limit: 'soon' is not a number"},
        {"target score over 1", [](auto) {}, {photo, "--target-score", "2"}, 2,
         "--target-score: 2 is out of range: give 0 to 1"},
        {"target score nan", [](auto) {}, {photo, "--target-score", "nan"}, 2, "--target-score: 'nan' is not a number"},
        {"bounds over 100", [](auto) {}, {photo, "--bounds", "0,0,50,101"}, 2,
         "--bounds: 101 is out of range: give 0 to 100"},
        {"bounds nan", [](auto) {}, {photo, "--bounds", "0,nan,50,100"}, 2, "--bounds: 'nan' is not a number"},
        {"bounds reversed across", [](auto) {}, {photo, "--bounds", "60,0,40,100"}, 2,
         "--bounds: X1 is more than X2 or Y1 more than Y2"},
        {"bounds reversed down", [](auto) {}, {photo, "--bounds", "0,70,100,20"}, 2,
         "--bounds: X1 is more than X2 or Y1 more than Y2"},
        {"input after -- that looks like an option", [](auto) {}, {"-o", "out.png", "--", "-photo.png"}, 1,
         "primova: -photo.png: cannot open: No such file or directory", true},
        {"log and svg both on standard output", [](auto) {}, {photo, "--log", "-", "-o", "-"}, 2,
         "--log -: standard output already carries the SVG (-o -)"},
        {"huge output size", [](auto) {}, {photo, "--output-size", "60000"}, 2,
         "--output-size: raster outputs of 60000 x 39911 pixels are more than --max-pixels 100000000"},
        {"frames without a number", [](auto) {}, {photo, "--frames", "f.png"}, 2,
         "--frames: 'f.png' needs one %d or %0Nd for the frame number, like frame-%04d.png"},
        {"frames with another conversion", [](auto) {}, {photo, "--frames", "f-%s.png"}, 2,
         "--frames: 'f-%s.png' needs one %d or %0Nd for the frame number, like frame-%04d.png (%% for a %)"},
        {"frames padded with spaces", [](auto) {}, {photo, "--frames", "f-%4d.png"}, 2, "--frames: 'f-%4d.png' needs one"},
        {"frames with two numbers", [](auto) {}, {photo, "--frames", "f-%d-%03d.png"}, 2,
         "--frames: 'f-%d-%03d.png' has more than one frame number"},
        {"frames too wide", [](auto) {}, {photo, "--frames", "f-%020d.png"}, 2,
         "--frames: 'f-%020d.png' has a number wider than 19 digits"},
        {"frames numbered in a folder name", [](auto) {}, {photo, "--frames", "run%d/f.png"}, 2,
         "--frames: 'run%d/f.png' has the frame number in a folder name; put it in the file name"},
        {"frames of another format", [](auto) {}, {photo, "--frames", "f-%d.gif"}, 2,
         "--frames: 'f-%d.gif' does not end in .png, .jpg or .jpeg"},
        {"frames folder missing", [](auto) {}, {photo, "--frames", "nope/f-%02d.png"}, 1,
         "nope/f-00.png: cannot write: folder nope does not exist"},
        {"frames naming an output", [](auto) {}, {photo, "--frames", "out%d.png", "-o", "./out12.png"}, 2,
         "--frames: 'out%d.png' names the output ./out12.png"},
        {"frames naming the input", [](auto d) { input(d, photoBytes(), "in-007.png"); },
         {"in-007.png", "--frames", "in-%03d.png"}, 2, "--frames: 'in-%03d.png' names the input in-007.png"},
        {"frame options without an animation", [](auto) {}, {photo, "--frame-every", "5"}, 2,
         "--frame-every: needs an animated output (-o FILE.gif or FILE.webp) or --frames"},
        {"no frames at all", [](auto) {}, {photo, "--frame-every", "0", "-o", "a.gif"}, 2,
         "--frame-every: 0 is out of range: give 1 to 1000000"},
        {"frame delay too short", [](auto) {}, {photo, "--frame-delay", "10", "-o", "a.gif"}, 2,
         "--frame-delay: 10 is out of range: give 20 to 655350"},
        {"final delay not a number", [](auto) {}, {photo, "--final-delay", "long", "--frames", "f%d.png"}, 2,
         "--final-delay: 'long' is not a number"},
        {"animated webp too large", [](auto) {}, {photo, "-o", "a.webp", "--output-size", "20000", "--max-pixels", "1073741824"},
         2, "--output-size: an animated WebP is at most 16383 pixels wide and high, not 20000 x 13304"},
        {"refine rounds not a number", [](auto) {}, {photo, "--refine", "twice"}, 2,
         "--refine: 'twice' is not a number of rounds (write --refine=ROUNDS, or put --refine after the picture)"},
        {"refine taking the picture for its rounds", [](auto) {}, {"--refine", photo}, 2, swallowed.c_str()},
        {"too many refine rounds", [](auto) {}, {photo, "--refine=101"}, 2,
         "--refine: 101 is out of range: give 0 to 100 rounds"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the folder of one test, so it is cleared before each setup to keep the
        // files of one case from reaching the next.
        for (const auto& entry : fs::directory_iterator(m_dir))
            fs::remove_all(entry.path());
        c.setup(m_dir);
        // An output that exists already. Its content shows later whether a refused run touched it.
        writeFile(path("out.png"), "old picture");
        // Taken after the setup, so that the files of the case itself count as expected.
        const std::set<std::string> before = files();
        std::string inputBefore;
        // Read just when the case has this input. For an absent or an empty file the string stays
        // empty, and the comparison at the end is passed over.
        if (before.count("in.png"))
            inputBefore = readFile(path("in.png"));

        std::vector<std::string> args = c.args;
        // Appended to cases with an output of their own as well, so a refusal has to hold back the
        // valid outputs along with the bad one.
        if (!c.noOutputs)
            args.insert(args.end(), {"-o", "out.png", "-o", "out.svg"});
        const Result r = run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.rfind("primova: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // One line for the error, and a second one when a usage error adds a pointer to --help.
        // More lines would mean that a message was printed twice or a second error followed.
        EXPECT_EQ(count(r.err, "\n"), c.status == 2 && r.err.find("--help") != std::string::npos ? 2u : 1u) << r.err;
        // Equal sets of names rule out a new output and also a temporary file left behind.
        EXPECT_EQ(files(), before);
        EXPECT_TRUE(readFile(path("out.png")) == "old picture");
        if (!inputBefore.empty()) {
            EXPECT_TRUE(readFile(path("in.png")) == inputBefore);
        }
    }
}

// Runs each of its tests once per signal, with GetParam() giving the number. The order in the
// tests is start, waitForSearch, kill and finish; a signal sent before the handlers are in place
// would simply end the tool.
class CliInterrupt : public Cli, public ::testing::WithParamInterface<int> {
protected:
    // Waits until the tool, started with -v, reports its settings: its
    // handlers are installed and the search is about to start.
    void waitForSearch() const
    {
        // The wait gives up after 20 seconds without failing by itself. The checks that follow
        // then report what went wrong instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The text is part of the settings line that -v prints on standard error, which is
        // collected in a file and can be read while the tool is still running.
        while (readFile(m_io + "/err").find("threads, seed") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

TEST_P(CliInterrupt, FirstSignalWritesTheShapesSoFarAndExits130)
{
    // start() returns at once with the process id. The count is far too high to be reached, so the
    // run can end by the signal alone.
    const pid_t pid =
        start({photo, "-v", "-n", "1000000", "-r", "200", "--workers", "2", "-o", "i.svg", "-o", "i.png", "-o", "i.json"});
    waitForSearch();
    // Gives the search time to keep a few shapes, since an interrupt before the first one would
    // leave nothing to compare.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, GetParam());
    const Result r = finish(pid);
    // 130 is 128 plus 2, the number of SIGINT. The tool uses it for SIGTERM too.
    ASSERT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("primova: interrupted"), std::string::npos) << r.err;
    EXPECT_EQ(files(), (std::set<std::string>{"i.svg", "i.png", "i.json"}));
    const std::size_t shapes = count(readFile(path("i.svg")), " id=\"");
    EXPECT_GT(shapes, 0u);
    // SVG and JSON must hold the same number of shapes, so both were written from one state of the
    // search.
    EXPECT_EQ(count(readFile(path("i.json")), "\"type\":"), shapes);
    EXPECT_EQ(decodeFile(path("i.png")).width, 451u);
}

TEST_P(CliInterrupt, SecondSignalQuitsAtOnceAndLeavesNoFile)
{
    // Stands in for the result of an earlier run, which a run broken off must leave alone.
    writeFile(path("i.png"), "old picture");
    // Full size and many candidates: one step takes far longer than the
    // pause between the two signals, so the second one lands mid-step.
    const pid_t pid = start({photo, "-v", "-r", "0", "--workers", "1", "-j", "1", "--candidates", "100000", "--mutations", "1000000",
                             "-o", "i.png", "-o", "i.svg"});
    waitForSearch();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(pid, GetParam());
    // Leaves the first signal time to be handled, so that the two are seen as separate requests
    // and not merged into one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Taken just before the second signal, so the time measured is the reaction to that one.
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(pid, GetParam());
    const Result r = finish(pid);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
    EXPECT_EQ(r.status, 130) << r.err;
    // The first signal is announced once; the second ends the tool without another message.
    EXPECT_EQ(count(r.err, "primova: interrupted"), 1u) << r.err;
    EXPECT_EQ(r.err.find("wrote"), std::string::npos) << r.err;
    // The SVG did not exist before and must not exist now, not even in part.
    EXPECT_EQ(files(), std::set<std::string>{"i.png"});
    EXPECT_TRUE(readFile(path("i.png")) == "old picture");
}

TEST_P(CliInterrupt, FirstSignalWritesAnAnimationOfTheShapesSoFar)
{
    // The outputs are limited to 200 pixels, which keeps the writing after the signal short even
    // if many shapes were found.
    const pid_t pid = start({photo, "-v", "-n", "1000000", "-r", "200", "--workers", "2", "--output-size", "200", "-o",
                             "i.gif", "-o", "i.json", "--frames", "i-%d.png"});
    waitForSearch();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, GetParam());
    const Result r = finish(pid);
    ASSERT_EQ(r.status, 130) << r.err;
    const std::size_t shapes = count(readFile(path("i.json")), "\"type\":");
    ASSERT_GT(shapes, 0u);
    // Both divisions round up. The step is a fiftieth of the shapes, and the frames are the start
    // plus the steps needed: 120 shapes give a step of 3 and 1 + 40 = 41 frames.
    const std::size_t every = (shapes + 49) / 50, frames = 1 + (shapes + every - 1) / every;
    std::set<std::string> expected = {"i.gif", "i.json"};
    for (std::size_t i = 0; i < frames; ++i)
        expected.insert("i-" + std::to_string(i) + ".png");
    // The number of stills is worked out from the shapes in the JSON, so a frame too many or too
    // few shows up as a difference between the sets.
    EXPECT_EQ(files(), expected);
    const std::string python = pythonWithPil();
    // Without PIL the rest is left out rather than the test skipped, because the file checks above
    // have already done their part.
    if (!python.empty()) {
        PilAnimation a;
        ASSERT_TRUE(readWithPil(python, path("i.gif"), m_io, a));
        EXPECT_EQ(a.frames, frames);
        RgbaImage last = decodeFile(path("i-" + std::to_string(frames - 1) + ".png"));
        // The last frame has to show the finished picture. A small tolerance is left for the
        // limited palettes of a GIF.
        EXPECT_LT(difference(a.images.back(), last), 0.01);
    }
}

TEST_P(CliInterrupt, SecondSignalWhileTheFramesAreWrittenLeavesNoFile)
{
    writeFile(path("i.gif"), "old animation");
    // Large frames, one per shape: writing takes long enough to be caught
    // in the middle, once the second still is in the hidden folder.
    const pid_t pid = start({photo, "-v", "-n", "1000000", "-r", "100", "--workers", "1", "--output-size", "3000",
                             "--frame-every", "1", "-o", "i.gif", "-o", "i.webp", "--frames", "i-%d.png"});
    waitForSearch();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, GetParam());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Looks for the hidden folder the stills are collected in and for the file named 1. Numbering
    // begins at 0, so that file means one still is complete and the writing goes on.
    const auto writing = [&] {
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (entry.path().filename().string().rfind(".frames.primova-", 0) == 0 && fs::exists(entry.path() / "1"))
                return true;
        return false;
    };
    while (!writing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asked again because the loop also ends at its deadline. Without this the second signal might
    // hit a run that had not begun to write, or had finished.
    ASSERT_TRUE(writing());
    ::kill(pid, GetParam());
    const Result r = finish(pid);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(r.err.find("wrote"), std::string::npos) << r.err;
    // Neither the WebP nor a numbered still nor the hidden folder may be left, and the old GIF
    // stays as it was.
    EXPECT_EQ(files(), std::set<std::string>{"i.gif"});
    EXPECT_TRUE(readFile(path("i.gif")) == "old animation");
}

// Started with the signal ignored (a script's background job, trap ''), the
// tool leaves it ignored: sent twice, it neither stops the search nor quits.
TEST_P(CliInterrupt, ASignalIgnoredAtStartStaysIgnored)
{
    // The third argument lists signals that are ignored in the child from its start on; the second
    // gives it an empty standard input. A limit of two seconds ends the run, as the signals must
    // not.
    const pid_t pid = start({photo, "-v", "-r", "128", "--workers", "2", "--time-limit", "2", "-o", "i.json"},
                            "/dev/null", {GetParam()});
    waitForSearch();
    ::kill(pid, GetParam());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, GetParam());
    int status = 0;
    // With WNOHANG the call answers 0 while the child is still running and does not collect its
    // status, so finish() can still wait for it afterwards.
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended before the signals were sent";
    const Result r = finish(pid);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("interrupted"), std::string::npos) << r.err;
    // The usual summary is expected, as from a run that nobody disturbed.
    EXPECT_NE(r.err.find(" shapes, score "), std::string::npos) << r.err;
    EXPECT_EQ(files(), std::set<std::string>{"i.json"});
}

// Makes two copies of each CliInterrupt test and names them after the signal, so a failure report
// tells which of the two it was.
INSTANTIATE_TEST_SUITE_P(Signals, CliInterrupt, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

// One run writes two animations, a still per frame and the final PNG. The stills are checked first
// and then serve as the reference for the frames in the animations.
TEST_F(Cli, AnimationsAndFramesShowThePictureBuildingUp)
{
    const Result r = run(with(quick, {photo, "--output-size", "120", "--frame-every", "7", "--frame-delay", "80",
                                      "--final-delay", "1500", "-o", "a.gif", "-o", "a.webp", "-o", "a.png", "-o",
                                      "a.json", "--frames", "f-%03d.png", "-v"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The start, then 7, 14, 21 and 28 shapes, then all 30.
    EXPECT_EQ(files(), (std::set<std::string>{"a.gif", "a.webp", "a.png", "a.json", "f-000.png", "f-001.png",
                                              "f-002.png", "f-003.png", "f-004.png", "f-005.png"}));
    EXPECT_NE(r.err.find("primova: wrote 6 frames f-000.png to f-005.png ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("primova: wrote a.gif ("), std::string::npos) << r.err;
    // The last still is the finished picture at the same size and has to be the same file as the
    // PNG, byte for byte.
    EXPECT_TRUE(readFile(path("f-005.png")) == readFile(path("a.png")));
    std::vector<RgbaImage> stills;
    for (int i = 0; i < 6; ++i)
        stills.push_back(decodeFile(path("f-00" + std::to_string(i) + ".png")));
    EXPECT_EQ(stills[0].width, 120u);
    EXPECT_EQ(stills[0].height, 80u);

    // Frame 2 is the picture of the first 14 shapes, drawn anew.
    nlohmann::json document = nlohmann::json::parse(readFile(path("a.json")));
    // Cuts the document down to its first 14 shapes. Later shapes are drawn on top of earlier
    // ones, so drawing this shorter list gives the picture as it was at that point.
    document["shapes"].erase(document["shapes"].begin() + 14, document["shapes"].end());
    // Kept in m_io, away from the outputs under test.
    writeFile(m_io + "/14.json", document.dump());
    ASSERT_EQ(run({"render", m_io + "/14.json", "-q", "--output-size", "120", "-o", m_io + "/14.png"}).status, 0);
    EXPECT_TRUE(readFile(m_io + "/14.png") == readFile(path("f-002.png")));
    // Seven more shapes must be visible, or equal files could also come from frames that do not
    // change.
    EXPECT_FALSE(readFile(path("f-001.png")) == readFile(path("f-002.png")));

    const std::string python = pythonWithPil();
    // Comes after the checks on the stills, so those are still made where PIL is not installed.
    if (python.empty())
        GTEST_SKIP() << "no python3 with PIL (python3-pil) is installed";
    for (const char* name : {"a.gif", "a.webp"}) {
        SCOPED_TRACE(name);
        PilAnimation a;
        ASSERT_TRUE(readWithPil(python, path(name), m_io, a));
        EXPECT_EQ(a.format, name == std::string("a.gif") ? "GIF" : "WEBP");
        EXPECT_EQ(a.frames, 6u);
        EXPECT_EQ(a.width, 120u);
        EXPECT_EQ(a.height, 80u);
        EXPECT_EQ(a.loop, 0);
        // The delay given applies to the five frames before the last, and the final delay to the
        // last one alone. The format of a GIF counts in hundredths of a second, which 80 and 1500
        // ms fit exactly.
        EXPECT_EQ(a.durations, (std::vector<int>{80, 80, 80, 80, 80, 1500}));
        for (std::size_t i = 0; i < a.images.size(); ++i) {
            SCOPED_TRACE(i);
            // WebP is lossless; the GIF's palettes are exact up to 255
            // colours, and close beyond.
            if (a.format == "WEBP")
                EXPECT_TRUE(a.images[i].pixels == stills[i].pixels);
            else
                EXPECT_LT(difference(a.images[i], stills[i]), 0.01);
        }
    }
}

TEST_F(Cli, FramesAreNamedByThePatternInPngOrJpeg)
{
    fs::create_directory(path("sub"));
    struct Case {
        std::string pattern;
        std::vector<std::string> names;
        bool jpeg;
    };
    // A doubled %% stands for one % in the name. The ending chooses the format regardless of case
    // but is kept as it was typed, and a folder in front of the file name is allowed.
    const std::vector<Case> cases = {
        {"j-%d.jpg", {"j-0.jpg", "j-1.jpg", "j-2.jpg"}, true},
        {"%%-%02d.JPEG", {"%-00.JPEG", "%-01.JPEG", "%-02.JPEG"}, true},
        {"sub/%d.png", {"sub/0.png", "sub/1.png", "sub/2.png"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // 4 shapes with a frame after every 2 give three frames: the start, 2 and 4.
        const Result r = run(with(quick, {photo, "-n", "4", "--frame-every", "2", "--frames", c.pattern}));
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& name : c.names) {
            const std::string bytes = readFile(path(name));
            // Looks at the first bytes of the file, so a PNG under a JPEG name would be noticed.
            EXPECT_EQ(bytes.substr(0, 3), c.jpeg ? "\xff\xd8\xff" : "\x89PN") << name;
            EXPECT_EQ(decodeFile(path(name)).width, 451u) << name;
        }
        // Nothing else: no fourth frame and no temporary folder.
        std::size_t count = 0;
        // Counts files at any depth and also a hidden frames folder, which could be left empty and
        // would then contain no file to count.
        for (const auto& entry : fs::recursive_directory_iterator(m_dir))
            count += entry.is_regular_file() || entry.path().filename().string().rfind(".frames", 0) == 0;
        EXPECT_EQ(count, c.names.size());
        // Removes this case's frames, as the next case counts the files in the same folder.
        for (const std::string& name : c.names)
            fs::remove(path(name));
    }
}

// Compares three routes to the same files: a run, the run repeated and its document drawn by
// render. A second round with a translucent background and all kinds of shape adds pixels that are
// partly transparent.
TEST_F(Cli, AnimationsAreTheSameBytesAgainAndFromRender)
{
    const std::string python = pythonWithPil();
    for (const std::vector<std::string>& start :
         {std::vector<std::string>{}, std::vector<std::string>{"--background", "20406050", "-k", "all"}}) {
        // Given to render as well. The document does not carry them, so size and delay have to be
        // repeated for equal bytes.
        const std::vector<std::string> animation = {"--output-size", "150", "--frame-delay", "40"};
        for (const char* run_ : {"1", "2"}) {
            const std::string name = std::string("run") + run_;
            const Result r = run(with(with(with(quick, {photo}), start),
                                      with(animation, {"-o", name + ".gif", "-o", name + ".webp", "-o", name + ".json",
                                                       "--frames", name + "-%d.png"})));
            ASSERT_EQ(r.status, 0) << r.err;
        }
        const Result r = run(with({"render", "run1.json", "-o", "drawn.gif", "-o", "drawn.webp", "--frames", "drawn-%d.png"},
                                  animation));
        ASSERT_EQ(r.status, 0) << r.err;
        // 30 shapes: one per frame, for about 50 frames.
        for (const std::string name : {"run2", "drawn"}) {
            EXPECT_TRUE(readFile(path("run1.gif")) == readFile(path(name + ".gif"))) << name;
            EXPECT_TRUE(readFile(path("run1.webp")) == readFile(path(name + ".webp"))) << name;
            // Up to and including 30, since the start is frame 0 and each of the 30 shapes adds
            // one.
            for (int i = 0; i <= 30; ++i)
                EXPECT_TRUE(readFile(path("run1-" + std::to_string(i) + ".png")) ==
                            readFile(path(name + "-" + std::to_string(i) + ".png")))
                    << name << " " << i;
        }
        // There is no 32nd still, so the finished picture is not written twice.
        EXPECT_FALSE(fs::exists(path("run1-31.png")));
        if (!python.empty()) {
            PilAnimation a;
            ASSERT_TRUE(readWithPil(python, path("run1.gif"), m_io, a));
            EXPECT_EQ(a.frames, 31u);
        }
    }
}

// A file size limit makes a write fail midway (SIGXFSZ ignored, so the
// write reports EFBIG): the whole run then leaves nothing, not even the
// animation or the stills already complete.
TEST_F(Cli, AFailedWriteLeavesNoAnimationAndNoFrames)
{
    // The two cases let different outputs reach the limit first, once a still and once the GIF.
    struct Case {
        const char* blocks; // of 512 bytes
        const char* outputs;
        const char* failed; // the first file over the limit (the stills grow frame by frame)
    };
    // 40 blocks are 20480 bytes and 60 blocks are 30720. In the first case the growing stills pass
    // the limit; in the second there are none and the GIF is the file that fails.
    const Case cases[] = {
        {"40", "-o a.png -o a.gif -o a.webp --frames 'f-%d.png'", "primova: f-"},
        {"60", "-o a.png -o a.gif -o a.webp", "primova: a.gif: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        writeFile(path("a.gif"), "old animation");
        // The limit is set in a shell that then replaces itself with the tool by exec, so limit
        // and ignored signal are inherited and the exit status is the tool's own.
        const std::string command = "cd " + m_dir + " && sh -c \"trap '' XFSZ; ulimit -f " + c.blocks + "; exec " +
                                    tool + " " + photo + " -n 30 -r 64 --workers 2 --output-size 1000 " + c.outputs +
                                    "\" 2>" + m_io + "/err";
        const int status = std::system(command.c_str());
        // A process killed by a signal has no exit status, so this must hold before the status is
        // read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string err = readFile(m_io + "/err");
        EXPECT_EQ(err.rfind(c.failed, 0), 0u) << err;
        // Skips the colon and space and compares the rest of the text to its end, so the reason is
        // given once and nothing follows it.
        EXPECT_EQ(err.substr(err.find(": cannot") + 2), "cannot write: File too large\n") << err;
        // The PNG and whatever else was complete are gone too: outputs take their places together
        // or not at all.
        EXPECT_EQ(files(), std::set<std::string>{"a.gif"});
        EXPECT_TRUE(readFile(path("a.gif")) == "old animation");
    }
}

// A file size limit is met as any write error: SIGXFSZ, which would end
// the tool without a word, is ignored, the write fails with EFBIG.
TEST_F(Cli, AFileSizeLimitIsAWriteErrorNamingTheFile)
{
    // Unlike in the test before, the shell does not ignore the signal here. The tool has to
    // arrange that itself, or it would be ended by SIGXFSZ at 50 * 512 = 25600 bytes.
    const std::string command = "cd " + m_dir + " && sh -c \"ulimit -f 50; exec " + tool + " " + photo +
                                " -q -n 30 -r 64 --output-size 2000 -o out.gif -o out.svg\" 2>" + m_io + "/err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(m_io + "/err"), "primova: out.gif: cannot write: File too large\n");
    // An empty folder: neither the GIF that failed nor the SVG, which is small enough to fit, may
    // appear.
    EXPECT_EQ(files(), std::set<std::string>{});
}

// Picks the names with the marker of the tool's temporary files. The names come from a set, so the
// result is in sorted order.
std::vector<std::string> temporaries(const std::set<std::string>& names)
{
    std::vector<std::string> found;
    for (const std::string& name : names)
        if (name.find(".primova-") != std::string::npos)
            found.push_back(name);
    return found;
}

// Killed outright while writing, the tool leaves its outputs as they were or
// whole, and no temporary file: they have no name until their rename.
TEST_F(Cli, KilledWhileWritingLeavesNoTemporaryFile)
{
    const std::vector<std::string> args = {photo, "-q", "-n", "4", "-r", "64", "--output-size", "2500",
                                           "-o", "a.png", "-o", "a.gif", "-o", "a.json"};
    // The first run provides the finished files that the killed runs are compared with. This works
    // because the same arguments give the same bytes.
    ASSERT_EQ(run(args).status, 0);
    const std::string png = readFile(path("a.png"));
    const std::string gif = readFile(path("a.gif"));
    // The second run is the one timed, since like the trials it finds its outputs already there
    // and has to replace them.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run(args).status, 0);
    const auto took = std::chrono::steady_clock::now() - started;
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        // Put back before each trial so that the PNG shows whether this run got as far as
        // replacing it. The GIF is left alone, as its old and new contents are the same.
        writeFile(path("a.png"), "old");
        const pid_t pid = start(args);
        // Spreads the kills evenly over the time of a run: with a run of 400 ms the first comes
        // after 20 ms and the last after 400. Some of them therefore fall into the writing.
        std::this_thread::sleep_for(took * (trial + 1) / 20);
        ::kill(pid, SIGKILL);
        // Waits for the killed process, so that it is gone before the folder is looked at and the
        // next trial begins.
        finish(pid);
        EXPECT_EQ(temporaries(files()), std::vector<std::string>{});
        const std::string now = readFile(path("a.png"));
        // Either the old file or the complete new one; part of a PNG would match neither.
        EXPECT_TRUE(now == "old" || now == png);
        EXPECT_TRUE(readFile(path("a.gif")) == gif);
    }
}

// Where temporary files must have names, a run removes those of its outputs
// whose writer has gone, and only those.
TEST_F(Cli, ARunRemovesTheTemporaryFilesOfWritersThatHaveGone)
{
    // A child that exits at once and is waited for provides a process number that belonged to a
    // writer no longer there. Without the wait it would remain as a zombie and its number would
    // still count as in use.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    // The test's own process serves as the writer that is still at work.
    const std::string alive = std::to_string(::getpid());
    // One of the four names belongs to a finished writer of this run's output and may go. The
    // others differ in one point each: a living writer, another output, and a shorter ending than
    // the tool uses.
    for (const std::string& name : {".a.svg.primova-" + dead + "-abcdef", ".a.svg.primova-" + alive + "-abcdef",
                                    ".b.svg.primova-" + dead + "-abcdef", ".a.svg.primova-" + dead + "-abc"})
        writeFile(path(name), "left");
    ::mkdir(path(".frames.primova-" + dead + "-abcdef").c_str(), 0700);
    // A file inside makes the folder non-empty, so it has to be cleared and not just removed.
    writeFile(path(".frames.primova-" + dead + "-abcdef/0"), "frame");
    ASSERT_EQ(run({photo, "-q", "-n", "3", "-r", "32", "-o", "a.svg", "--frames", "f-%d.png"}).status, 0);
    // What has to survive: the temporary of the living writer, the name with the short ending and
    // the one for b.svg.
    EXPECT_EQ(temporaries(files()), (std::vector<std::string>{".a.svg.primova-" + alive + "-abcdef",
                                                              ".a.svg.primova-" + dead + "-abc",
                                                              ".b.svg.primova-" + dead + "-abcdef"}));
}

TEST_F(Cli, TheDefaultFrameStepGivesAboutFiftyFrames)
{
    const std::string python = pythonWithPil();
    if (python.empty())
        GTEST_SKIP() << "no python3 with PIL (python3-pil) is installed";
    struct Case {
        const char* shapes;
        std::size_t frames; // the start and each step of shapes / 50, rounded up
    };
    // The step is the count divided by 50 and rounded up. 49 gives 1 and so 1 + 49 = 50 frames;
    // 120 gives 3 and 1 + 40 = 41; 250 gives 5 and 1 + 50 = 51.
    for (const Case& c : {Case{"49", 50}, Case{"120", 41}, Case{"250", 51}}) {
        SCOPED_TRACE(c.shapes);
        ASSERT_EQ(run({photo, "-q", "-n", c.shapes, "-r", "48", "--output-size", "48", "-o", "a.webp"}).status, 0);
        PilAnimation a;
        ASSERT_TRUE(readWithPil(python, path("a.webp"), m_io, a));
        EXPECT_EQ(a.frames, c.frames);
        // The last frame stays for two seconds by default and the others for a tenth of one.
        EXPECT_EQ(a.durations.back(), 2000);
        EXPECT_EQ(a.durations.front(), 100);
    }
}

} // namespace

// Pictures with transparency are searched premultiplied from a transparent
// start: hidden colours never come back, transparent parts stay transparent
// (an RGBA PNG, no background rectangle in the SVG), and an alpha gradient is
// built up shape by shape.
TEST_F(Cli, TransparentPicturesStayTransparent)
{
    // Builds a picture from a function of the coordinates, so that each case below states its
    // pixels in one expression.
    const auto make = [](std::uint32_t w, std::uint32_t h, auto pixel) {
        RgbaImage image(w, h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const primova::rgba c = pixel(x, y);
                std::uint8_t* p = &image.pixels[(std::size_t{y} * w + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        return image;
    };
    const auto alphaAt = [](const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
        return image.pixels[(std::size_t{y} * image.width + x) * 4 + 3];
    };

    // Left half fully transparent over a loud magenta that must never show.
    writeFile(path("half.png"), primova::image::encodePng(make(60, 40, [](std::uint32_t x, std::uint32_t y) {
                  // The products stay within a byte: x is at most 59 and y at most 39, giving 236
                  // and 234.
                  return x < 30 ? primova::rgba{255, 0, 255, 0}
                                : primova::rgba{std::uint8_t(x * 4), std::uint8_t(y * 6), 100, 255};
              })));
    Result r = run({"half.png", "-n", "60", "--workers", "2", "-o", "half-out.png", "-o", "half-out.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    RgbaImage out = decodeFile(path("half-out.png"));
    std::size_t clear = 0, magenta = 0;
    for (std::uint32_t y = 0; y < out.height; ++y)
        for (std::uint32_t x = 0; x < out.width / 2; ++x) {
            const std::uint8_t* p = &out.pixels[(std::size_t{y} * out.width + x) * 4];
            // Counts pixels of the left half that are nearly transparent. A few may be covered by
            // shapes reaching over the middle, which the bound of 80 per cent allows for.
            clear += p[3] < 32;
            // Visible pixels with much red and blue and little green. One would be enough to show
            // that the hidden colour had leaked into the result.
            magenta += p[3] > 0 && p[0] > 150 && p[2] > 150 && p[1] < 60;
        }
    EXPECT_GT(clear, std::size_t{out.height} * (out.width / 2) * 8 / 10);
    EXPECT_EQ(magenta, 0u);
    EXPECT_EQ(readFile(path("half-out.svg")).find("<rect x=\"0\" y=\"0\""), std::string::npos);

    // A logo: an opaque disc on a transparent background.
    writeFile(path("logo.png"), primova::image::encodePng(make(48, 48, [](std::uint32_t x, std::uint32_t y) {
                  // A disc of radius 12 round the middle, as 144 is 12 squared. The coordinates
                  // are made signed first, because the differences are negative on two sides.
                  const int dx = int(x) - 24, dy = int(y) - 24;
                  return dx * dx + dy * dy < 144 ? primova::rgba{200, 30, 30, 255} : primova::rgba{0, 0, 0, 0};
              })));
    r = run({"logo.png", "-n", "40", "--workers", "2", "-o", "logo-out.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    out = decodeFile(path("logo-out.png"));
    EXPECT_GT(alphaAt(out, 24, 24), 200);
    for (const auto& corner : {std::pair<std::uint32_t, std::uint32_t>{1, 1}, {46, 1}, {1, 46}, {46, 46}})
        EXPECT_LT(alphaAt(out, corner.first, corner.second), 64) << corner.first << "," << corner.second;

    // An alpha gradient is approximated, not given up on after one shape.
    writeFile(path("fade.png"), primova::image::encodePng(make(64, 32, [](std::uint32_t x, std::uint32_t) {
                  // Alpha climbs by 4 per column, from 0 to 252, while the colour stays the same,
                  // so the search has nothing but opacity to approximate.
                  return primova::rgba{220, 40, 40, std::uint8_t(x * 4)};
              })));
    r = run({"fade.png", "-n", "40", "--workers", "2", "--log", "fade.jsonl", "-o", "fade-out.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> log = lines(readFile(path("fade.jsonl")));
    ASSERT_FALSE(log.empty());
    // At least ten shapes kept is what tells building up from giving up early.
    EXPECT_GE(field(log.back(), "shapes"), 10) << r.err;
    out = decodeFile(path("fade-out.png"));
    // The source has an alpha of 8 here and 240 at the column checked next. The limits are loose
    // but far enough apart to require the rise from left to right.
    EXPECT_LT(alphaAt(out, 2, 16), 100);
    EXPECT_GT(alphaAt(out, 60, 16), 120);
}

// Checks the document's members, their order and their values, once with options given and once
// with the defaults. The shapes are then compared with what the library itself writes for them.
TEST_F(Cli, TheJsonOutputIsTheShapeDocument)
{
    struct Case {
        std::vector<std::string> args;
        nlohmann::json start;
        nlohmann::json options;
    };
    const std::vector<Case> cases = {
        {{"-k", "triangle,circle,quadratic_bezier", "-a", "100", "--candidates", "10", "--mutations", "20", "--workers",
          "3", "--seed", "5", "--bounds", "10,0,90.5,100", "--background", "102030"},
         {{"color", {16, 32, 48, 255}}},
         {{"kinds", {"triangle", "circle", "quadratic_bezier"}}, {"alpha", 100}, {"candidates", 10}, {"mutations", 20},
          {"workers", 3}, {"bounds", {10, 0, 90.5, 100}}, {"seed", 5}}},
        {{"-k", "all", "--start", "start.png"},
         {{"image", "start.png"}},
         {{"kinds", "all"}, {"alpha", 128}, {"candidates", 50}, {"mutations", 100}, {"workers", 4},
          {"bounds", nullptr}, {"seed", 0}}},
    };
    // A start picture other than the photo, or nothing would improve on it.
    ASSERT_EQ(run({photo, "-n", "3", "-r", "32", "-q", "-o", "start.png"}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const Result r = run(with(with({photo, "-n", "12", "-r", "64", "-q", "--log", "d.jsonl", "-o", "d.json"}, c.args),
                                  {}));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = readFile(path("d.json"));
        nlohmann::json d = nlohmann::json::parse(text);
        // In the order in which they are written. The list is used twice, sorted for the names and
        // as it is for the order.
        const std::vector<std::string> members = {"format", "version", "input", "working", "scale", "start",
                                                  "kindNames", "options", "seedCounter", "score", "shapes"};
        std::vector<std::string> order;
        for (auto it = d.begin(); it != d.end(); ++it)
            order.push_back(it.key());
        // The parsed object hands out its keys in alphabetical order, not that of the file, so
        // this shows which members exist. Their order has to be looked up in the text.
        std::sort(order.begin(), order.end());
        std::vector<std::string> expected = members;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(order, expected);
        // In the documented order.
        std::size_t at = 0;
        // Each search begins where the previous member was found, so it fails if a member stands
        // before the one that should precede it.
        for (const std::string& member : members) {
            const std::size_t found = text.find("\"" + member + "\":", at);
            ASSERT_NE(found, std::string::npos) << member;
            at = found;
        }
        EXPECT_EQ(d["format"], "primova-shapes");
        EXPECT_EQ(d["version"], 1);
        EXPECT_EQ(d["input"], (nlohmann::json{{"width", 451}, {"height", 300}}));
        EXPECT_EQ(d["working"], (nlohmann::json{{"width", 64}, {"height", 43}}));
        // 451 / 64 is 7.046875. The comparison is exact, so the number must be written with enough
        // digits to read back unchanged.
        EXPECT_EQ(d["scale"].get<double>(), 451.0 / 64.0);
        EXPECT_EQ(d["start"], c.start);
        EXPECT_EQ(d["kindNames"].size(), 9u);
        // The codes are powers of two, one bit for each kind, so a set of kinds fits in one
        // number.
        EXPECT_EQ(d["kindNames"]["1"], "rectangle");
        EXPECT_EQ(d["kindNames"]["128"], "quadratic_bezier");
        EXPECT_EQ(d["kindNames"]["256"], "polyline");
        EXPECT_EQ(d["options"], c.options);
        // The counter advances by the workers every step; the score is the
        // running one, which the log gives to 10 digits.
        const std::string log = readFile(path("d.jsonl"));
        const std::size_t steps = count(log, "\n");
        // The log has one line per step, so with 3 workers a run of 12 steps ends with a counter
        // of 36. A resumed run depends on this number to go on with the seeds that come next.
        EXPECT_EQ(d["seedCounter"].get<std::size_t>(), steps * d["options"]["workers"].get<std::size_t>());
        // Finds the last line: the search goes backwards from just before the final newline. If
        // there is just one line, nothing is found and adding 1 to npos gives 0, the start of the
        // text.
        nlohmann::json last = nlohmann::json::parse(log.substr(log.rfind('\n', log.size() - 2) + 1));
        EXPECT_NEAR(d["score"].get<double>(), last["score"].get<double>(), 1e-9);
        // The score of the whole picture after the last shape must be lower than the one recorded
        // after the first.
        EXPECT_LT(d["score"].get<double>(), d["shapes"][0]["score"].get<double>());
        // "shapes" is the library's array, element for element and byte for byte.
        ASSERT_EQ(d["shapes"].size(), 12u);
        const std::string library = primova::exporter::exportShapeJson(documentShapes(d));
        // The library's text is an object holding the shapes alone. Without its opening brace it
        // has to equal the tail of the document, to which the tool adds a final newline.
        EXPECT_EQ(text.substr(text.find("\n\"shapes\":") + 1), library.substr(1) + "\n");
        EXPECT_EQ(d["shapes"], nlohmann::json::parse(library)["shapes"]);
    }
}

// Begins with a document that is known to read back, then changes one thing at a time. The message
// has to name the member concerned by its path.
TEST_F(Cli, ADamagedDocumentIsRefusedNamingTheMember)
{
    const Result r = run({photo, "-n", "4", "-r", "64", "-q", "-k", "triangle,quadratic_bezier", "--bounds",
                          "0,0,50,50", "-o", "good.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = readFile(path("good.json"));
    const nlohmann::json good = nlohmann::json::parse(text);
    {
        // The good one reads back as written.
        const primova_tool::Document d = primova_tool::readDocument(text, "good.json");
        EXPECT_EQ(d.info.working.width, 64u);
        // The two kinds are combined into one number, a bit for each.
        EXPECT_EQ(d.info.kinds, primova::TRIANGLE | primova::QUADRATIC_BEZIER);
        EXPECT_EQ(d.info.bounds, (std::vector<double>{0, 0, 50, 50}));
        EXPECT_EQ(primova_tool::writeDocument(d.info, d.shapes), text);
    }
    using Edit = std::function<void(nlohmann::json&)>;
    // Each entry holds an edit and the beginning of the message it must cause. Some sit just
    // outside a limit: a scale of 65 where 64 is the most, or -16777217, one past 2 to the 24th,
    // up to which a float holds the whole numbers exactly. Type 3 is not a single bit and so no
    // kind; 32 is a kind, but not one this run used.
    const std::vector<std::pair<Edit, std::string>> cases = {
        {[](nlohmann::json& d) { d = nlohmann::json::array(); }, "document: not a JSON object"},
        {[](nlohmann::json& d) { d["format"] = "primova"; }, "format: not \"primova-shapes\""},
        {[](nlohmann::json& d) { d.erase("format"); }, "format: missing"},
        {[](nlohmann::json& d) { d["version"] = 2; }, "version: 2 is newer than this tool reads (1)"},
        {[](nlohmann::json& d) { d["version"] = 0; }, "version: 0 is out of range: give 1 to 4294967295"},
        {[](nlohmann::json& d) { d["version"] = 1.5; }, "version: not a whole number"},
        {[](nlohmann::json& d) { d["input"].erase("height"); }, "input: give width and height only"},
        {[](nlohmann::json& d) { d["working"]["width"] = -3; }, "working.width: -3 is out of range: give 1 to 4294967295"},
        {[](nlohmann::json& d) { d["scale"] = 7; }, "scale: is not input.width / working.width"},
        {[](nlohmann::json& d) { d["start"] = {{"color", {1, 2, 3}}}; }, "start.color: not four channels [r, g, b, a]"},
        {[](nlohmann::json& d) { d["start"] = {{"color", {1, 2, 3, 256}}}; }, "start.color[3]: 256 is out of range: give 0 to 255"},
        {[](nlohmann::json& d) { d["start"] = {{"image", 5}}; }, "start.image: not a file name or null"},
        {[](nlohmann::json& d) { d["start"] = nlohmann::json::object(); }, "start: give one of color and image"},
        {[](nlohmann::json& d) { d["kindNames"]["4"] = "triangles"; }, "kindNames.4: not \"triangle\""},
        {[](nlohmann::json& d) { d["options"]["kinds"] = {"circle", "triangle"}; }, "options.kinds: names not in ascending code or repeated"},
        {[](nlohmann::json& d) { d["options"]["kinds"] = {"square"}; }, "options.kinds[0]: unknown kind 'square'"},
        {[](nlohmann::json& d) { d["options"]["alpha"] = 0; }, "options.alpha: 0 is out of range: give 1 to 255"},
        {[](nlohmann::json& d) { d["options"].erase("workers"); }, "options.workers: missing"},
        {[](nlohmann::json& d) { d["options"]["bounds"] = {1, 2, 3}; }, "options.bounds: not null or four numbers [x1, y1, x2, y2]"},
        {[](nlohmann::json& d) { d["options"]["bounds"] = {60, 0, 50, 50}; }, "options.bounds: x1 is more than x2 or y1 more than y2"},
        {[](nlohmann::json& d) { d["options"]["seed"] = 4294967296ull; }, "options.seed: 4294967296 is out of range: give 0 to 4294967295"},
        {[](nlohmann::json& d) { d["options"]["refine"] = -1; }, "options.refine: -1 is out of range: give 0 to 100"},
        {[](nlohmann::json& d) { d["options"]["refine"] = "2"; }, "options.refine: not a whole number"},
        {[](nlohmann::json& d) { d["options"]["alphaRange"] = {40}; }, "options.alphaRange: not two opacities [min, max]"},
        {[](nlohmann::json& d) { d["options"]["alphaRange"] = {0, 40}; }, "options.alphaRange[0]: 0 is out of range: give 1 to 255"},
        {[](nlohmann::json& d) { d["options"]["alphaRange"] = {90, 40}; }, "options.alphaRange: min is more than max"},
        {[](nlohmann::json& d) { d["options"]["palette"] = nlohmann::json::array(); }, "options.palette: not a list of 1 to 256 colours [r, g, b]"},
        {[](nlohmann::json& d) { d["options"]["palette"] = {{1, 2, 3, 4}}; }, "options.palette[0]: not three channels [r, g, b]"},
        {[](nlohmann::json& d) { d["options"]["palette"] = {{1, 2, 300}}; }, "options.palette[0][2]: 300 is out of range: give 0 to 255"},
        {[](nlohmann::json& d) {
             // Both members are valid by themselves, so the error can come only from having them
             // together.
             d["options"]["palette"] = {{1, 2, 3}};
             d["options"]["alphaRange"] = {1, 255};
         },
         "options.palette: a palette takes one alpha: not with options.alphaRange"},
        {[](nlohmann::json& d) { d["options"]["weights"] = 8; }, "options.weights: not an object"},
        {[](nlohmann::json& d) { d["options"]["weights"] = {{"focus", "centre"}}; }, "options.weights.scale: missing"},
        {[](nlohmann::json& d) { d["options"]["weights"] = {{"focus", "centre"}, {"scale", 65}}; },
         "options.weights.scale: 65 is out of range: give 1 to 64"},
        {[](nlohmann::json& d) { d["options"]["weights"] = {{"focus", "edge"}, {"scale", 8}}; },
         "options.weights.focus: not \"centre\""},
        {[](nlohmann::json& d) { d["options"]["weights"] = {{"mask", "a.png"}, {"scale", 8}}; },
         "options.weights.fnv1a64: missing"},
        {[](nlohmann::json& d) { d["options"]["weights"] = {{"mask", "a.png"}, {"fnv1a64", "0123"}, {"scale", 8}}; },
         "options.weights.fnv1a64: not 16 lower-case hex digits"},
        {[](nlohmann::json& d) { d["options"]["weights"] = {{"mask", ""}, {"fnv1a64", "0123456789abcdef"}, {"scale", 8}}; },
         "options.weights.mask: not the mask's name"},
        {[](nlohmann::json& d) {
             // Complete in both forms, with checksum and scale present, so that no missing member
             // is reported in place of the clash.
             d["options"]["weights"] = {{"focus", "centre"}, {"mask", "a.png"}, {"fnv1a64", "0123456789abcdef"},
                                        {"scale", 8}};
         },
         "options.weights: a focus or a mask, not both"},
        {[](nlohmann::json& d) { d["options"]["weights"] = {{"focus", "centre"}, {"scale", 8}, {"gamma", 2}}; },
         "options.weights.gamma: unknown member"},
        {[](nlohmann::json& d) { d["seedCounter"] = "12"; }, "seedCounter: not a whole number"},
        {[](nlohmann::json& d) { d["score"] = nullptr; }, "score: not a number"},
        {[](nlohmann::json& d) { d["shapes"] = 3; }, "shapes: not an array"},
        {[](nlohmann::json& d) { d["shapes"][1]["type"] = 3; }, "shapes[1].type: 3 is not a kind code"},
        {[](nlohmann::json& d) { d["shapes"][1]["type"] = 32; }, "shapes[1].type: circle is not among options.kinds"},
        {[](nlohmann::json& d) { d["shapes"][0]["data"].erase(0); }, "shapes[0].data: "},
        {[](nlohmann::json& d) { d["shapes"][2]["data"][1] = nullptr; }, "shapes[2].data[1]: not a number"},
        {[](nlohmann::json& d) { d["shapes"][3].erase("color"); }, "shapes[3].color: missing"},
        {[](nlohmann::json& d) { d["shapes"][3]["score"] = "low"; }, "shapes[3].score: not a number"},
        // Nothing is read that could not be written back.
        {[](nlohmann::json& d) { d["note"] = 1; }, "note: unknown member"},
        {[](nlohmann::json& d) { d["input"]["depth"] = 1; }, "input.depth: unknown member"},
        {[](nlohmann::json& d) { d["start"]["image"] = "a.png"; }, "start: give one of color and image"},
        {[](nlohmann::json& d) { d["start"] = {{"colour", {1, 2, 3, 4}}}; }, "start.colour: unknown member"},
        {[](nlohmann::json& d) { d["kindNames"]["512"] = "star"; }, "kindNames.512: unknown member"},
        {[](nlohmann::json& d) { d["options"]["threads"] = 4; }, "options.threads: unknown member"},
        {[](nlohmann::json& d) { d["options"]["x"] = {{"y", {{"z", 1}}}}; }, "options.x: unknown member"},
        {[](nlohmann::json& d) { d["shapes"][1]["id"] = "a"; }, "shapes[1].id: unknown member"},
        {[](nlohmann::json& d) { d["shapes"][2]["data"][1] = 1e39; },
         "shapes[2].data[1]: 1e+39 is beyond the limit of -16777216 to 16777216"},
        {[](nlohmann::json& d) { d["shapes"][2]["data"][0] = -16777217.0; },
         "shapes[2].data[0]: -1.67772e+07 is beyond the limit of -16777216 to 16777216"},
        {[](nlohmann::json& d) { d["shapes"][0]["data"][2] = 1e300; },
         "shapes[0].data[2]: 1e+300 is beyond the limit of -16777216 to 16777216"},
        {[](nlohmann::json& d) { d["input"] = {{"width", 30000}, {"height", 30000}}; d["working"] = d["input"]; d["scale"] = 1; },
         "working: 30000 x 30000 pixels are more than the limit of 100000000"},
        {[](nlohmann::json& d) { d["input"] = {{"width", 1u << 31}, {"height", 1u << 31}}; d["working"] = d["input"]; d["scale"] = 1; },
         "working: 2147483648 x 2147483648 pixels are more than the limit of 100000000"},
        {[](nlohmann::json& d) { d["input"]["height"] = 600; }, "scale: input 451 x 600 does not shrink to working 64 x 43 by one factor on both axes"},
        {[](nlohmann::json& d) { d["working"]["height"] = 45; }, "scale: input 451 x 300 does not shrink to working 64 x 45 by one factor on both axes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        // A fresh copy for each edit, so the changes do not add up. The reader meets one error at
        // a time, and it is clear which message belongs to it.
        nlohmann::json bad = good;
        c.first(bad);
        try {
            primova_tool::readDocument(bad.dump(), "bad.json");
            // Reached only if the document was accepted, in which case no exception ends the block
            // and the test has to fail by hand.
            ADD_FAILURE() << "read";
        } catch (const primova_tool::ToolError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad.json: " + c.second, 0), 0u) << e.what();
            // 1 is the status for a file that cannot be used, in contrast to 2 for a wrong
            // command.
            EXPECT_EQ(e.status(), 1);
        }
    }
    // The text itself: bytes after the document, nesting no document has
    // (a million deep, refused before anything recurses), a working size
    // over the caller's limit.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    // The key with its quotes, the colon and the brace make 11 characters, so the deep value lands
    // as the first member inside options.
    const std::string nested = std::string(text).insert(text.find("\"options\":{") + 11, "\"x\":" + deep + ",");
    // A NUL byte is built with an explicit length, because a plain literal would end at it. The
    // offset expected is the length of the intact text, the position of the first byte after it.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {text + std::string(1, '\0'), "document: bytes after the end, from a NUL byte at offset " + std::to_string(text.size())},
        {text + std::string(1, '\0') + "junk", "document: bytes after the end, from a NUL byte at offset " + std::to_string(text.size())},
        {text + "junk", "document: not valid JSON"},
        {text + "{}", "document: not valid JSON"},
        {nested, "document: nested more than 16 deep"},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.second);
        try {
            primova_tool::readDocument(c.first, "bad.json");
            ADD_FAILURE() << "read";
        } catch (const primova_tool::ToolError& e) {
            // Compared in full, unlike the edits above, as these messages have nothing variable at
            // the end.
            EXPECT_EQ(std::string(e.what()), "bad.json: " + c.second);
        }
    }
    // 64 * 43 = 2752 pixels are exactly the limit, which is still allowed. One less is refused
    // just below, so the two calls pin down the edge.
    EXPECT_NO_THROW(primova_tool::readDocument(text, "good.json", 64 * 43));
    try {
        primova_tool::readDocument(text, "good.json", 64 * 43 - 1);
        ADD_FAILURE() << "read";
    } catch (const primova_tool::ToolError& e) {
        EXPECT_STREQ(e.what(), "good.json: working: 64 x 43 pixels are more than the limit of 2751");
    }
    // An empty text, half a document and an opening that stops after a key. All three get the same
    // message, without a position.
    for (const std::string& broken : {std::string(""), text.substr(0, text.size() / 2), std::string("{\"format\":")}) {
        try {
            primova_tool::readDocument(broken, "cut.json");
            ADD_FAILURE() << "read";
        } catch (const primova_tool::ToolError& e) {
            EXPECT_STREQ(e.what(), "cut.json: document: not valid JSON");
        }
    }
}

// Stored documents stay readable: those of tests/data/documents, written by
// earlier versions, read, the tool's write back byte for byte, and draw.
TEST_F(Cli, DocumentsWrittenBeforeStillRead)
{
    const std::string folder = std::string(PRIMOVA_TEST_DATA_DIR) + "/documents/";
    for (const char* name : {"chelsea-all.json", "coffee-bounds.json", "horse-refined.json", "clock-start-image.json",
                             "python-color.json", "python-start-refined.json"}) {
        SCOPED_TRACE(name);
        const std::string text = readFile(folder + name);
        const primova_tool::Document d = primova_tool::readDocument(text, name);
        // The files with the python- prefix have to be readable and drawable, but their bytes may
        // differ from what the tool would write.
        if (std::string(name).rfind("python-", 0) != 0) {
            EXPECT_EQ(primova_tool::writeDocument(d.info, d.shapes), text);
        }
        // Python's start picture is unnamed (and not stored).
        if (d.info.startIsImage && !d.info.startNameKnown)
            continue;
        // Both outputs use fixed names and are replaced with every document. The status alone is
        // checked here; what render draws is compared elsewhere.
        std::vector<std::string> args = {"render", folder + name, "-q", "-o", "r.svg", "-o", "r.png"};
        if (d.info.startIsImage)
            args.insert(args.end(), {"--start", std::string(PRIMOVA_TEST_DATA_DIR) + "/" + d.info.startImage});
        const Result r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

TEST_F(Cli, AResumedRunGivesTheSameOutputsAsOneThatNeverStopped)
{
    // Few candidates and mutations keep the many runs of this test short. They are recorded in the
    // document too, so the resumed run need not be told.
    const std::vector<std::string> small = {"-q", "-r", "64", "--candidates", "10", "--mutations", "20"};
    ASSERT_EQ(run({photo, "-n", "3", "-r", "32", "-q", "-o", "start.png"}).status, 0);
    // The first part is what must agree between the runs, the second the number of threads, which
    // may differ.
    struct Case {
        std::vector<std::string> search;
        std::string threads;
    };
    const std::vector<Case> cases = {
        {{"-k", "triangle", "--workers", "1"}, "1"},
        {{"-k", "triangle", "--workers", "3"}, "4"},
        {{"-k", "rotated_ellipse", "--workers", "1"}, "4"},
        {{"-k", "rotated_ellipse", "--workers", "3"}, "1"},
        {{"-k", "all", "--workers", "1"}, "4"},
        {{"-k", "all", "--workers", "3", "--seed", "9"}, "1"},
        {{"-k", "line,quadratic_bezier,polyline,rectangle", "--workers", "3", "--bounds", "10,20,80,90", "-a", "90"}, "4"},
        // The document keeps a shape's own alpha and the palette (the last
        // case makes the document the refusals below read).
        {{"-k", "triangle", "--alpha-range=30,200", "--workers=2"}, "4"},
        {{"-k", "rotated_rectangle", "-a", "auto"}, "1"},
        {{"-k", "rotated_ellipse", "--palette", "#d62828,#003049,#fcbf49,#eae2b7"}, "1"},
        {{"-k", "circle,rotated_rectangle", "--workers", "3", "--start", "start.png"}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search[1] + " " + c.search[3] + " -j " + c.threads);
        // The unbroken run of 40 shapes, to be matched by 20 shapes and another 20 after a resume.
        // The trace line above reads the elements 1 and 3 of a case, so an entry needs at least
        // four.
        Result r = run(with(with(small, c.search), {photo, "-n", "40", "-j", c.threads, "-o", "full.json", "-o", "full.svg"}));
        ASSERT_EQ(r.status, 0) << r.err;
        // Uses two threads whatever the case says, so the halves are mostly made with another
        // number than the run they are compared with.
        r = run(with(with(small, c.search), {photo, "-n", "20", "-j", "2", "-o", "half.json"}));
        ASSERT_EQ(r.status, 0) << r.err;
        // The options come from the document; one given again must agree.
        r = run({"--resume", "half.json", photo, "-q", "-n", "20", "-j", c.threads, c.search[0], c.search[1], "-o",
                 "res.json", "-o", "res.svg"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(readFile(path("res.json")) == readFile(path("full.json")));
        EXPECT_TRUE(readFile(path("res.svg")) == readFile(path("full.svg")));
        // The count covers the shapes of both parts: -n says how many to add and not how many
        // there should be in the end.
        EXPECT_EQ(nlohmann::json::parse(readFile(path("res.json")))["shapes"].size(), 40u);
    }

    // Carried on in place: the document read is the one replaced.
    Result inPlace = run({"--resume", "half.json", photo, "-q", "-n", "20", "-o", "half.json"});
    ASSERT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_TRUE(readFile(path("half.json")) == readFile(path("full.json")));

    // Refusals, with nothing written.
    fs::remove(path("res.json"));
    // half.json comes from the last case, so the values in the messages are its own: 3 workers,
    // the default alpha of 128, and the two kinds in their fixed order and not as typed.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--resume", "half.json", photo, "-a", "100", "-o", "res.json"},
         "primova: --alpha: the run in half.json used 128; give the same or leave it out\n"},
        {{"--resume", "half.json", photo, "-k", "circle", "-o", "res.json"},
         "primova: --kinds: the run in half.json used rotated_rectangle,circle; give the same or leave it out\n"},
        {{"--resume", "half.json", photo, "--workers", "2", "-o", "res.json"},
         "primova: --workers: the run in half.json used 3; give the same or leave it out\n"},
        {{"--resume", "half.json", photo, "--background", "ffffff", "-o", "res.json"},
         "primova: --background: the start of a resumed run comes from half.json\n"},
        {{"--resume", "half.json", "-o", "res.json"},
         "primova: INPUT: is required: give the photo (- for standard input)\n"},
    };
    for (const auto& c : refused) {
        const Result r = run(c.first);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.second);
    }
    // This -r is a valid option and is found wrong only when the picture is known, so the status
    // is 1 and not 2. The height follows from 300 * 100 / 451 = 66.5, rounded to 67.
    Result r = run({"--resume", "half.json", photo, "-r", "100", "-o", "res.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "primova: " + photo + ": searched on 100 x 67 pixels, but the run in half.json was searched on 64 x 43 "
                     "(give the photo it was made from, or the -r it used)\n");
    nlohmann::json newer = nlohmann::json::parse(readFile(path("half.json")));
    // The content is otherwise intact, so the refusal rests on the version alone.
    newer["version"] = 2;
    writeFile(path("newer.json"), newer.dump());
    r = run({"--resume", "newer.json", photo, "-o", "res.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "primova: newer.json: version: 2 is newer than this tool reads (1)\n");
    EXPECT_FALSE(fs::exists(path("res.json")));
}

TEST_F(Cli, RefineLowersTheScoreAndIsRecordedAndRefinedAgainWhenResumed)
{
    const auto document = [&](const std::string& name) { return nlohmann::json::parse(readFile(path(name))); };
    struct Case {
        std::vector<std::string> refine;
        int recorded; // options.refine, -1 when left out
    };
    // The option without a number means two rounds, while leaving it out is recorded as nothing at
    // all. 0 rounds is a third case: it is recorded and still lowers the score.
    const std::vector<Case> cases = {{{}, -1}, {{"--refine", "0"}, 0}, {{"--refine"}, 2}, {{"--refine=3"}, 3}};
    // Higher than a score can be, so the first case passes and sets the value for the next. The
    // cases therefore have to stay in order of increasing effort.
    double last = 1.0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.recorded);
        const std::string name = "run" + std::to_string(i) + ".json";
        const Result r = run(with(with(quick, {photo, "-o", name}), c.refine));
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::json d = document(name);
        EXPECT_EQ(d["shapes"].size(), 30u);
        EXPECT_EQ(d["options"].contains("refine") ? d["options"]["refine"].get<int>() : -1, c.recorded);
        // Each pass lowers the score, which is the last shape's (written with
        // six digits).
        const double score = d["score"].get<double>();
        EXPECT_LT(score, last);
        // Rounding to six significant digits can shift a number by up to 5 parts in a million, so
        // the tolerance is relative to the score.
        EXPECT_NEAR(score, d["shapes"].back()["score"].get<double>(), 5e-6 * score);
        last = score;
        if (c.recorded >= 0) {
            EXPECT_NE(r.err.find("primova: refined, " + std::to_string(c.recorded) + " round"), std::string::npos)
                << r.err;
        }
    }
    // The help says what the pass is for, and where that was measured.
    const Result help = run({"--help"});
    EXPECT_NE(help.out.find("--refine [ROUNDS]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("for a fixed number of them; searching more shapes is quicker unless the search has "
                            "stalled (docs/defaults.md)"),
              std::string::npos)
        << help.out;

    // Carried on, a refined run is refined again as recorded, or as --refine
    // says; an unrefined one only when asked. The same command gives the
    // same bytes.
    const std::vector<std::pair<std::vector<std::string>, int>> resumed = {
        {{"--resume", "run2.json"}, 2}, {{"--resume", "run2.json", "--refine", "0"}, 0},
        {{"--resume", "run0.json"}, -1}, {{"--resume", "run0.json", "--refine", "1"}, 1}};
    for (const auto& c : resumed) {
        SCOPED_TRACE(c.first.back());
        // The same command twice under two names, for the comparison of their bytes at the end.
        for (const char* name : {"more.json", "again.json"}) {
            const Result r = run(with(c.first, {photo, "-q", "-n", "10", "-o", name}));
            ASSERT_EQ(r.status, 0) << r.err;
        }
        const nlohmann::json d = document("more.json");
        // The 30 recorded shapes and the 10 added ones.
        EXPECT_EQ(d["shapes"].size(), 40u);
        EXPECT_EQ(d["options"].contains("refine") ? d["options"]["refine"].get<int>() : -1, c.second);
        EXPECT_TRUE(readFile(path("more.json")) == readFile(path("again.json")));
        // The recorded shapes are re-climbed too, when there are rounds.
        const nlohmann::json before = document(c.first[1]);
        std::size_t moved = 0;
        for (std::size_t i = 0; i < 30; ++i)
            moved += d["shapes"][i]["data"] != before["shapes"][i]["data"];
        EXPECT_EQ(moved > 0, c.second > 0) << moved;
    }
}

// The run and render write the same seven kinds at the same size, and each pair of files has to be
// equal byte for byte, the JSON included.
TEST_F(Cli, RenderDrawsADocumentAsTheRunDrewItsOutputs)
{
    ASSERT_EQ(run({photo, "-n", "3", "-r", "32", "-q", "-o", "start.png"}).status, 0);
    // JSON is among them because a document that is drawn again has to come out unchanged,
    // refinement record and start name included.
    const std::vector<std::string> kinds = {"svg", "png", "jpg", "bmp", "rgba", "json", "txt"};
    struct Case {
        std::vector<std::string> args;
        std::string outputSize;
    };
    const std::vector<Case> cases = {
        {{"-k", "all"}, "451"},
        {{"-k", "all", "--bounds", "10,10,90,80"}, "900"},
        {{"-k", "line,polyline,rotated_ellipse", "--start", "start.png"}, "200"},
        {{"--background", "20406080", "-a", "200"}, "1000"},
        {{"-k", "all", "--refine", "1"}, "451"},
        {{"-k", "rotated_rectangle", "--start", "start.png", "--refine", "0"}, "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " at " + c.outputSize);
        std::vector<std::string> outputs = {"--output-size", c.outputSize};
        std::vector<std::string> drawn = {"--output-size", c.outputSize};
        for (const std::string& kind : kinds) {
            outputs.insert(outputs.end(), {"-o", "run." + kind});
            drawn.insert(drawn.end(), {"-o", "drawn." + kind});
        }
        Result r = run(with(with({photo, "-q", "-n", "25", "-r", "64", "--candidates", "10", "--mutations", "20"}, c.args),
                            outputs));
        ASSERT_EQ(r.status, 0) << r.err;
        r = run(with({"render", "run.json"}, drawn));
        ASSERT_EQ(r.status, 0) << r.err;
        // Without -q the number of shapes and the document's name are reported, and nothing else
        // is printed.
        EXPECT_EQ(r.err, "primova: drew 25 shapes of run.json\n");
        for (const std::string& kind : kinds)
            EXPECT_TRUE(readFile(path("run." + kind)) == readFile(path("drawn." + kind))) << kind;
    }
    // The comma makes the tool run first and the decoding second. The status is not looked at, but
    // decoding would fail if no picture had been written.
    RgbaImage big = (run({"render", "run.json", "-q", "-o", "big.png", "--output-size", "1200"}), decodeFile(path("big.png")));
    EXPECT_EQ(big.width, 1200u);
    // 300 * 1200 / 451 is 798.2, rounded to 798.
    EXPECT_EQ(big.height, 798u);

    // A document naming no start picture needs one, and a damaged one is refused.
    nlohmann::json unnamed = nlohmann::json::parse(readFile(path("run.json")));
    // null in place of a name records that the run did start from a picture, but one whose file is
    // not known.
    unnamed["start"] = {{"image", nullptr}};
    writeFile(path("unnamed.json"), unnamed.dump());
    Result r = run({"render", "unnamed.json", "-o", "u.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "primova: --start: unnamed.json names no start picture; give it with --start\n");
    // Given on the command line, the picture completes the document and the same command goes
    // through.
    r = run({"render", "unnamed.json", "--start", "start.png", "-q", "-o", "u.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    writeFile(path("cut.json"), readFile(path("run.json")).substr(0, 100));
    r = run({"render", "cut.json", "-o", "c.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "primova: cut.json: document: not valid JSON\n");
    EXPECT_FALSE(fs::exists(path("c.png")));
}

// Without -n a time or score budget decides how many shapes: the run goes on
// until it is met or the picture stops improving, past the default 1000;
// with -n too, whichever comes first. The 32 px grid stops improving after
// 1528 shapes at a score of 0.0338 (a 16 px one after a few hundred), so the
// time limit is never what ends these runs.
TEST_F(Cli, ABudgetWithoutACountRunsUntilItIsMet)
{
    // The expected number of shapes, the way the run ends and the target are separate, so a case
    // can leave open what cannot be known beforehand.
    struct Case {
        std::vector<std::string> args;
        std::size_t shapes;   // 0: not known beforehand
        bool stalled;         // ended by the refused steps
        double target;        // checked when not below 0: the first score at most this ends the run
    };
    // The limit of 600 seconds is there to be present without being reached. In the last three
    // cases a count is given too: 500 and 1200 shapes come before the budget is met, while 2000 do
    // not.
    const std::vector<Case> cases = {
        {{"--time-limit", "600"}, 1528, true, -1.0},
        {{"--target-score", "0.0345"}, 0, false, 0.0345},
        {{"--target-score", "0.05"}, 0, false, 0.05},
        {{"--target-score", "0.0345", "--time-limit", "600"}, 0, false, 0.0345},
        {{"-n", "500", "--target-score", "0.0345"}, 500, false, -1.0},
        {{"-n", "1200", "--time-limit", "600"}, 1200, false, -1.0},
        {{"-n", "2000", "--target-score", "0.0345"}, 0, false, 0.0345},
    };
    std::size_t nearTarget = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
        const Result r = run(with({photo, "-r", "32", "--log", "b.jsonl", "-o", "b.json"}, c.args));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> log = lines(readFile(path("b.jsonl")));
        ASSERT_GE(log.size(), 2u);
        // Taken from the log's last line and then compared with the document, so both have to
        // agree on how many shapes there are.
        const std::size_t shapes = static_cast<std::size_t>(field(log.back(), "shapes"));
        EXPECT_EQ(nlohmann::json::parse(readFile(path("b.json")))["shapes"].size(), shapes);
        if (c.shapes > 0) {
            EXPECT_EQ(shapes, c.shapes);
        }
        // The message has to appear in exactly the case that ran out of improvements, and in none
        // of those that met a budget or a count.
        EXPECT_EQ(r.err.find("stopped early") != std::string::npos, c.stalled) << r.err;
        if (c.target >= 0.0) {
            EXPECT_LE(field(log.back(), "score"), c.target);
            // The step before was still above the target, so the run did not go on longer than
            // needed.
            EXPECT_GT(field(log[log.size() - 2], "score"), c.target);
        }
        // Keeps the count of a run with the lower target and no -n. It is compared after the loop
        // with 1000, the default that a budget is meant to lift.
        if (c.target == 0.0345 && c.args[0] != "-n")
            nearTarget = shapes;
    }
    // This target takes more than the default count, so 1000 was no stop.
    EXPECT_GT(nearTarget, 1000u);

    // Progress and the settings without a count; the help says so.
    Result r = run({photo, "-r", "32", "--target-score", "0.05", "--progress", "plain", "-v", "-o", "b.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A run without a count still has an upper limit, and the settings say so instead of showing
    // the default of 1000.
    EXPECT_NE(r.err.find("primova: up to 1000000 shapes of "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" shapes, score 0.0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" (target 0.05), "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("/1000 shapes"), std::string::npos) << r.err;
    r = run({"--help"});
    EXPECT_NE(r.out.find("without -n, --time-limit and --target-score add shapes until met (at most 1000000)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("or at -n shapes if given first"), std::string::npos) << r.out;
}

// The summary of a resumed run counts the document's shapes, says how many
// this run added, and gives the speed of those.
TEST_F(Cli, AResumedRunsSummarySaysWhatItAdded)
{
    // Many shapes are held and few added, which makes a speed worked out from the wrong number
    // stand out.
    ASSERT_EQ(run({photo, "-q", "-n", "300", "-r", "64", "-o", "h.json"}).status, 0);
    const Result r = run({"--resume", "h.json", photo, "-n", "100", "-o", "more.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    unsigned shapes = 0, added = 0;
    double score = 0.0, seconds = 0.0, rate = 0.0;
    // sscanf returns the number of values it could convert. Five means that the whole line had the
    // expected form.
    ASSERT_EQ(std::sscanf(r.err.c_str(), "primova: %u shapes (%u added), score %lf, %lf s, %lf shapes/s", &shapes,
                          &added, &score, &seconds, &rate),
              5)
        << r.err;
    EXPECT_EQ(shapes, 400u);
    EXPECT_EQ(added, 100u);
    // rate x seconds is the shapes added (up to the rounding of the
    // seconds), far from the 400 held.
    EXPECT_LT(rate * seconds, 250.0) << r.err;
    EXPECT_GT(rate, 0.0);
}

// An output that is a symbolic link replaces the file at the end of the
// chain, with a temporary file in that file's folder, and leaves the link.
TEST_F(Cli, AnOutputThatIsALinkReplacesTheFileItLeadsTo)
{
    fs::create_directory(path("sub"));
    // Another file system where there is one, where a temporary file beside
    // the link could not be renamed over the file.
    std::string elsewhere = io("far");
    // mkdtemp writes the final name over the six X characters, so this must be an array that can
    // be changed and not a literal.
    char shm[] = "/dev/shm/primova-tool-XXXXXX";
    struct stat work, other;
    if (::stat(m_dir.c_str(), &work) == 0 && ::mkdtemp(shm) != nullptr) {
        // Different device numbers mean different file systems, between which a rename is not
        // possible. If the number is the same, the folder is of no use for the test and is removed
        // again.
        if (::stat(shm, &other) == 0 && other.st_dev != work.st_dev)
            elsewhere = shm;
        else
            fs::remove(shm);
    }
    // No second file system was found, so an ordinary folder takes its place. The case is then
    // still tried, though without crossing a border.
    if (elsewhere == io("far"))
        fs::create_directory(elsewhere);
    struct Case {
        std::vector<std::pair<std::string, std::string>> links; // name, what it holds
        std::string output;
        std::string written; // the file replaced or created
    };
    // The second case is a chain of two links. sub/c.svg leads to d.svg, which is read from the
    // folder sub and so means sub/d.svg. The fourth points to a file that does not exist yet, and
    // the run has to create it there.
    const std::vector<Case> cases = {
        {{{"a.svg", "t.svg"}}, "a.svg", "t.svg"},
        {{{"b.svg", "sub/c.svg"}, {"sub/c.svg", "d.svg"}}, "b.svg", "sub/d.svg"}, // each read from its own folder
        {{{"sub/e.svg", "../f.svg"}}, "sub/e.svg", "f.svg"},
        {{{"dangling.svg", "sub/new.svg"}}, "dangling.svg", "sub/new.svg"},
        {{{"far.svg", elsewhere + "/far.svg"}}, "far.svg", elsewhere + "/far.svg"},
    };
    // A mode of its own, to show that it is the old file's mode that is kept and not that of the
    // link.
    writeFile(path("t.svg"), "old");
    ::chmod(path("t.svg").c_str(), 0640);
    writeFile(path("sub/d.svg"), "old");
    writeFile(elsewhere + "/far.svg", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        for (const auto& link : c.links)
            fs::create_symlink(link.second, path(link.first));
        // A path beginning with a slash is used as it stands; the others are relative to the
        // test's folder.
        const std::string written = c.written[0] == '/' ? c.written : path(c.written);
        const bool existed = fs::exists(written);
        const Result r = run(with(quick, {photo, "-q", "-o", c.output}));
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& link : c.links) {
            EXPECT_TRUE(fs::is_symlink(path(link.first))) << link.first;
            // The link must still exist and still hold the same text. A rename onto the link's own
            // name would have turned it into a regular file.
            EXPECT_EQ(fs::read_symlink(path(link.first)).string(), link.second);
        }
        // symlink_status does not follow links, so this requires the file at the end of the chain
        // to be a real one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written))) << written;
        EXPECT_EQ(readFile(written).rfind("<?xml", 0), 0u) << written;
        EXPECT_TRUE(readFile(path(c.output)) == readFile(written));
        if (existed && c.written == "t.svg") {
            struct stat info;
            ASSERT_EQ(::stat(written.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0640u); // the file's mode, kept
        }
    }
    // No temporary file left anywhere.
    for (const std::string& folder : {m_dir, path("sub"), elsewhere})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".primova-"), std::string::npos) << entry.path();
    // This folder lies outside those of the test, so it is removed here.
    if (elsewhere != io("far"))
        fs::remove_all(elsewhere);
}

// A read-only output is refused before the search (see the refusals above);
// --force replaces it, through a link too, and it keeps its mode.
TEST_F(Cli, ForceReplacesAReadOnlyOutput)
{
    // The second command also writes run.json, which the third then draws, so they have to run in
    // this order. The option is placed before and after the outputs.
    const std::vector<std::vector<std::string>> cases = {
        {photo, "-n", "5", "-r", "32", "-q", "--force", "-o", "ro.png", "--log", "ro.jsonl"},
        {photo, "-n", "5", "-r", "32", "-q", "-o", "link.png", "--force", "-o", "run.json"},
        {"render", "run.json", "-q", "--force", "-o", "ro.png"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[0]);
        for (const char* name : {"ro.png", "ro.jsonl"}) {
            // The file is removed before it is written again, since its mode would keep an
            // ordinary user from opening it. Removing needs no more than write permission on the
            // folder.
            fs::remove(path(name));
            writeFile(path(name), "read-only");
            ::chmod(path(name).c_str(), 0444);
        }
        fs::remove(path("link.png"));
        fs::create_symlink("ro.png", path("link.png"));
        const Result r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(path("ro.png")).substr(0, 4), "\x89PNG");
        struct stat info;
        ASSERT_EQ(::stat(path("ro.png").c_str(), &info), 0);
        // The new content is in place and the file is as protected as before, so a later run
        // without --force will be refused again.
        EXPECT_EQ(info.st_mode & 0777, 0444u);
        EXPECT_TRUE(fs::is_symlink(path("link.png")));
        // The log is given in the first command only. In the others the read-only log is left
        // alone and there is nothing to check.
        if (std::find(args.begin(), args.end(), "--log") != args.end()) {
            EXPECT_EQ(readFile(path("ro.jsonl")).rfind("{\"step\":1,", 0), 0u);
        }
    }
    for (const std::vector<std::string>& help : {std::vector<std::string>{"--help"}, {"render", "--help"}}) {
        const Result r = run(help);
        EXPECT_NE(r.out.find("--force"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Replace output files that are read-only"), std::string::npos) << r.out;
    }
}

// A picture that resizing thins below 2 pixels can be searched as the
// message says; one that is that thin itself gets no such advice.
TEST_F(Cli, AStripThinnedByResizingCanBeSearchedAsTheMessageSays)
{
    // Its short side is already at the minimum of 2, so a moderate reduction is enough to make it
    // too thin.
    writeFile(path("strip.png"), tinyPng(3000, 2));
    writeFile(path("dot.png"), tinyPng(1, 1));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // 2 * 2250 / 3000 is exactly 1.5 and rounds up to 2 rows, while 2249 gives 1.499 and a single
    // row. The figure in the message is thus the smallest size that works, and the case below it
    // shows that.
    const std::vector<Case> cases = {
        {{"strip.png", "-r", "0"}, 0, ""},
        {{"strip.png", "-r", "2250"}, 0, ""},
        {{"strip.png", "-r", "2249"}, 1,
         "primova: strip.png: picture is 2249 x 1 pixels after resizing; at least 2 x 2 are needed (use -r 0 to "
         "search at full size, or -r 2250 or more)\n"},
        {{"dot.png"}, 1, "primova: dot.png: picture is 1 x 1 pixels after resizing; at least 2 x 2 are needed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Result r = run(with(c.args, {"-n", "5", "-q", "-o", "s.svg"}));
        EXPECT_EQ(r.status, c.status) << r.err;
        // The whole text is compared, with an empty one for the cases that succeed.
        EXPECT_EQ(r.err, c.err);
    }
}

// "-" is standard input for a document too: render and --resume read it
// there, with the same results as from the file.
TEST_F(Cli, DocumentsComeFromStandardInput)
{
    // The PNG is written by the run itself and is the reference for the one drawn from the piped
    // document.
    ASSERT_EQ(run({photo, "-q", "-n", "20", "-r", "64", "-o", "h.json", "-o", "h.png"}).status, 0);
    ASSERT_EQ(run({photo, "-q", "-n", "30", "-r", "64", "-o", "full.json"}).status, 0);
    Result r = run({"render", "-", "-o", "r.png"}, path("h.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "primova: drew 20 shapes of standard input\n");
    EXPECT_TRUE(readFile(path("r.png")) == readFile(path("h.png")));
    // 20 shapes from the pipe and 10 new ones have to give the same document as 30 in one go.
    r = run({"--resume", "-", photo, "-q", "-n", "10", "-o", "res.json"}, path("h.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readFile(path("res.json")) == readFile(path("full.json")));
    // Named as standard input in messages.
    r = run({"--resume", "-", photo, "-a", "100", "-o", "res.json"}, path("h.json"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "primova: --alpha: the run in standard input used 128; give the same or leave it out\n");
    // A photo fed in as the document. The message must call it standard input, as there is no file
    // name to show.
    r = run({"render", "-", "-o", "r.png"}, photo);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "primova: standard input: document: not valid JSON\n");
}

// -o FILE.svg is shown at --output-size, as the raster outputs are drawn:
// its width and height are theirs, in a run and in render.
TEST_F(Cli, TheSvgIsShownAtTheOutputSize)
{
    struct Case {
        std::vector<std::string> args;
        std::uint32_t width, height;
    };
    // The first case also writes run.json, which the two render cases read. The heights follow
    // from the photo's ratio: 902 wide gives 600, 200 gives 133 and 1200 gives 798.
    const std::vector<Case> cases = {
        {{photo, "-n", "20", "-r", "64", "-o", "run.json"}, 451, 300},
        {{photo, "-n", "20", "-r", "64", "--output-size", "902"}, 902, 600},
        {{photo, "-n", "20", "-r", "64", "--output-size", "200"}, 200, 133},
        {{"render", "run.json", "--output-size", "1200"}, 1200, 798},
        {{"render", "run.json"}, 451, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The SVG goes to a file and to standard output in one run, so that both can be compared.
        const Result r = run(with(c.args, {"-q", "-o", "s.svg", "-o", "s.png", "-o", "-"}));
        ASSERT_EQ(r.status, 0) << r.err;
        // Ends with the name of the next attribute, so the numbers must be complete and the
        // viewBox must follow directly. Its values stay those of the working grid and are not
        // looked at here.
        const std::string size =
            "width=\"" + std::to_string(c.width) + "\" height=\"" + std::to_string(c.height) + "\" viewBox=";
        EXPECT_NE(readFile(path("s.svg")).find(size), std::string::npos) << readFile(path("s.svg")).substr(0, 300);
        EXPECT_TRUE(r.out == readFile(path("s.svg")));
        const RgbaImage png = decodeFile(path("s.png"));
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
    }
    const Result help = run({"--help"});
    EXPECT_NE(help.out.find("Longer side of every output, SVG included: its width and height"), std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find(".svg   the shapes as SVG, shown at --output-size"), std::string::npos) << help.out;
}
