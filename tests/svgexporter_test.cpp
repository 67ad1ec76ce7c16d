// SPDX-License-Identifier: MIT
// SVG documents and single styled elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <primova/exporter/svgexporter.h>
#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapes.h>

using namespace primova;

namespace {

// Ends with the newline after the root tag, so a document is this text, the element lines and
// "</svg>" joined with nothing between them.
const std::string HEADER_100_50 = "<?xml version=\"1.0\" standalone=\"no\"?>\n"
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" "
                                  "width=\"100\" height=\"50\" viewBox=\"0 0 100 50\">\n";

// Takes the id first because nearly all calls set it; the form defaults to the group and matters
// for rotated ellipses alone.
exporter::SVGExportOptions options(std::uint64_t id,
                                   exporter::RotatedEllipseSvgForm form = exporter::RotatedEllipseSvgForm::GROUP_TRANSFORM)
{
    exporter::SVGExportOptions result;
    result.rotatedEllipseForm = form;
    result.shapeId = id;
    return result;
}

// "x,y x,y ..." as printf writes the widened floats, to check the polygon forms
// against the rasterizer's own outline.
std::string pointText(const std::vector<std::pair<float, float>>& points)
{
    std::string text;
    // Two numbers in %g form take about a dozen characters each, so a pair with its comma and
    // separator fits well within 64.
    char buffer[64];
    for (const auto& point : points) {
        // The separator goes in front of every pair but the first, so there is no trailing space.
        // %g keeps six significant digits, which turns 1234567 into 1.23457e+06.
        std::snprintf(buffer, sizeof buffer, "%s%g,%g", text.empty() ? "" : " ", static_cast<double>(point.first),
                      static_cast<double>(point.second));
        text += buffer;
    }
    return text;
}

// A shape whose type value has no element in the exporter, used to reach the failure path that the
// library's own shapes never take.
class ForeignShape : public Shape {
public:
    std::shared_ptr<Shape> clone() const override { return std::make_shared<ForeignShape>(*this); }
    ShapeTypes getType() const override { return static_cast<ShapeTypes>(512); }
};

} // namespace

TEST(SvgExporter, DocumentedElements)
{
    // In the group form a unit ellipse is scaled, then turned, then moved, since SVG applies the
    // rightmost transform first. For the last element below, (1, 0) becomes (10, 0), then about
    // (8.66, 5), and ends near (58.66, 65).
    EXPECT_EQ(exporter::getSingleShapeSVGData({255, 0, 0, 128}, Circle(10, 20, 5), options(0)),
              "<circle cx=\"10\" cy=\"20\" r=\"5\" id=\"0\" fill=\"rgb(255,0,0)\" fill-opacity=\"0.501961\" />\n");
    EXPECT_EQ(exporter::getSingleShapeSVGData({0, 0, 255, 255}, Line(1, 2, 3, 4.5f), options(3)),
              "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4.5\" id=\"3\" stroke=\"rgb(0,0,255)\" stroke-width=\"1\" "
              "fill=\"none\" stroke-opacity=\"1\" />\n");
    EXPECT_EQ(exporter::getSingleShapeSVGData({0, 128, 0, 255}, RotatedEllipse(50, 60, 10, 4, 30), options(7)),
              "<g transform=\"translate(50 60) rotate(30) scale(10 4)\"><ellipse cx=\"0\" cy=\"0\" rx=\"1\" ry=\"1\" "
              "id=\"7\" fill=\"rgb(0,128,0)\" fill-opacity=\"1\" /></g>\n");
}

