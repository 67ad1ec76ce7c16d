// SPDX-License-Identifier: MIT
// svgexporter.cpp - shapes as SVG 1.2 Tiny elements and documents.
//
// Each element is written in two stages: the geometry with a marker where the
// presentation attributes go, then the marker replaced by id, colour and
// opacity. The nine geometry writers thus share one styling step.
#include <primova/exporter/svgexporter.h>

#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapes.h>

#include <cmath>

#include "exporter/numberformat.h"
#include "fatal.h"

namespace primova {
namespace exporter {

namespace {

const std::string SVG_STYLE_HOOK = "::svg_style_hook::";

void appendNumber(std::string& out, float value)
{
    detail::appendGeneral(out, static_cast<double>(value));
}

// "x,y x,y ..." with nothing before the first point or after the last.
void appendPoints(std::string& out, const std::vector<std::pair<float, float>>& points)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i != 0)
            out += ' ';
        appendNumber(out, points[i].first);
        out += ',';
        appendNumber(out, points[i].second);
    }
}

std::string rectangleData(const Rectangle& shape)
{
    const float xMin = std::fmin(shape.x1, shape.x2);
    const float yMin = std::fmin(shape.y1, shape.y2);
    // Width and height are float differences, rounded before widening.
    const float width = std::fmax(shape.x1, shape.x2) - xMin;
    const float height = std::fmax(shape.y1, shape.y2) - yMin;
    std::string out = "<rect x=\"";
    appendNumber(out, xMin);
    out += "\" y=\"";
    appendNumber(out, yMin);
    out += "\" width=\"";
    appendNumber(out, width);
    out += "\" height=\"";
    appendNumber(out, height);
    out += "\" " + SVG_STYLE_HOOK + " />";
    return out;
}

// The same corners that the rasterizer fills.
std::string rotatedRectangleData(const RotatedRectangle& shape)
{
    std::string out = "<polygon points=\"";
    appendPoints(out, getCornerPoints(shape));
    out += "\" " + SVG_STYLE_HOOK + "/>";
    return out;
}

std::string triangleData(const Triangle& shape)
{
    std::string out = "<polygon points=\"";
    appendPoints(out, {{shape.x1, shape.y1}, {shape.x2, shape.y2}, {shape.x3, shape.y3}});
    out += "\" " + SVG_STYLE_HOOK + " />";
    return out;
}

std::string ellipseData(const Ellipse& shape)
{
    std::string out = "<ellipse cx=\"";
    appendNumber(out, shape.x);
    out += "\" cy=\"";
    appendNumber(out, shape.y);
    out += "\" rx=\"";
    appendNumber(out, shape.rx);
    out += "\" ry=\"";
    appendNumber(out, shape.ry);
    out += "\" " + SVG_STYLE_HOOK + " />";
    return out;
}

std::string rotatedEllipseData(const RotatedEllipse& shape, RotatedEllipseSvgForm form)
{
    std::string out;
    switch (form) {
    case RotatedEllipseSvgForm::GROUP_TRANSFORM:
        // A unit circle at the origin, moved, turned and stretched by the group.
        out = "<g transform=\"translate(";
        appendNumber(out, shape.x);
        out += ' ';
        appendNumber(out, shape.y);
        out += ") rotate(";
        appendNumber(out, shape.angle);
        out += ") scale(";
        appendNumber(out, shape.rx);
        out += ' ';
        appendNumber(out, shape.ry);
        out += ")\"><ellipse cx=\"0\" cy=\"0\" rx=\"1\" ry=\"1\" " + SVG_STYLE_HOOK + " /></g>";
        break;
    case RotatedEllipseSvgForm::POINT_POLYGON:
        // The 20-point outline that the rasterizer fills.
        out = "<polygon points=\"";
        appendPoints(out, getPointsOnRotatedEllipse(shape, 20));
        out += "\" " + SVG_STYLE_HOOK + "/>";
        break;
    }
    return out;
}

std::string circleData(const Circle& shape)
{
    std::string out = "<circle cx=\"";
    appendNumber(out, shape.x);
    out += "\" cy=\"";
    appendNumber(out, shape.y);
    out += "\" r=\"";
    appendNumber(out, shape.r);
    out += "\" " + SVG_STYLE_HOOK + " />";
    return out;
}

std::string lineData(const Line& shape)
{
    std::string out = "<line x1=\"";
    appendNumber(out, shape.x1);
    out += "\" y1=\"";
    appendNumber(out, shape.y1);
    out += "\" x2=\"";
    appendNumber(out, shape.x2);
    out += "\" y2=\"";
    appendNumber(out, shape.y2);
    out += "\" " + SVG_STYLE_HOOK + " />";
    return out;
}

