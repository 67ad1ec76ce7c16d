// SPDX-License-Identifier: MIT
// SVG documents for web pages: the compact spelling, rounded coordinates,
// no size, a blur, an animation, preserveAspectRatio and the placeholder's
// options.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgexporter.h>
#include <primova/exporter/svgplaceholder.h>
#include <primova/shape/shapes.h>

using namespace primova;
using exporter::SvgAspectRatio;
using exporter::SvgDocumentOptions;

namespace {

// Two alphas, so the compact spelling keeps each shape's own opacity.
const std::vector<ShapeResult> results = {
    {0.5, {255, 0, 0, 128}, std::make_shared<Circle>(10, 12, 5)},
    {0.4, {0, 0, 255, 255}, std::make_shared<Line>(1, 2, 3, 4.5f)},
};

// One alpha for a filled, a stroked and a turned shape.
const std::vector<ShapeResult> shared = {
    {0.5, {17, 34, 51, 128}, std::make_shared<Circle>(10.26f, 12, 0.45f)},
    {0.4, {1, 2, 3, 128}, std::make_shared<QuadraticBezier>(1, 2, -0.25f, 4, 5, 6)},
    {0.3, {255, 255, 255, 128}, std::make_shared<RotatedEllipse>(5, 6, 7, 3, 200)},
};

// Standard documents open with this line, newline included; the compact cases expect none and
// start straight at the svg tag.
const std::string DECLARATION = "<?xml version=\"1.0\" standalone=\"no\"?>\n";
// The tag is left open, so that each case appends its own version, size and viewBox attributes
// before the closing bracket.
const std::string SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
// Expected in standard documents without a blur. SVG Tiny 1.2 has no filter effects, so the
// blurred cases expect version 1.1 and no baseProfile instead.
const std::string TINY = " version=\"1.2\" baseProfile=\"tiny\"";
// Matches the 30 by 20 grid passed to the exports. Sizeless cases drop width and height and spell
// the viewBox themselves.
const std::string GRID = " width=\"30\" height=\"20\" viewBox=\"0 0 30 20\"";
// The standard spelling of results: ids count from 0 in list order, and alpha 128 becomes 128 /
// 255 = 0.501961. The trailing newline after each element is part of the exact comparison.
const std::string ELEMENTS = "<circle cx=\"10\" cy=\"12\" r=\"5\" id=\"0\" fill=\"rgb(255,0,0)\" "
                             "fill-opacity=\"0.501961\" />\n"
                             "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4.5\" id=\"1\" stroke=\"rgb(0,0,255)\" "
                             "stroke-width=\"1\" fill=\"none\" stroke-opacity=\"1\" />\n";
// The same two shapes in the compact spelling: no ids, no line breaks, short hex colours and three
// opacity decimals. The stroke width of 1 is SVG's default and can go, as can the fill of a line,
// which has no interior. The alphas differ, so no group can carry them and even the opaque line
// writes its 1.
const std::string COMPACT_ELEMENTS = "<circle cx=\"10\" cy=\"12\" r=\"5\" fill=\"#f00\" fill-opacity=\".502\"/>"
                                     "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4.5\" stroke=\"#00f\" stroke-opacity=\"1\"/>";
// Ends before the tag closes so that the case supplies the standard ending. The region is given in
// user units and spans the 30 by 20 viewBox; the deviation is the 1.5 that the blurred cases set.
const std::string BLUR_FILTER = "<filter id=\"blur\" x=\"0\" y=\"0\" width=\"30\" height=\"20\" "
                                "filterUnits=\"userSpaceOnUse\"><feGaussianBlur stdDeviation=\"1.5\"";

// These tests are about the document around the shapes and its spelling:
// the geometry as held keeps the expected elements those of exportSVG. The
// drawn geometry has tests of its own.
SvgDocumentOptions with(const std::function<void(SvgDocumentOptions&)>& change)
{
    // The geometry is set before the change runs, so a case starts from defaults plus stored
    // geometry and could still override it. With the default drawn geometry the first circle's
    // centre would be written as 10.5, 12.5 and the expected strings would not match.
    SvgDocumentOptions options;
    options.geometry = exporter::SvgGeometry::AS_STORED;
    change(options);
    return options;
}

void clip(SvgDocumentOptions& o)
{
    // Limits are edges, not sizes: the expected clip rectangle is 25 - 5 = 20 wide and 18 - 4 = 14
    // high, at 5, 4.
    o.clipXMin = 5, o.clipYMin = 4, o.clipXMax = 25, o.clipYMax = 18;
}

} // namespace