TEST(SvgExporter, ElementOfEachKind)
{
    const rgba color{1, 2, 3, 255};
    // The id and paint attributes come after the geometry, so each case supplies the element name
    // and coordinates, then the closing. The closing is left out here because the rotated
    // rectangle's polygon ends in "/>" without a space.
    const std::string fill = "id=\"9\" fill=\"rgb(1,2,3)\" fill-opacity=\"1\"";
    const std::string stroke = "id=\"9\" stroke=\"rgb(1,2,3)\" stroke-width=\"1\" fill=\"none\" stroke-opacity=\"1\"";
    // The first rectangle is given as 30, 45.5 to 10, 20. It is written from the lower corner 10,
    // 20 with width 30 - 10 = 20 and height 45.5 - 20 = 25.5. Equal corners give a size of 0, and
    // a polyline without points keeps an empty attribute; neither is dropped.
    const std::pair<std::shared_ptr<Shape>, std::string> cases[] = {
        // Corners in reverse order: lower corner and a positive size.
        {std::make_shared<Rectangle>(30, 45.5f, 10, 20), "<rect x=\"10\" y=\"20\" width=\"20\" height=\"25.5\" " + fill + " />"},
        {std::make_shared<Rectangle>(7, 8, 7, 8), "<rect x=\"7\" y=\"8\" width=\"0\" height=\"0\" " + fill + " />"},
        // Unrotated corners are exact; this polygon closes without a space.
        {std::make_shared<RotatedRectangle>(30, 40, 10, 20, 0),
         "<polygon points=\"10,20 30,20 30,40 10,40\" " + fill + "/>"},
        {std::make_shared<Triangle>(1, 2, 3.5f, 4, 5, 6), "<polygon points=\"1,2 3.5,4 5,6\" " + fill + " />"},
        {std::make_shared<Ellipse>(1, 2, 3, 4.25f), "<ellipse cx=\"1\" cy=\"2\" rx=\"3\" ry=\"4.25\" " + fill + " />"},
        {std::make_shared<Circle>(1234567, -0.5f, 0.001f), "<circle cx=\"1.23457e+06\" cy=\"-0.5\" r=\"0.001\" " + fill + " />"},
        {std::make_shared<Line>(1, 2, 3, 4), "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" " + stroke + " />"},
        // Start point right after M, then control and end.
        {std::make_shared<QuadraticBezier>(1, 2, 3, 4, 5, 6), "<path d=\"M3 4 Q 1 2 5 6\" " + stroke + " />"},
        {std::make_shared<Polyline>(std::vector<std::pair<float, float>>{{1, 2}, {3.5f, 4}, {5, 6}}),
         "<polyline points=\"1,2 3.5,4 5,6\" " + stroke + " />"},
        {std::make_shared<Polyline>(), "<polyline points=\"\" " + stroke + " />"},
    };
    // The newline belongs to every element, so it is added here once instead of in each case.
    for (const auto& c : cases)
        EXPECT_EQ(exporter::getSingleShapeSVGData(color, *c.first, options(9)), c.second + "\n");
}

TEST(SvgExporter, PolygonsFollowTheRasterizerOutline)
{
    const RotatedRectangle rectangle(10, 40, 30.5f, 20, 33);
    // At 33 degrees the corners are not round numbers, so the expected text is built from the
    // rasterizer's corner points. Drawing and export then have to agree on both the values and the
    // order of the corners.
    EXPECT_EQ(exporter::getSingleShapeSVGData({0, 0, 0, 255}, rectangle, options(0)),
              "<polygon points=\"" + pointText(getCornerPoints(rectangle)) +
                  "\" id=\"0\" fill=\"rgb(0,0,0)\" fill-opacity=\"1\"/>\n");

    const RotatedEllipse ellipse(50.5f, 60, 10, 4.5f, 30);
    const std::string polygon = exporter::getSingleShapeSVGData(
        {0, 0, 0, 255}, ellipse, options(0, exporter::RotatedEllipseSvgForm::POINT_POLYGON));
    // The polygon form samples the outline at 20 points; asking the rasterizer for another count
    // would give a different list.
    const std::vector<std::pair<float, float>> points = getPointsOnRotatedEllipse(ellipse, 20);
    ASSERT_EQ(points.size(), 20u);
    EXPECT_EQ(polygon, "<polygon points=\"" + pointText(points) + "\" id=\"0\" fill=\"rgb(0,0,0)\" fill-opacity=\"1\"/>\n");
    // The first quote opens the points attribute, so the text up to the next quote is the bare
    // list. Twenty points need 19 separating spaces, and a trailing one would make it 20.
    const std::size_t begin = polygon.find('"') + 1;
    const std::string pointList = polygon.substr(begin, polygon.find('"', begin) - begin);
    EXPECT_EQ(std::count(pointList.begin(), pointList.end(), ' '), 19);
}

TEST(SvgExporter, UnknownRotatedEllipseFormGivesAnEmptyLine)
{
    const auto ellipse = std::make_shared<RotatedEllipse>(1, 2, 3, 4, 5);
    // The value 2 is neither of the two forms used in these tests. The cast lets it reach the
    // exporter, which writes no element for it but still ends the line.
    exporter::SVGExportOptions odd = options(0, static_cast<exporter::RotatedEllipseSvgForm>(2));
    EXPECT_EQ(exporter::getSingleShapeSVGData({1, 2, 3, 4}, *ellipse, odd), "\n");
    EXPECT_EQ(exporter::exportSVG({ShapeResult{0.5, {1, 2, 3, 4}, ellipse}}, 100, 50, odd), HEADER_100_50 + "\n</svg>");
    // Other kinds are unaffected by the form.
    EXPECT_EQ(exporter::getSingleShapeSVGData({1, 2, 3, 4}, Circle(1, 2, 3), odd),
              exporter::getSingleShapeSVGData({1, 2, 3, 4}, Circle(1, 2, 3), options(0)));
}

TEST(SvgExporter, OpacityIsAlphaOver255InSinglePrecision)
{
    // The alpha 8 tells the precisions apart: 8 / 255 in double is 0.031372549, printed as
    // 0.0313725, while the nearest float is about 0.0313725509 and prints as 0.0313726.
    const std::pair<std::uint8_t, const char*> cases[] = {{255, "1"}, {128, "0.501961"}, {8, "0.0313726"}, {0, "0"}};
    for (const auto& c : cases) {
        const std::string circle = exporter::getSingleShapeSVGData({10, 20, 30, c.first}, Circle(1, 2, 3), options(0));
        EXPECT_EQ(circle, "<circle cx=\"1\" cy=\"2\" r=\"3\" id=\"0\" fill=\"rgb(10,20,30)\" fill-opacity=\"" +
                              std::string(c.second) + "\" />\n");
        // The same alpha has to appear as stroke-opacity on a line, where the circle has
        // fill-opacity.
        const std::string line = exporter::getSingleShapeSVGData({10, 20, 30, c.first}, Line(1, 2, 3, 4), options(0));
        EXPECT_NE(line.find("stroke=\"rgb(10,20,30)\""), std::string::npos);
        EXPECT_NE(line.find("stroke-opacity=\"" + std::string(c.second) + "\""), std::string::npos);
    }
}

TEST(SvgExporter, Documents)
{
    // No newline follows the closing tag, and the id 5 leaves no trace when there is no shape to
    // carry it.
    EXPECT_EQ(exporter::exportSVG({}, 100, 50, options(5)), HEADER_100_50 + "</svg>");
    EXPECT_EQ(exporter::exportSVG({}, 0, 0, options(5)),
              "<?xml version=\"1.0\" standalone=\"no\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" "
              "baseProfile=\"tiny\" width=\"0\" height=\"0\" viewBox=\"0 0 0 0\">\n</svg>");

    // Ids follow the list order whatever shapeId the caller passed.
    const std::vector<ShapeResult> results = {
        {0.5, {255, 0, 0, 128}, std::make_shared<Circle>(10, 20, 5)},
        {0.4, {0, 0, 255, 255}, std::make_shared<Line>(1, 2, 3, 4.5f)},
        {0.3, {0, 128, 0, 255}, std::make_shared<RotatedEllipse>(50, 60, 10, 4, 30)},
    };
    // The 42 passed here must not show up. The elements are compared with single exports under ids
    // 0, 1 and 2, which also ties the document's lines to the single-element function.
    EXPECT_EQ(exporter::exportSVG(results, 100, 50, options(42)),
              HEADER_100_50 + exporter::getSingleShapeSVGData(results[0].color, *results[0].shape, options(0)) +
                  exporter::getSingleShapeSVGData(results[1].color, *results[1].shape, options(1)) +
                  exporter::getSingleShapeSVGData(results[2].color, *results[2].shape, options(2)) + "</svg>");

    // The single-shape document keeps the caller's id, even the largest.
    const std::uint64_t largest = 18446744073709551615ull;
    // This id is 2^64 - 1, which a signed 64-bit number or a double could not carry unchanged.
    EXPECT_EQ(exporter::exportSingleShapeSVG({255, 0, 0, 128}, Circle(10, 20, 5), 100, 50, options(largest)),
              HEADER_100_50 +
                  "<circle cx=\"10\" cy=\"20\" r=\"5\" id=\"18446744073709551615\" fill=\"rgb(255,0,0)\" "
                  "fill-opacity=\"0.501961\" />\n</svg>");
}

// GoogleTest runs suites whose name ends in DeathTest before the others, so the child process is
// started before other tests have had a chance to start threads.
TEST(SvgExporterDeathTest, ForeignShapeIsFatal)
{
    // The call runs in a child process, and the pattern is matched against what that process
    // writes to standard error. Dying without this message fails the test as well.
    EXPECT_DEATH(exporter::getSingleShapeSVGData({0, 0, 0, 0}, ForeignShape(), options(0)), "0 && \"Bad shape type\"");
}
