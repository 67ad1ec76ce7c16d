// SPDX-License-Identifier: MIT
// svgexporter.cpp - shapes as SVG 1.2 Tiny elements and documents.
//
// One element writer: each kind's geometry writer opens its element and
// appends its attributes, and the element itself then writes the id, colour
// and opacity in place and closes. Whether a kind is stroked or filled comes
// from its kind traits.
#include <primova/exporter/svgexporter.h>

#include <primova/exporter/svgdocument.h>
#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapes.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "exporter/numberformat_p.h"
#include "exporter/svgwriter_p.h"
#include "fatal_p.h"
#include "shape/kindtable_p.h"

namespace primova {
namespace exporter {

namespace {

using Points = std::vector<std::pair<float, float>>;

void appendNumber(std::string& out, float value)
{
    detail::appendGeneral(out, static_cast<double>(value));
}

// "a b c" with nothing before the first value or after the last.
void appendSpaced(std::string& out, std::initializer_list<float> values)
{
    const char* separator = "";
    for (const float value : values) {
        out += separator;
        appendNumber(out, value);
        separator = " ";
    }
}

// "x,y x,y ..." with nothing before the first point or after the last.
void appendPoints(std::string& out, const Points& points)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i != 0)
            out += ' ';
        appendNumber(out, points[i].first);
        out += ',';
        appendNumber(out, points[i].second);
    }
}

// One empty element being written: open, attributes, then styled and closed.
class Element {
public:
    Element(std::string& out, const rgba& color, const std::string& idPrefix, std::uint64_t id, bool stroked)
        : m_out(out), m_color(color), m_idPrefix(idPrefix), m_id(id), m_stroked(stroked)
    {
    }

    std::string& out() { return m_out; }

    Element& open(const char* tag)
    {
        m_out += '<';
        m_out += tag;
        return *this;
    }

    // name="value"
    Element& number(const char* name, float value)
    {
        attributeStart(name);
        appendNumber(m_out, value);
        m_out += '"';
        return *this;
    }

    // points="x,y x,y ..."
    Element& points(const Points& points)
    {
        attributeStart("points");
        appendPoints(m_out, points);
        m_out += '"';
        return *this;
    }

    // ' name="' before text the caller appends, then '"'.
    Element& attributeStart(const char* name)
    {
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        return *this;
    }

    // The id and the presentation attributes, then the end of the element.
    void styleAndClose() { styleAndClose(" />"); }

    // The polygons of the rotated kinds have always closed without a space,
    // and written documents stay as they are.
    void styleAndCloseTight() { styleAndClose("/>"); }

private:
    void styleAndClose(const char* end)
    {
        m_out += " id=\"";
        m_out += m_idPrefix;
        detail::appendUnsigned(m_out, m_id);
        m_out += m_stroked ? "\" stroke=\"rgb(" : "\" fill=\"rgb(";
        detail::appendUnsigned(m_out, m_color.r);
        m_out += ',';
        detail::appendUnsigned(m_out, m_color.g);
        m_out += ',';
        detail::appendUnsigned(m_out, m_color.b);
        m_out += m_stroked ? ")\" stroke-width=\"1\" fill=\"none\" stroke-opacity=\"" : ")\" fill-opacity=\"";
        // Single precision on purpose: alpha 8 gives 0.0313726, not 0.0313725.
        appendNumber(m_out, static_cast<float>(m_color.a) / 255.0f);
        m_out += '"';
        m_out += end;
    }

    std::string& m_out;
    const rgba m_color;
    const std::string& m_idPrefix;
    const std::uint64_t m_id;
    const bool m_stroked;
};

void writeGeometry(Element& element, const Rectangle& shape, RotatedEllipseSvgForm)
{
    const float xMin = std::fmin(shape.x1, shape.x2);
    const float yMin = std::fmin(shape.y1, shape.y2);
    // Width and height are float differences, rounded before widening.
    const float width = std::fmax(shape.x1, shape.x2) - xMin;
    const float height = std::fmax(shape.y1, shape.y2) - yMin;
    element.open("rect").number("x", xMin).number("y", yMin).number("width", width).number("height", height);
    element.styleAndClose();
}

// The same corners that the rasterizer fills.
void writeGeometry(Element& element, const RotatedRectangle& shape, RotatedEllipseSvgForm)
{
    element.open("polygon").points(getCornerPoints(shape)).styleAndCloseTight();
}