std::string quadraticBezierData(const QuadraticBezier& shape)
{
    std::string out = "<path d=\"M";
    appendNumber(out, shape.x1);
    out += ' ';
    appendNumber(out, shape.y1);
    out += " Q ";
    appendNumber(out, shape.cx);
    out += ' ';
    appendNumber(out, shape.cy);
    out += ' ';
    appendNumber(out, shape.x2);
    out += ' ';
    appendNumber(out, shape.y2);
    out += "\" " + SVG_STYLE_HOOK + " />";
    return out;
}

std::string polylineData(const Polyline& shape)
{
    std::string out = "<polyline points=\"";
    appendPoints(out, shape.points);
    out += "\" " + SVG_STYLE_HOOK + " />";
    return out;
}

std::string getSvgShapeData(const Shape& shape, const SVGExportOptions& options)
{
    switch (shape.getType()) {
    case RECTANGLE:
        return rectangleData(static_cast<const Rectangle&>(shape));
    case ROTATED_RECTANGLE:
        return rotatedRectangleData(static_cast<const RotatedRectangle&>(shape));
    case TRIANGLE:
        return triangleData(static_cast<const Triangle&>(shape));
    case ELLIPSE:
        return ellipseData(static_cast<const Ellipse&>(shape));
    case ROTATED_ELLIPSE:
        return rotatedEllipseData(static_cast<const RotatedEllipse&>(shape), options.rotatedEllipseForm);
    case CIRCLE:
        return circleData(static_cast<const Circle&>(shape));
    case LINE:
        return lineData(static_cast<const Line&>(shape));
    case QUADRATIC_BEZIER:
        return quadraticBezierData(static_cast<const QuadraticBezier&>(shape));
    case POLYLINE:
        return polylineData(static_cast<const Polyline&>(shape));
    }
    PRIMOVA_CHECK(0 && "Bad shape type");
    return {};
}

std::string styleText(const rgba& color, ShapeTypes type, std::uint64_t shapeId)
{
    std::string colorText = "rgb(";
    detail::appendUnsigned(colorText, color.r);
    colorText += ',';
    detail::appendUnsigned(colorText, color.g);
    colorText += ',';
    detail::appendUnsigned(colorText, color.b);
    colorText += ')';

    // Single precision on purpose: alpha 8 gives 0.0313726, not 0.0313725.
    const float opacity = static_cast<float>(color.a) / 255.0f;

    std::string style = "id=\"";
    detail::appendUnsigned(style, shapeId);
    style += "\" ";
    if (type == LINE || type == QUADRATIC_BEZIER || type == POLYLINE) {
        style += "stroke=\"" + colorText + "\" stroke-width=\"1\" fill=\"none\" stroke-opacity=\"";
    } else {
        style += "fill=\"" + colorText + "\" fill-opacity=\"";
    }
    appendNumber(style, opacity);
    style += '"';
    return style;
}

void appendHeader(std::string& out, std::uint32_t width, std::uint32_t height)
{
    out += "<?xml version=\"1.0\" standalone=\"no\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" width=\"";
    detail::appendUnsigned(out, width);
    out += "\" height=\"";
    detail::appendUnsigned(out, height);
    out += "\" viewBox=\"0 0 ";
    detail::appendUnsigned(out, width);
    out += ' ';
    detail::appendUnsigned(out, height);
    out += "\">\n";
}

} // namespace

std::string getSingleShapeSVGData(const rgba& color, const Shape& shape, SVGExportOptions options)
{
    const std::string element = getSvgShapeData(shape, options);
    const std::string style = styleText(color, shape.getType(), options.shapeId);

    std::string out;
    out.reserve(element.size() + style.size() + 1);
    std::size_t from = 0;
    for (std::size_t at = element.find(SVG_STYLE_HOOK); at != std::string::npos;
         at = element.find(SVG_STYLE_HOOK, from)) {
        out.append(element, from, at - from);
        out += style;
        from = at + SVG_STYLE_HOOK.size();
    }
    out.append(element, from, std::string::npos);
    out += '\n';
    return out;
}

std::string exportSingleShapeSVG(const rgba& color, const Shape& shape, std::uint32_t width, std::uint32_t height,
                                 SVGExportOptions options)
{
    std::string out;
    appendHeader(out, width, height);
    out += getSingleShapeSVGData(color, shape, options);
    out += "</svg>";
    return out;
}

std::string exportSVG(const std::vector<ShapeResult>& results, std::uint32_t width, std::uint32_t height,
                      SVGExportOptions options)
{
    std::string out;
    appendHeader(out, width, height);
    for (std::size_t i = 0; i < results.size(); ++i) {
        PRIMOVA_CHECK(results[i].shape != nullptr);
        SVGExportOptions elementOptions = options;
        elementOptions.shapeId = i;
        out += getSingleShapeSVGData(results[i].color, *results[i].shape, elementOptions);
    }
    out += "</svg>";
    return out;
}

} // namespace exporter
} // namespace primova
