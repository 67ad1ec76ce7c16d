// SPDX-License-Identifier: MIT
// SVG documents that draw each shape where the rasterizer fills it: the
// elements of each kind, the pixels they cover, and the scale they follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <primova/primova.h>
#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgplaceholder.h>

#include "exporter/svggeometry_p.h"

using namespace primova;
using exporter::SvgDocumentOptions;
namespace drawn = primova::exporter::detail;

namespace {

const rgba BLUE{0, 0, 255, 255};

// The one element line of a document of one shape.
std::string element(const std::shared_ptr<Shape>& shape, const SvgDocumentOptions& options = {})
{
    const std::string svg = exporter::exportSvgDocument({{0.0, BLUE, shape}}, 100, 100, options);
    const std::size_t start = svg.find('\n', svg.find("<svg")) + 1;
    return svg.substr(start, svg.find('\n', start) - start);
}

const std::string FILL = " id=\"0\" fill=\"rgb(0,0,255)\" fill-opacity=\"1\"";
// Ellipses and circles are filled by the pixel-centre test that crispEdges makes.
const std::string CRISP = " shape-rendering=\"crispEdges\"";
const std::string PEN = " stroke-linecap=\"square\" stroke-linejoin=\"round\" shape-rendering=\"crispEdges\" "
                        "fill=\"none\" stroke-opacity=\"1\"";

std::vector<Scanline> runsOf(const Shape& shape)
{
    return rasterize(shape, -1000, -1000, 1000, 1000);
}

// Is p inside or on the convex polygon (either turning direction)?
bool inside(const drawn::DrawnPoints& polygon, std::pair<double, double> p)
{
    bool negative = false, positive = false;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        const double cross = (b.first - a.first) * (p.second - a.second) - (b.second - a.second) * (p.first - a.first);
        negative = negative || cross < -1e-9;
        positive = positive || cross > 1e-9;
    }
    return !(negative && positive);
}

double area(const drawn::DrawnPoints& polygon)
{
    double twice = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        twice += a.first * b.second - b.first * a.second;
    }
    return std::fabs(twice) / 2.0;
}

double perimeter(const drawn::DrawnPoints& polygon)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        sum += std::hypot(b.first - a.first, b.second - a.second);
    }
    return sum;
}

} // namespace