// Whole documents are compared, so attribute order, spaces and newlines count as much as the
// values. Two shapes animated over 1000 ms appear at 0.5 s and 1 s.
TEST(SvgWeb, StandardSpellingWithBlurSizeAnimationAndAspect)
{
    // Opens a group that the expected string has to close. In the blurred case it sits within the
    // filter's group, hence the two closing tags there: the shapes are cut first and the cut edge
    // is blurred with them.
    const std::string clipStart = "<defs><clipPath id=\"bounds\"><rect x=\"5\" y=\"4\" width=\"20\" height=\"14\" "
                                  "/></clipPath></defs>\n<g clip-path=\"url(#bounds)\">\n";
    const struct {
        std::string name;
        SvgDocumentOptions options;
        std::string expected;
    } cases[] = {
        {"blurred, so SVG 1.1", with([](auto& o) { o.blur = 1.5f; }),
         DECLARATION + SVG + " version=\"1.1\"" + GRID + ">\n<defs>" + BLUR_FILTER +
             " /></filter></defs>\n<g filter=\"url(#blur)\">\n" + ELEMENTS + "</g>\n</svg>"},
        {"blurred and clipped: the clip inside the blur",
         with([](auto& o) { o.blur = 1.5f, clip(o); }),
         DECLARATION + SVG + " version=\"1.1\"" + GRID + ">\n<defs>" + BLUR_FILTER +
             " /></filter></defs>\n<g filter=\"url(#blur)\">\n" + clipStart + ELEMENTS + "</g>\n</g>\n</svg>"},
        {"no size", with([](auto& o) { o.sizeless = true; }),
         DECLARATION + SVG + TINY + " viewBox=\"0 0 30 20\">\n" + ELEMENTS + "</svg>"},
        {"no size: the viewBox takes the display's ratio, the background covers it",
         with([](auto& o) {
             // The width of 30 is kept and the height becomes 30 * 300 / 451 = 19.956. The
             // background has to take that same height, not the grid's 20, to match the viewBox.
             // The next case gives the same display size without sizeless and keeps 20.
             o.sizeless = true, o.displayWidth = 451, o.displayHeight = 300, o.drawBackground = true;
             o.background = {1, 2, 3, 255};
         }),
         DECLARATION + SVG + TINY + " viewBox=\"0 0 30 19.956\">\n" +
             "<rect x=\"0\" y=\"0\" width=\"30\" height=\"19.956\" fill=\"rgb(1,2,3)\" />\n" + ELEMENTS + "</svg>"},
        {"a display size with a size keeps the grid's viewBox",
         with([](auto& o) { o.displayWidth = 451, o.displayHeight = 300; }),
         DECLARATION + SVG + TINY + " width=\"451\" height=\"300\" viewBox=\"0 0 30 20\">\n" + ELEMENTS + "</svg>"},
        {"the caller's preserveAspectRatio replaces the stretch",
         with([](auto& o) { o.aspectRatio = SvgAspectRatio::STRETCH_BEFORE_VIEW_BOX, o.preserveAspectRatio = "xMinYMax slice"; }),
         DECLARATION + SVG + TINY + GRID + " preserveAspectRatio=\"xMinYMax slice\">\n" + ELEMENTS + "</svg>"},
        {"animated: each shape hidden until its time",
         with([](auto& o) { o.animationMilliseconds = 1000; }),
         DECLARATION + SVG + TINY + GRID + ">\n" +
             "<circle cx=\"10\" cy=\"12\" r=\"5\" id=\"0\" fill=\"rgb(255,0,0)\" fill-opacity=\"0.501961\" "
             "visibility=\"hidden\"><set attributeName=\"visibility\" to=\"visible\" begin=\"0.5s\" /></circle>\n"
             "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4.5\" id=\"1\" stroke=\"rgb(0,0,255)\" stroke-width=\"1\" "
             "fill=\"none\" stroke-opacity=\"1\" visibility=\"hidden\"><set attributeName=\"visibility\" "
             "to=\"visible\" begin=\"1s\" /></line>\n</svg>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exporter::exportSvgDocument(results, 30, 20, c.options), c.expected) << c.name;
}

TEST(SvgWeb, CompactSpelling)
{
    // Channels 17, 34, 51 are 0x11, 0x22, 0x33 and shorten to #123, while 1, 2, 3 need all six
    // digits. The curve's constructor takes the control point first, so the path starts at its
    // second pair. The turn of 200 degrees is written as 20, since half a turn maps an ellipse
    // onto itself. The path keeps its fill of none, because SVG would otherwise fill it black.
    const std::string sharedShapes = "<circle cx=\"10.26\" cy=\"12\" r=\".45\" fill=\"#123\"/>"
                                     "<path d=\"M-.25 4 Q 1 2 5 6\" stroke=\"#010203\" fill=\"none\"/>"
                                     "<ellipse transform=\"translate(5 6) rotate(20)\" rx=\"7\" ry=\"3\" fill=\"#fff\"/>";
    // All three alphas are 128, so the group carries .502 once and the shapes omit it. Both
    // attributes are needed because the list holds filled and stroked shapes.
    const std::string opacities = " fill-opacity=\".502\" stroke-opacity=\".502\"";
    // Where a filter or a clip already needs a group, the shared opacity goes on the outermost one
    // instead of adding another. Rounding to integers takes the radius .45 to 0 and -.25 to a
    // plain 0. Animation times keep their leading zero, as in 0.333s, although coordinates lose
    // theirs.
    const struct {
        std::string name;
        // A pointer lets the cases reuse the lists above without copying them; null stands for the
        // empty list.
        const std::vector<ShapeResult>* shapes;
        SvgDocumentOptions options;
        std::string expected;
    } cases[] = {
        {"each shape's own opacity", &results, with([](auto& o) { o.compact = true; }),
         SVG + GRID + ">" + COMPACT_ELEMENTS + "</svg>"},
        {"a shared opacity on the group", &shared, with([](auto& o) { o.compact = true; }),
         SVG + GRID + "><g" + opacities + ">" + sharedShapes + "</g></svg>"},
        {"an empty list", nullptr, with([](auto& o) { o.compact = true; }), SVG + GRID + "></svg>"},
        {"background, translucent", &results,
         with([](auto& o) { o.compact = true, o.drawBackground = true, o.background = {1, 2, 3, 8}; }),
         SVG + GRID + "><rect width=\"30\" height=\"20\" fill=\"#010203\" fill-opacity=\".031\"/>" +
             COMPACT_ELEMENTS + "</svg>"},
        {"blurred, sizeless, clipped, with a prefix", &shared,
         with([](auto& o) {
             // The prefix must appear on both ids and in both url references, or the groups would
             // point at a filter and a clip path that do not exist.
             o.compact = true, o.sizeless = true, o.blur = 0.5f, o.idPrefix = "c-", clip(o);
         }),
         SVG + " viewBox=\"0 0 30 20\"><filter id=\"c-blur\" x=\"0\" y=\"0\" width=\"30\" height=\"20\" "
               "filterUnits=\"userSpaceOnUse\"><feGaussianBlur stdDeviation=\".5\"/></filter>"
               "<clipPath id=\"c-bounds\"><rect x=\"5\" y=\"4\" width=\"20\" height=\"14\"/></clipPath>"
               "<g filter=\"url(#c-blur)\"" + opacities + "><g clip-path=\"url(#c-bounds)\">" + sharedShapes +
             "</g></g></svg>"},
        {"clipped alone: the clip on the opacity's group", &shared,
         with([](auto& o) { o.compact = true, clip(o); }),
         SVG + GRID + "><clipPath id=\"bounds\"><rect x=\"5\" y=\"4\" width=\"20\" height=\"14\"/></clipPath>"
                      "<g clip-path=\"url(#bounds)\"" + opacities + ">" + sharedShapes + "</g></svg>"},
        {"rounded to integers", &shared,
         with([](auto& o) { o.compact = true, o.coordinateDecimals = 0; }),
         SVG + GRID + "><g" + opacities + "><circle cx=\"10\" cy=\"12\" r=\"0\" fill=\"#123\"/>"
                      "<path d=\"M0 4 Q 1 2 5 6\" stroke=\"#010203\" fill=\"none\"/>"
                      "<ellipse transform=\"translate(5 6) rotate(20)\" rx=\"7\" ry=\"3\" fill=\"#fff\"/></g></svg>"},
        {"animated, three shapes over a second", &shared,
         with([](auto& o) { o.compact = true, o.animationMilliseconds = 1000; }),
         SVG + GRID + "><g" + opacities + ">" +
             "<circle cx=\"10.26\" cy=\"12\" r=\".45\" fill=\"#123\" visibility=\"hidden\"><set "
             "attributeName=\"visibility\" to=\"visible\" begin=\"0.333s\"/></circle>"
             "<path d=\"M-.25 4 Q 1 2 5 6\" stroke=\"#010203\" fill=\"none\" visibility=\"hidden\"><set "
             "attributeName=\"visibility\" to=\"visible\" begin=\"0.667s\"/></path>"
             "<ellipse transform=\"translate(5 6) rotate(20)\" rx=\"7\" ry=\"3\" fill=\"#fff\" visibility=\"hidden\">"
             "<set attributeName=\"visibility\" to=\"visible\" begin=\"1s\"/></ellipse></g></svg>"},
    };
    // A named empty list gives both branches of the conditional below the same type, so it can
    // yield a reference without a copy.
    const std::vector<ShapeResult> none;
    for (const auto& c : cases)
        EXPECT_EQ(exporter::exportSvgDocument(c.shapes ? *c.shapes : none, 30, 20, c.options), c.expected) << c.name;
}

TEST(SvgWeb, CompactNumbersAndTurns)
{
    // The compact turn is the angle modulo 180, left out when it is 0.
    const struct {
        // An angle of 210 becomes 210 - 180 = 30, and -30 becomes 150, so a negative remainder
        // must be brought back into range.
        float angle;
        // With -1 the number is not rounded to decimals. Rounding has to come before the final
        // reduction: 179.6 to whole degrees is 180, which is again 0 and drops the rotation, and
        // 0.04 to one decimal drops it too.
        std::int32_t decimals;
        std::string transform;
    } turns[] = {
        {30.0f, -1, "translate(5 6) rotate(30)"}, {210.0f, -1, "translate(5 6) rotate(30)"},
        {180.0f, -1, "translate(5 6)"},           {360.0f, -1, "translate(5 6)"},
        {-30.0f, -1, "translate(5 6) rotate(150)"}, {179.6f, 0, "translate(5 6)"},
        {0.26f, 1, "translate(5 6) rotate(.3)"},  {0.04f, 1, "translate(5 6)"},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.angle);
        const std::vector<ShapeResult> one = {{0.1, {1, 2, 3, 255}, std::make_shared<RotatedEllipse>(5, 6, 7, 3, t.angle)}};
        const std::string svg = exporter::exportSvgDocument(
            one, 30, 20, with([&](auto& o) { o.compact = true, o.coordinateDecimals = t.decimals; }));
        // Matching through ry also checks that an omitted rotation leaves no stray space or empty
        // rotate in the transform.
        EXPECT_NE(svg.find("<ellipse transform=\"" + t.transform + "\" rx=\"7\" ry=\"3\""), std::string::npos) << svg;
    }

    // Rounding: nearest, trailing zeros dropped, no "-0"; the leading zero
    // goes only in the compact spelling.
    const struct {
        // Values are floats, so 123456789 is held as the nearest representable 123456792, and that
        // is what the document shows.
        float value;
        std::int32_t decimals;
        const char* standard;
        // Differs from the standard text only for -0.5 and 0.125, the results with a leading zero
        // before the point; a lone 0 stays.
        const char* compact;
    } numbers[] = {
        {2.345678f, 2, "2.35", "2.35"}, {-0.4f, 0, "0", "0"},         {-0.5f, -1, "-0.5", "-.5"},
        {0.125f, 3, "0.125", ".125"},   {1.26f, 1, "1.3", "1.3"},     {3.0f, 6, "3", "3"},
        {1e-5f, -1, "1e-05", "1e-05"},  {1e-5f, 4, "0", "0"},         {123456789.0f, 0, "123456792", "123456792"},
        {-0.0001f, 2, "0", "0"},        {0.96f, 1, "1", "1"},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(std::to_string(n.value) + " in " + std::to_string(n.decimals));
        const std::vector<ShapeResult> one = {{0.1, {1, 2, 3, 255}, std::make_shared<Circle>(n.value, 1, 1)}};
        for (const bool compact : {false, true}) {
            const std::string svg = exporter::exportSvgDocument(
                one, 30, 20, with([&](auto& o) { o.compact = compact, o.coordinateDecimals = n.decimals; }));
            // The closing quote and the following attribute pin the end of the number, so 2.3457
            // could not pass for 2.35.
            EXPECT_NE(svg.find(std::string("<circle cx=\"") + (compact ? n.compact : n.standard) + "\" cy=\"1\""),
                      std::string::npos)
                << svg;
        }
    }
}

TEST(SvgWeb, AnimationTimesSpreadOverTheDuration)
{
    // Exports count copies of one circle and collects the begin times in document order. The
    // copies share a single shape object, which is enough because only the times matter.
    const auto times = [](std::size_t count, std::uint32_t milliseconds) {
        std::vector<ShapeResult> many(count, {0.1, {1, 2, 3, 255}, std::make_shared<Circle>(1, 1, 1)});
        const std::string svg = exporter::exportSvgDocument(
            many, 30, 20, with([&](auto& o) { o.compact = true, o.animationMilliseconds = milliseconds; }));
        std::vector<std::string> begins;
        const std::string key = "begin=\"";
        // Each search resumes after the key just found; without that step the loop would find the
        // same key forever.
        for (std::size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at)) {
            at += key.size();
            begins.push_back(svg.substr(at, svg.find('"', at) - at));
        }
        return begins;
    };
    // Shape i of n, counted from 1, begins at i * duration / n, so the last one lands exactly on
    // the duration and a single shape waits for all of it.
    EXPECT_EQ(times(1, 2500), (std::vector<std::string>{"2.5s"}));
    EXPECT_EQ(times(4, 2000), (std::vector<std::string>{"0.5s", "1s", "1.5s", "2s"}));
    // Times are rounded to whole milliseconds: 7 / 3 = 2.33 gives 2, 14 / 3 = 4.67 gives 5, and
    // the third is 7.
    EXPECT_EQ(times(3, 7), (std::vector<std::string>{"0.002s", "0.005s", "0.007s"}));
    EXPECT_EQ(times(2, 86400000), (std::vector<std::string>{"43200s", "86400s"}));
    // More shapes than milliseconds: several appear at once, none before 0.
    EXPECT_EQ(times(4, 1), (std::vector<std::string>{"0s", "0.001s", "0.001s", "0.001s"}));
    // A duration of 0 means no animation at all, so no begin attribute is written.
    EXPECT_TRUE(times(3, 0).empty());
}

