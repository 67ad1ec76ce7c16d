// SPDX-License-Identifier: MIT
// The run's SVG document as every front end writes it: the start colour, the
// derived id prefix, the display size and its longer side, the clip of a run
// within bounds, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgplaceholder.h>
#include <primova/session/session.h>
#include <primova/session/svg.h>
#include <primova/shape/shapes.h>

using namespace primova;
using session::SvgOptions;

namespace {

// Two shapes are enough to see the ids counted from 0. The tests share this list, and the session
// test resumes from the same shape pointers.
const std::vector<ShapeResult> results = {
    {0.5, {255, 0, 0, 128}, std::make_shared<Circle>(10, 12, 5)},
    {0.4, {0, 0, 255, 128}, std::make_shared<Line>(1, 2, 3, 4.5f)},
};
// The maxima are exclusive, so 40 - 0 and 30 - 0 cover the whole 40 x 30 grid. A clip this size
// leaves no clip-path in the document.
const session::ClipRect whole{0, 0, 40, 30};

// The defaults give an opaque start colour and no clipping, so a test passes only what it is
// about. A start of nullopt stands for a run that began from a picture.
std::string document(const SvgOptions& options, std::optional<rgba> start = rgba{10, 20, 30, 255},
                     session::ClipRect clip = whole)
{
    return session::svgDocument(results, 40, 30, start, clip, options);
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(SessionSvg, DefaultsAreTheToolsDocument)
{
    const std::string svg = document({});
    const std::string prefix = exporter::contentSvgIdPrefix(results);
    EXPECT_TRUE(has(svg, "width=\"40\" height=\"30\" viewBox=\"0 0 40 30\" preserveAspectRatio=\"none\">"));
    EXPECT_TRUE(has(svg, "<rect x=\"0\" y=\"0\" width=\"40\" height=\"30\" fill=\"rgb(10,20,30)\" />"));
    EXPECT_TRUE(has(svg, " id=\"" + prefix + "0\"") && has(svg, " id=\"" + prefix + "1\""));
    EXPECT_FALSE(has(svg, "clip-path"));
    // The closing tag is six characters long, so this also fails if anything follows it, even a
    // newline.
    EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
}

TEST(SessionSvg, BackgroundOfEachKind)
{
    // A transparent start and a picture start draw no colour.
    EXPECT_FALSE(has(document({}, rgba{10, 20, 30, 0}), "<rect"));
    EXPECT_FALSE(has(document({}, std::nullopt), "<rect"));
    SvgOptions none;
    none.background = SvgOptions::Background::None;
    // The picture is set as well, to show that None wins over it.
    none.backgroundPng = "png bytes";
    EXPECT_FALSE(has(document(none), "<rect") || has(document(none), "<image"));
    SvgOptions color;
    color.background = SvgOptions::Background::Color;
    color.color = {1, 2, 3, 0};
    // With no start colour the rectangle can only come from the option. Unlike a transparent
    // start, a chosen colour of alpha 0 is still written, with its opacity.
    EXPECT_TRUE(has(document(color, std::nullopt), "fill=\"rgb(1,2,3)\" fill-opacity=\"0\""));
    // The start picture replaces the start colour, except in a placeholder.
    SvgOptions picture;
    picture.backgroundPng = "png bytes";
    EXPECT_TRUE(has(document(picture), "<image") && !has(document(picture), "<rect"));
    picture.placeholder = true;
    EXPECT_TRUE(!has(document(picture), "<image") && has(document(picture), "<rect"));
}

TEST(SessionSvg, DisplaySizeAndLongerSide)
{
    SvgOptions shown;
    shown.displayWidth = 451;
    shown.displayHeight = 300;
    shown.longerSide = 2000;
    // 300 * 2000 / 451 = 1330.4: the input's ratio, not the grid's (1500).
    EXPECT_TRUE(has(document(shown), "width=\"2000\" height=\"1330\""));
    SvgOptions fitted = shown;
    fitted.displayWidth = 2000;
    fitted.displayHeight = 1330;
    fitted.longerSide = 0;
    // Giving 2000 x 1330 outright with no longer side must match byte for byte, so the longer side
    // does nothing beyond scaling the display size.
    EXPECT_EQ(document(shown), document(fitted));
    // A placeholder keeps the display's own ratio and has no size.
    shown.placeholder = true;
    // Copied after the placeholder flag is set, so the two differ only in the longer side.
    SvgOptions placeholder = shown;
    placeholder.longerSide = 0;
    EXPECT_EQ(document(shown), document(placeholder));
    EXPECT_FALSE(has(document(shown), "height=\"1330\""));
}

TEST(SessionSvg, ASessionsRunIsClippedToItsBounds)
{
    std::vector<std::uint8_t> pixels(40 * 30 * 4, 200);
    session::RunOptions options;
    // Bounds are percentages: 25 of a width of 40 puts the left edge at pixel 10.
    options.bounds = {25, 0, 75, 50};
    session::Session run(session::targetOf(40, 30, pixels), {}, options);
    // Resuming puts the fixed shapes in place without a search, so the document doesn't depend on
    // what steps would find.
    run.resume(results, 0, 0.5);
    SvgOptions plain;
    plain.idPrefix = "";
    const std::string svg = session::svgDocument(run, plain);
    const session::ClipRect c = run.clip();
    EXPECT_EQ(c.xMin, 10);
    EXPECT_EQ(c.yMin, 0);
    EXPECT_TRUE(has(svg, "<clipPath id=\"bounds\"><rect x=\"10\" y=\"0\" width=\"" +
                             std::to_string(c.xMax - c.xMin) + "\" height=\"" + std::to_string(c.yMax - c.yMin) +
                             "\""));
    EXPECT_EQ(svg, session::svgDocument(run.results(), 40, 30, run.startColor(), run.clip(), plain));
}

TEST(SessionSvg, RefusesWhatTheWriterCannotSpell)
{
    // Each change starts from fresh options, so one bad member alone must cause the throw.
    const auto refused = [](auto change) {
        SvgOptions options;
        change(options);
        EXPECT_THROW(document(options), std::invalid_argument);
    };
    // A width without a height is refused.
    refused([](SvgOptions& o) { o.displayWidth = 10; });
    // An XML id can't start with a digit.
    refused([](SvgOptions& o) { o.idPrefix = "1a"; });
    // This is a CSS object-fit keyword, not an SVG preserveAspectRatio value.
    refused([](SvgOptions& o) { o.preserveAspectRatio = "cover"; });
    // SVG numbers have no form for infinity.
    refused([](SvgOptions& o) { o.blur = std::numeric_limits<double>::infinity(); });
}