TEST(SvgDrawn, ElementOfEachKindOnItsOwnGrid)
{
    using Points = std::vector<std::pair<float, float>>;
    const struct {
        std::shared_ptr<Shape> shape;
        std::string expected;
    } cases[] = {
        // Columns 2..5, rows 1..3, far edges included.
        {std::make_shared<Rectangle>(5.9f, 3.2f, 2.1f, 1.8f), "<rect x=\"2\" y=\"1\" width=\"4\" height=\"3\"" + FILL + " />"},
        // The centres (0.5, 0.5), (4.5, 0.5), (0.5, 4.5), grown by half a
        // pixel up, down, left and right; the long edge is x + y = 5.5.
        {std::make_shared<Triangle>(0.9f, 0.9f, 4.9f, 0.2f, 0.5f, 4.99f),
         "<polygon points=\"0,0.5 0.5,0 4.5,0 5,0.5 0.5,5 0,4.5\"" + FILL + " />"},
        {std::make_shared<RotatedRectangle>(30, 40, 10, 20, 0),
         "<polygon points=\"10,20.5 10.5,20 30.5,20 31,20.5 31,40.5 30.5,41 10.5,41 10,40.5\"" + FILL + "/>"},
        // On the centre pixel's centre; a circle's radius truncated.
        {std::make_shared<Circle>(10.7f, 20.2f, 2.9f), "<circle cx=\"10.5\" cy=\"20.5\" r=\"2\"" + CRISP + FILL + " />"},
        {std::make_shared<Circle>(10, 20, -1), "<circle cx=\"10.5\" cy=\"20.5\" r=\"0\"" + CRISP + FILL + " />"},
        {std::make_shared<Ellipse>(10, 20, 4, 2), "<ellipse cx=\"10.5\" cy=\"20.5\" rx=\"4\" ry=\"2\"" + CRISP + FILL + " />"},
        {std::make_shared<Ellipse>(10, 20, 4, 0), "<ellipse cx=\"10.5\" cy=\"20.5\" rx=\"0\" ry=\"0\"" + CRISP + FILL + " />"},
        // The 20-gon's area (0.99178 of the ellipse's) and its filled rows'
        // mean half pixel outward (sqrt(2) / pi).
        {std::make_shared<RotatedEllipse>(50, 60, 10, -4, 30),
         "<g transform=\"translate(50 60) rotate(30) scale(10.368 4.41729)\"><ellipse cx=\"0\" cy=\"0\" rx=\"1\" ry=\"1\"" + FILL +
             " /></g>"},
        // Three columns, one pixel each: 3 / sqrt(10) across.
        {std::make_shared<Line>(0, 0, 3, 1),
         "<line x1=\"0.5\" y1=\"0.5\" x2=\"3.5\" y2=\"1.5\" id=\"0\" stroke=\"rgb(0,0,255)\" stroke-width=\"0.948683\"" + PEN +
             " />"},
        {std::make_shared<Line>(3.7f, 2.2f, 3.7f, 2.2f),
         "<line x1=\"3.5\" y1=\"2.5\" x2=\"3.5\" y2=\"2.5\" id=\"0\" stroke=\"rgb(0,0,255)\" stroke-width=\"1\"" + PEN + " />"},
        {std::make_shared<Polyline>(Points{{0, 0}, {2, 0}, {2, 2}}),
         "<polyline points=\"0.5,0.5 2.5,0.5 2.5,2.5\" id=\"0\" stroke=\"rgb(0,0,255)\" stroke-width=\"1\"" + PEN + " />"},
        {std::make_shared<Polyline>(),
         "<polyline points=\"\" id=\"0\" stroke=\"rgb(0,0,255)\" stroke-width=\"1\"" + PEN + " />"},
        // The curve's samples, truncated, repeats dropped.
        {std::make_shared<QuadraticBezier>(3.5f, 4.5f, 3.5f, 4.5f, 3.5f, 4.5f),
         "<polyline points=\"3.5,4.5\" id=\"0\" stroke=\"rgb(0,0,255)\" stroke-width=\"1\"" + PEN + " />"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(element(c.shape), c.expected);

    // The polygon form of a rotated ellipse: its 20 points' pixels, grown.
    SvgDocumentOptions polygon;
    polygon.rotatedEllipseForm = exporter::RotatedEllipseSvgForm::POINT_POLYGON;
    const std::string turned = element(std::make_shared<RotatedEllipse>(50, 60, 10, 4, 30), polygon);
    EXPECT_EQ(turned.rfind("<polygon points=\"", 0), 0u) << turned;
    EXPECT_EQ(turned.substr(turned.size() - 2), "/>");
}

TEST(SvgDrawn, DocumentsDrawByDefaultAndExportSvgKeepsTheFields)
{
    const std::vector<ShapeResult> results = {{0.0, BLUE, std::make_shared<Circle>(10, 12, 5)}};
    const std::string drawnSvg = exporter::exportSvgDocument(results, 30, 20, {});
    EXPECT_NE(drawnSvg.find("<circle cx=\"10.5\" cy=\"12.5\" r=\"5\""), std::string::npos) << drawnSvg;
    EXPECT_NE(exporter::exportSVG(results, 30, 20, {}).find("<circle cx=\"10\" cy=\"12\" r=\"5\""), std::string::npos);
    SvgDocumentOptions stored;
    stored.geometry = exporter::SvgGeometry::AS_STORED;
    EXPECT_EQ(exporter::exportSvgDocument(results, 30, 20, stored), exporter::exportSVG(results, 30, 20, {}));

    for (const float bad : {-1.0f, INFINITY, NAN}) {
        SvgDocumentOptions options;
        options.drawnScale = bad;
        EXPECT_THROW(exporter::exportSvgDocument(results, 30, 20, options), std::invalid_argument) << bad;
    }
}

// Every pixel that the rasterizer fills has its centre in the drawn
// polygon, and the polygons are as large as those pixels: their outline
// lies as much outside the pixels as inside. A half-pixel shift leaves the
// pixels of one side out; a pixel's square as the pen, instead of the
// diamond, would add about a fifth of a pixel along every unit of outline.
TEST(SvgDrawn, PolygonsCoverTheFilledPixels)
{
    double excess = 0.0, outlines = 0.0;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-5.0f, 60.0f), size(0.0f, 25.0f), turn(-360.0f, 360.0f);
    for (int i = 0; i < 300; ++i) {
        std::vector<std::pair<float, float>> outline;
        std::shared_ptr<Shape> shape;
        switch (i % 3) {
        case 0: {
            auto t = std::make_shared<Triangle>(place(random), place(random), place(random), place(random),
                                                place(random), place(random));
            outline = {{t->x1, t->y1}, {t->x2, t->y2}, {t->x3, t->y3}};
            shape = t;
            break;
        }
        case 1: {
            auto r = std::make_shared<RotatedRectangle>(place(random), place(random), place(random), place(random),
                                                        turn(random));
            outline = getCornerPoints(*r);
            shape = r;
            break;
        }
        default: {
            auto e = std::make_shared<RotatedEllipse>(place(random), place(random), size(random), size(random),
                                                      turn(random));
            outline = getPointsOnRotatedEllipse(*e, 20);
            shape = e;
            break;
        }
        }
        SCOPED_TRACE(testing::Message() << "shape " << i);
        const drawn::DrawnPoints polygon = drawn::drawnPolygon(outline, 1.0);
        std::size_t pixels = 0;
        for (const Scanline& run : runsOf(*shape)) {
            for (std::int32_t x = run.x1; x <= run.x2; ++x, ++pixels)
                ASSERT_TRUE(inside(polygon, {x + 0.5, run.y + 0.5})) << "pixel " << x << ", " << run.y;
        }
        EXPECT_LE(area(polygon), pixels + 0.25 * perimeter(polygon) + 0.5);
        excess += area(polygon) - static_cast<double>(pixels);
        outlines += perimeter(polygon);
    }
    EXPECT_LT(std::fabs(excess / outlines), 0.05) << excess << " over " << outlines;
}

// Each row of an ellipse or circle is centred on the drawn centre, and its
// half-width is the drawn outline's at the row's centre, give or take the
// truncation to whole pixels.
TEST(SvgDrawn, EllipsesAndCirclesSitOnTheirRows)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(0.0f, 60.0f), size(0.0f, 25.0f);
    for (int i = 0; i < 200; ++i) {
        std::shared_ptr<Shape> shape;
        drawn::ElementGeometry e;
        if (i % 2 == 0) {
            auto ellipse = std::make_shared<Ellipse>(place(random), place(random), size(random), size(random));
            e = drawn::drawnEllipse(*ellipse, 1.0);
            shape = ellipse;
        } else {
            auto circle = std::make_shared<Circle>(place(random), place(random), size(random));
            e = drawn::drawnCircle(*circle, 1.0);
            shape = circle;
        }
        SCOPED_TRACE(testing::Message() << "shape " << i);
        const double cx = e.values[0], cy = e.values[1], rx = e.values[2], ry = e.count == 3 ? rx : e.values[3];
        for (const Scanline& run : runsOf(*shape)) {
            EXPECT_EQ((run.x1 + run.x2 + 1) / 2.0, cx);
            const double dy = run.y + 0.5 - cy;
            const double outline = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy / (ry * ry)));
            EXPECT_NEAR((run.x2 - run.x1 + 1) / 2.0, outline, 1.0) << "row " << run.y;
        }
    }
}