TEST(SvgWeb, ViewBoxFitsTheDisplayRatio)
{
    // The display's longer side keeps its grid length and the other follows the ratio: 128 * 300 /
    // 451 = 85.144, whether that is the height or, in the portrait row, the width. The result may
    // be above the grid's side, as here, or below it: 64 * 400 / 600 = 42.667 instead of 43.
    const struct {
        std::uint32_t gridWidth, gridHeight, displayWidth, displayHeight;
        const char* viewBox;
    } cases[] = {
        {128, 85, 451, 300, "0 0 128 85.144"},
        {85, 128, 300, 451, "0 0 85.144 128"},
        {64, 43, 600, 400, "0 0 64 42.667"},
        {50, 50, 1000, 1000, "0 0 50 50"},
        {50, 50, 1000, 500, "0 0 50 25"},
        {40, 28, 0, 300, "0 0 40 28"}, // a display size needs both sides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewBox);
        // An empty shape list leaves only the root element, so the whole document can be compared.
        const std::string svg = exporter::exportSvgDocument({}, c.gridWidth, c.gridHeight, with([&](auto& o) {
                                                                o.compact = true, o.sizeless = true;
                                                                o.displayWidth = c.displayWidth;
                                                                o.displayHeight = c.displayHeight;
                                                            }));
        EXPECT_EQ(svg, SVG + " viewBox=\"" + c.viewBox + "\"></svg>");
    }
}

