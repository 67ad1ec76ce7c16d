// SPDX-License-Identifier: MIT
// SVG documents for display: size, background, clip.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgexporter.h>
#include <primova/shape/shapes.h>

using namespace primova;
using exporter::SvgAspectRatio;
using exporter::SvgDocumentOptions;

namespace {

const std::vector<ShapeResult> results = {
    {0.5, {255, 0, 0, 128}, std::make_shared<Circle>(10, 12, 5)},
    {0.4, {0, 0, 255, 255}, std::make_shared<Line>(1, 2, 3, 4.5f)},
};

const std::string DECLARATION = "<?xml version=\"1.0\" standalone=\"no\"?>\n";
const std::string SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
const std::string TINY = "version=\"1.2\" baseProfile=\"tiny\"";
const std::string ELEMENTS = "<circle cx=\"10\" cy=\"12\" r=\"5\" id=\"0\" fill=\"rgb(255,0,0)\" "
                             "fill-opacity=\"0.501961\" />\n"
                             "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4.5\" id=\"1\" stroke=\"rgb(0,0,255)\" "
                             "stroke-width=\"1\" fill=\"none\" stroke-opacity=\"1\" />\n";

SvgDocumentOptions with(const std::function<void(SvgDocumentOptions&)>& change)
{
    SvgDocumentOptions options;
    change(options);
    return options;
}

} // namespace

TEST(SvgDocument, DefaultOptionsGiveTheExportSvgDocument)
{
    EXPECT_EQ(exporter::exportSvgDocument(results, 30, 20, {}), exporter::exportSVG(results, 30, 20, {}));
    EXPECT_EQ(exporter::exportSvgDocument({}, 0, 0, {}), exporter::exportSVG({}, 0, 0, {}));
    const std::vector<ShapeResult> turned = {{0.1, {1, 2, 3, 4}, std::make_shared<RotatedEllipse>(5, 6, 7, 3, 30)}};
    const auto form = exporter::RotatedEllipseSvgForm::POINT_POLYGON;
    exporter::SVGExportOptions polygon;
    polygon.rotatedEllipseForm = form;
    EXPECT_EQ(exporter::exportSvgDocument(turned, 30, 20, with([&](auto& o) { o.rotatedEllipseForm = form; })),
              exporter::exportSVG(turned, 30, 20, polygon));
}