void writeGeometry(Element& element, const Triangle& shape, RotatedEllipseSvgForm)
{
    element.open("polygon").points({{shape.x1, shape.y1}, {shape.x2, shape.y2}, {shape.x3, shape.y3}});
    element.styleAndClose();
}

void writeGeometry(Element& element, const Ellipse& shape, RotatedEllipseSvgForm)
{
    element.open("ellipse").number("cx", shape.x).number("cy", shape.y).number("rx", shape.rx).number("ry", shape.ry);
    element.styleAndClose();
}

void writeGeometry(Element& element, const RotatedEllipse& shape, RotatedEllipseSvgForm form)
{
    switch (form) {
    case RotatedEllipseSvgForm::GROUP_TRANSFORM: {
        // A unit circle at the origin, moved, turned and stretched by the group.
        std::string& out = element.out();
        out += "<g transform=\"translate(";
        appendSpaced(out, {shape.x, shape.y});
        out += ") rotate(";
        appendSpaced(out, {shape.angle});
        out += ") scale(";
        appendSpaced(out, {shape.rx, shape.ry});
        out += ")\">";
        element.open("ellipse").number("cx", 0.0f).number("cy", 0.0f).number("rx", 1.0f).number("ry", 1.0f);
        element.styleAndClose();
        out += "</g>";
        break;
    }
    case RotatedEllipseSvgForm::POINT_POLYGON:
        // The 20-point outline that the rasterizer fills.
        element.open("polygon").points(getPointsOnRotatedEllipse(shape, 20)).styleAndCloseTight();
        break;
    }
}

void writeGeometry(Element& element, const Circle& shape, RotatedEllipseSvgForm)
{
    element.open("circle").number("cx", shape.x).number("cy", shape.y).number("r", shape.r).styleAndClose();
}

void writeGeometry(Element& element, const Line& shape, RotatedEllipseSvgForm)
{
    element.open("line").number("x1", shape.x1).number("y1", shape.y1).number("x2", shape.x2).number("y2", shape.y2);
    element.styleAndClose();
}

// Start point right after M, then control and end.
void writeGeometry(Element& element, const QuadraticBezier& shape, RotatedEllipseSvgForm)
{
    std::string& out = element.open("path").attributeStart("d").out();
    out += 'M';
    appendSpaced(out, {shape.x1, shape.y1});
    out += " Q ";
    appendSpaced(out, {shape.cx, shape.cy, shape.x2, shape.y2});
    out += '"';
    element.styleAndClose();
}

void writeGeometry(Element& element, const Polyline& shape, RotatedEllipseSvgForm)
{
    element.open("polyline").points(shape.points).styleAndClose();
}

} // namespace

namespace detail {

void appendSvgElement(std::string& out, const rgba& color, const Shape& shape, RotatedEllipseSvgForm form,
                      const std::string& idPrefix, std::uint64_t id)
{
    const bool known = primova::detail::visitShape(shape, [&](const auto& s) {
        Element element(out, color, idPrefix, id, primova::detail::KindTraits<std::decay_t<decltype(s)>>::stroked);
        writeGeometry(element, s, form);
    });
    if (!known)
        PRIMOVA_CHECK(0 && "Bad shape type");
    out += '\n';
}

} // namespace detail

std::string getSingleShapeSVGData(const rgba& color, const Shape& shape, SVGExportOptions options)
{
    std::string out;
    detail::appendSvgElement(out, color, shape, options.rotatedEllipseForm, std::string(), options.shapeId);
    return out;
}

std::string exportSingleShapeSVG(const rgba& color, const Shape& shape, std::uint32_t width, std::uint32_t height,
                                 SVGExportOptions options)
{
    // The plain document, but with the caller's id.
    const SvgDocumentOptions plain;
    std::string out;
    detail::appendSvgDocumentStart(out, width, height, plain);
    detail::appendSvgElement(out, color, shape, options.rotatedEllipseForm, plain.idPrefix, options.shapeId);
    detail::appendSvgDocumentEnd(out, width, height, plain);
    return out;
}

std::string exportSVG(const std::vector<ShapeResult>& results, std::uint32_t width, std::uint32_t height,
                      SVGExportOptions options)
{
    SvgDocumentOptions plain;
    plain.rotatedEllipseForm = options.rotatedEllipseForm;
    return exportSvgDocument(results, width, height, plain);
}

} // namespace exporter
} // namespace primova