TEST(SvgWeb, RefusesBadWebOptions)
{
    // The match is exact: case, single spaces and no leading blank. In this table none stands
    // alone, without meet or slice. The last row ends in a quote, which would close the attribute
    // early if it were written out.
    const struct {
        const char* value;
        bool valid;
    } ratios[] = {{"none", true},           {"xMidYMid", true},         {"xMinYMax slice", true},
                  {"xMaxYMin meet", true},  {"", true},                 {"none slice", false},
                  {"xMidYMid  meet", false}, {"xmidymid", false},       {"xMidYMid cover", false},
                  {" none", false},         {"xMidYMid slice\"", false}};
    for (const auto& r : ratios) {
        SCOPED_TRACE(r.value);
        // The predicate is asked only about values with text. An empty option is still exported
        // below and must not throw.
        if (*r.value != '\0') {
            EXPECT_EQ(exporter::isSvgPreserveAspectRatio(r.value), r.valid);
        }
        const SvgDocumentOptions options = with([&](auto& o) { o.preserveAspectRatio = r.value; });
        if (r.valid) {
            EXPECT_NO_THROW(exporter::exportSvgDocument(results, 30, 20, options));
        } else {
            EXPECT_THROW(exporter::exportSvgDocument(results, 30, 20, options), std::invalid_argument);
        }
    }
    // These lie just outside the accepted range and far beyond it: -1 and 6 both export in
    // CompactNumbersAndTurns.
    for (const std::int32_t decimals : {-2, 7, 100})
        EXPECT_THROW(exporter::exportSvgDocument(results, 30, 20, with([&](auto& o) { o.coordinateDecimals = decimals; })),
                     std::invalid_argument);
    // NaN needs a row of its own because every ordered comparison with it is false, so a test for
    // negative values alone would let it through.
    for (const float blur : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_THROW(exporter::exportSvgDocument(results, 30, 20, with([&](auto& o) { o.blur = blur; })),
                     std::invalid_argument);
}

TEST(SvgWeb, PlaceholderOptions)
{
    // Both values depend on the longer side, so 85 x 128 matches 128 x 85 and 32 x 2 counts as 32.
    // The decimals are 0 from 32 up, 1 from 4 to 31 and 2 for the sides of 3 and 2. The blur is
    // the longer side over 32: 100 / 32 = 3.125.
    const struct {
        std::uint32_t width, height;
        std::int32_t decimals;
        float blur;
    } grids[] = {{128, 85, 0, 4.0f}, {85, 128, 0, 4.0f}, {32, 2, 0, 1.0f},    {31, 31, 1, 0.96875f},
                 {4, 2, 1, 0.125f},  {3, 3, 2, 0.09375f}, {2, 2, 2, 0.0625f}, {100, 50, 0, 3.125f}};
    for (const auto& g : grids) {
        SCOPED_TRACE(std::to_string(g.width) + " x " + std::to_string(g.height));
        EXPECT_EQ(exporter::placeholderDecimals(g.width, g.height), g.decimals);
        // Exact equality works on these floats because dividing a small integer by a power of two
        // loses nothing.
        EXPECT_EQ(exporter::placeholderBlur(g.width, g.height), g.blur);
        const SvgDocumentOptions o = exporter::placeholderSvgOptions(g.width, g.height, 451, 300);
        EXPECT_TRUE(o.compact);
        EXPECT_TRUE(o.sizeless);
        // At least one, for the drawn geometry's half pixels.
        EXPECT_EQ(o.coordinateDecimals, std::max(1, g.decimals));
        EXPECT_EQ(o.blur, g.blur);
        // The display size is passed through unchanged, whatever the grid; the exporter fits the
        // viewBox to it later.
        EXPECT_EQ(o.displayWidth, 451u);
        EXPECT_EQ(o.displayHeight, 300u);
        // Nothing else differs from the defaults.
        EXPECT_FALSE(o.drawBackground);
        EXPECT_TRUE(o.idPrefix.empty() && o.preserveAspectRatio.empty() && o.backgroundPng.empty());
        EXPECT_EQ(o.animationMilliseconds, 0u);
        EXPECT_EQ(o.aspectRatio, SvgAspectRatio::KEEP);
    }
    EXPECT_EQ(exporter::placeholderKinds, ROTATED_ELLIPSE);
}

TEST(SvgWeb, ContentIdPrefixFollowsTheShapes)
{
    const std::string a = exporter::contentSvgIdPrefix(results);
    // The letter p, eight hex digits and a hyphen make ten characters. The leading letter matters
    // because an XML id may not begin with a digit.
    EXPECT_EQ(a.size(), 10u);
    EXPECT_EQ(a.front(), 'p');
    EXPECT_EQ(a.back(), '-');
    EXPECT_TRUE(exporter::isSvgIdPrefix(a));
    // The same shapes must give the same prefix on each call, so it cannot depend on a counter or
    // on chance.
    EXPECT_EQ(a, exporter::contentSvgIdPrefix(results));
    EXPECT_NE(a, exporter::contentSvgIdPrefix(shared));
    // FNV-1a 64 of the empty list's JSON text, '{"shapes":\n[\n]}'.
    std::uint64_t hash = 0xcbf29ce484222325u;
    // FNV-1a xors the byte in before multiplying; the other order is a different hash. The
    // unsigned product wraps modulo 2 to the 64th, as the algorithm requires, and the cast keeps a
    // byte from being sign-extended.
    for (const char c : std::string("{\"shapes\":\n[\n]}"))
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    char expected[16];
    // Only the upper 32 bits are used. Padding with zeros keeps the prefix at ten characters when
    // the hash starts with small digits, and the buffer of 16 leaves room for the terminator.
    std::snprintf(expected, sizeof expected, "p%08x-", static_cast<unsigned>(hash >> 32));
    EXPECT_EQ(exporter::contentSvgIdPrefix({}), expected);
}