TEST(SvgDocument, SizeBackgroundAndClip)
{
    const std::string grid = " width=\"30\" height=\"20\" viewBox=\"0 0 30 20\">\n";
    const std::string rect = "<rect x=\"0\" y=\"0\" width=\"30\" height=\"20\" fill=\"rgb(1,2,3)\"";
    const std::string image = "<image x=\"0\" y=\"0\" width=\"30\" height=\"20\" preserveAspectRatio=\"none\" "
                              "xlink:href=\"data:image/png;base64,";
    const std::string xlink = "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";
    const std::string clipStart = "<defs><clipPath id=\"bounds\"><rect x=\"5\" y=\"4\" width=\"20\" height=\"14\" "
                                  "/></clipPath></defs>\n<g clip-path=\"url(#bounds)\">\n";
    const auto clip = [](std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax) {
        return [=](SvgDocumentOptions& o) {
            o.clipXMin = xMin, o.clipYMin = yMin, o.clipXMax = xMax, o.clipYMax = yMax;
        };
    };
    const struct {
        std::string name;
        SvgDocumentOptions options;
        std::string expected;
    } cases[] = {
        {"display size, stretched",
         with([](auto& o) { o.displayWidth = 90, o.displayHeight = 61, o.aspectRatio = SvgAspectRatio::STRETCH; }),
         DECLARATION + SVG + TINY +
             " width=\"90\" height=\"61\" viewBox=\"0 0 30 20\" preserveAspectRatio=\"none\">\n" + ELEMENTS + "</svg>"},
        {"display size, stretched, the attribute before the viewBox",
         with([](auto& o) {
             o.displayWidth = 90, o.displayHeight = 61, o.aspectRatio = SvgAspectRatio::STRETCH_BEFORE_VIEW_BOX;
         }),
         DECLARATION + SVG + TINY +
             " width=\"90\" height=\"61\" preserveAspectRatio=\"none\" viewBox=\"0 0 30 20\">\n" + ELEMENTS + "</svg>"},
        {"display width only, aspect kept", with([](auto& o) { o.displayWidth = 45; }),
         DECLARATION + SVG + TINY + " width=\"45\" height=\"20\" viewBox=\"0 0 30 20\">\n" + ELEMENTS + "</svg>"},
        {"stretched at the grid's size", with([](auto& o) { o.aspectRatio = SvgAspectRatio::STRETCH; }),
         DECLARATION + SVG + TINY + " width=\"30\" height=\"20\" viewBox=\"0 0 30 20\" preserveAspectRatio=\"none\">\n" +
             ELEMENTS + "</svg>"},
        {"opaque background", with([](auto& o) { o.drawBackground = true, o.background = {1, 2, 3, 255}; }),
         DECLARATION + SVG + TINY + grid + rect + " />\n" + ELEMENTS + "</svg>"},
        {"translucent background, in the shapes' single-precision opacity",
         with([](auto& o) { o.drawBackground = true, o.background = {1, 2, 3, 8}; }),
         DECLARATION + SVG + TINY + grid + rect + " fill-opacity=\"0.0313726\" />\n" + ELEMENTS + "</svg>"},
        {"colour not drawn unless asked", with([](auto& o) { o.background = {1, 2, 3, 8}; }),
         DECLARATION + SVG + TINY + grid + ELEMENTS + "</svg>"},
        {"PNG background", with([](auto& o) { o.backgroundPng = "\x89PNG\r\n\x1a\n"; }),
         DECLARATION + SVG + xlink + TINY + grid + image + "iVBORw0KGgo=\" />\n" + ELEMENTS + "</svg>"},
        {"PNG over the colour",
         with([](auto& o) { o.drawBackground = true, o.background = {1, 2, 3, 255}, o.backgroundPng = "Man"; }),
         DECLARATION + SVG + xlink + TINY + grid + rect + " />\n" + image + "TWFu\" />\n" + ELEMENTS + "</svg>"},
        {"base64 of two bytes", with([](auto& o) { o.backgroundPng = "Ma"; }),
         DECLARATION + SVG + xlink + TINY + grid + image + "TWE=\" />\n" + ELEMENTS + "</svg>"},
        {"base64 of one byte", with([](auto& o) { o.backgroundPng = std::string(1, '\xff'); }),
         DECLARATION + SVG + xlink + TINY + grid + image + "/w==\" />\n" + ELEMENTS + "</svg>"},
        {"clipped, so SVG 1.1", with(clip(5, 4, 25, 18)),
         DECLARATION + SVG + "version=\"1.1\"" + grid + clipStart + ELEMENTS + "</g>\n</svg>"},
        {"clipped, over the background",
         with([&](auto& o) { clip(5, 4, 25, 18)(o), o.drawBackground = true, o.background = {1, 2, 3, 255}; }),
         DECLARATION + SVG + "version=\"1.1\"" + grid + rect + " />\n" + clipStart + ELEMENTS + "</g>\n</svg>"},
        {"clipped on one side only", with(clip(0, 0, 29, 20)),
         DECLARATION + SVG + "version=\"1.1\"" + grid +
             "<defs><clipPath id=\"bounds\"><rect x=\"0\" y=\"0\" width=\"29\" height=\"20\" /></clipPath></defs>\n"
             "<g clip-path=\"url(#bounds)\">\n" +
             ELEMENTS + "</g>\n</svg>"},
        {"a clip of the whole grid is none", with(clip(0, 0, 30, 20)),
         DECLARATION + SVG + TINY + grid + ELEMENTS + "</svg>"},
        {"a clip beyond the grid is none", with(clip(-5, -1, 31, 1000)),
         DECLARATION + SVG + TINY + grid + ELEMENTS + "</svg>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exporter::exportSvgDocument(results, 30, 20, c.options), c.expected) << c.name;
}

// Documents have also been made by editing the plain one: a background rect
// inserted after the root, and the root's size replaced by a display size
// followed by preserveAspectRatio. The options give the same bytes.
TEST(SvgDocument, PlainDocumentWithABackgroundLineOrADisplaySize)
{
    const std::string plain = exporter::exportSVG(results, 30, 20, {});
    const std::size_t afterRoot = plain.find('\n', plain.find("<svg")) + 1;
    const struct {
        rgba background;
        std::string rect;
    } backgrounds[] = {
        {{1, 2, 3, 255}, "<rect x=\"0\" y=\"0\" width=\"30\" height=\"20\" fill=\"rgb(1,2,3)\" />\n"},
        {{1, 2, 3, 128},
         "<rect x=\"0\" y=\"0\" width=\"30\" height=\"20\" fill=\"rgb(1,2,3)\" fill-opacity=\"0.501961\" />\n"},
    };
    for (const auto& b : backgrounds) {
        const std::string withRect = plain.substr(0, afterRoot) + b.rect + plain.substr(afterRoot);
        const SvgDocumentOptions options = with([&](auto& o) { o.drawBackground = true, o.background = b.background; });
        EXPECT_EQ(exporter::exportSvgDocument(results, 30, 20, options), withRect);

        std::string shown = withRect;
        const std::string size = "width=\"30\" height=\"20\" viewBox";
        shown.replace(shown.find(size), size.size(), "width=\"90\" height=\"60\" preserveAspectRatio=\"none\" viewBox");
        SvgDocumentOptions displayed = options;
        displayed.displayWidth = 90, displayed.displayHeight = 60;
        displayed.aspectRatio = SvgAspectRatio::STRETCH_BEFORE_VIEW_BOX;
        EXPECT_EQ(exporter::exportSvgDocument(results, 30, 20, displayed), shown);
    }
}

TEST(SvgDocument, RejectsAnInvertedClip)
{
    EXPECT_THROW(exporter::exportSvgDocument(results, 30, 20, with([](auto& o) { o.clipXMin = 10, o.clipXMax = 9; })),
                 std::invalid_argument);
    EXPECT_THROW(exporter::exportSvgDocument(results, 30, 20, with([](auto& o) { o.clipYMin = 3, o.clipYMax = 2; })),
                 std::invalid_argument);
    // An empty clip hides every shape, and is written as such.
    const SvgDocumentOptions empty = with([](auto& o) { o.clipXMin = 4, o.clipXMax = 4, o.clipYMax = 20; });
    EXPECT_NE(exporter::exportSvgDocument(results, 30, 20, empty).find(
                  "<rect x=\"4\" y=\"0\" width=\"0\" height=\"20\" />"),
              std::string::npos);
}