// One pixel per step of the major axis, through the pixels' centres.
TEST(SvgDrawn, StrokesRunThroughTheirPixelsCentres)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(0.0f, 60.0f);
    for (int i = 0; i < 100; ++i) {
        std::vector<std::pair<float, float>> points;
        for (int k = 0; k < 2 + i % 4; ++k)
            points.emplace_back(place(random), place(random));
        const Polyline polyline(points);
        const drawn::ElementGeometry stroke = drawn::drawnStroke(getStrokePath(polyline), 1.0f);
        const drawn::DrawnPoints& drawnPoints = stroke.points;
        SCOPED_TRACE(testing::Message() << "polyline " << i);
        const std::vector<Scanline> runs = runsOf(polyline);
        for (std::size_t k = 0; k < drawnPoints.size(); ++k) {
            const auto& p = drawnPoints[k];
            EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [&](const Scanline& r) {
                return r.y + 0.5 == p.second && r.x1 + 0.5 == p.first;
            })) << "point " << k;
        }
    }
}

// On a display three times the grid, the raster outputs draw the shape
// scaled from the origin: the document follows that grid, in its own units,
// and its viewBox takes the display's ratio so that both axes share a scale.
TEST(SvgDrawn, FollowsTheDisplaysScale)
{
    SvgDocumentOptions options;
    options.displayWidth = 300, options.displayHeight = 200;
    const std::vector<ShapeResult> results = {
        {0.0, BLUE, std::make_shared<Rectangle>(2.1f, 1.8f, 5.9f, 3.2f)},
        {0.0, BLUE, std::make_shared<Line>(1, 1, 1, 1)},
    };
    const std::string svg = exporter::exportSvgDocument(results, 100, 67, options);
    EXPECT_NE(svg.find("width=\"300\" height=\"200\" viewBox=\"0 0 100 66.667\""), std::string::npos) << svg;
    // Columns trunc(6.3) = 6 to trunc(17.7) = 17 and rows 5 to 9 of the
    // larger grid, in thirds.
    EXPECT_NE(svg.find("<rect x=\"2\" y=\"1.66667\" width=\"4\" height=\"1.66667\""), std::string::npos) << svg;
    // A stroke on a larger grid is a filled band, not antialiased: here a
    // dot, the square of pixels 2 to 4 (3 - 1 to 3 + 1) with its outline
    // pixels grown as a polygon's.
    EXPECT_NE(svg.find("<path d=\"M0.666667,0.833333 0.833333,0.666667 1.5,0.666667 1.66667,0.833333 1.66667,1.5 "
                       "1.5,1.66667 0.833333,1.66667 0.666667,1.5Z\" "
                       "shape-rendering=\"crispEdges\" id=\"1\" fill=\"rgb(0,0,255)\""),
              std::string::npos)
        << svg;

    // A sizeless document (a placeholder) follows its own grid, and so does
    // an explicit scale of 1.
    options.sizeless = true;
    EXPECT_NE(exporter::exportSvgDocument(results, 100, 67, options).find("<rect x=\"2\" y=\"1\" width=\"4\" height=\"3\""),
              std::string::npos);
    options.sizeless = false, options.drawnScale = 1.0f;
    EXPECT_NE(exporter::exportSvgDocument(results, 100, 67, options).find("<rect x=\"2\" y=\"1\" width=\"4\" height=\"3\""),
              std::string::npos);
}

// The compact spelling keeps the drawn half pixels: a placeholder's
// coordinates keep one decimal where whole numbers would do for the fields.
TEST(SvgDrawn, PlaceholdersKeepTheHalfPixels)
{
    SvgDocumentOptions options = exporter::placeholderSvgOptions(128, 85, 451, 300);
    EXPECT_EQ(options.coordinateDecimals, 1);
    const std::vector<ShapeResult> results = {
        {0.0, {17, 34, 51, 128}, std::make_shared<Circle>(10, 12, 5)},
        {0.0, {17, 34, 51, 128}, std::make_shared<Line>(0, 0, 3, 1)},
        {0.0, {17, 34, 51, 128}, std::make_shared<RotatedEllipse>(40, 30, 10, 4, 30)},
    };
    const std::string svg = exporter::exportSvgDocument(results, 128, 85, options);
    EXPECT_NE(svg.find("<circle cx=\"10.5\" cy=\"12.5\" r=\"5\" shape-rendering=\"crispEdges\" fill=\"#123\"/>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<line x1=\".5\" y1=\".5\" x2=\"3.5\" y2=\"1.5\" stroke=\"#123\" stroke-width=\".949\" "
                       "stroke-linecap=\"square\" stroke-linejoin=\"round\" shape-rendering=\"crispEdges\"/>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<ellipse transform=\"translate(40 30) rotate(30)\" rx=\"10.4\" ry=\"4.4\" fill=\"#123\"/>"),
              std::string::npos)
        << svg;
}
