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

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "exporter/drawngeometry_p.h"
#include "exporter/numberformat_p.h"
#include "exporter/svgwriter_p.h"
#include "fatal_p.h"
#include "shape/kindtable_p.h"

namespace primova {
namespace exporter {

namespace {

using Points = std::vector<std::pair<float, float>>;

// "a b c" with nothing before the first value or after the last.
void appendSpaced(std::string& out, std::initializer_list<float> values, const detail::ElementSpelling& spelling)
{
    const char* separator = "";
    for (const float value : values) {
        out += separator;
        detail::appendSvgNumber(out, value, spelling);
        separator = " ";
    }
}

// "x,y x,y ..." with nothing before the first point or after the last.
template <typename PointList>
void appendPoints(std::string& out, const PointList& points, const detail::ElementSpelling& spelling)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i != 0)
            out += ' ';
        detail::appendSvgNumber(out, points[i].first, spelling);
        out += ',';
        detail::appendSvgNumber(out, points[i].second, spelling);
    }
}

// One empty element being written: open, attributes, then styled and closed.
class Element {
public:
    Element(std::string& out, const rgba& color, const detail::ElementSpelling& spelling, std::uint64_t id,
            bool stroked)
        : m_out(out), m_color(color), m_spelling(spelling), m_id(id), m_stroked(stroked)
    {
    }

    std::string& out() { return m_out; }
    const detail::ElementSpelling& spelling() const { return m_spelling; }

    Element& open(const char* tag)
    {
        m_tag = tag;
        m_out += '<';
        m_out += tag;
        return *this;
    }

    // name="value"
    Element& number(const char* name, double value)
    {
        attributeStart(name);
        detail::appendSvgNumber(m_out, value, m_spelling);
        m_out += '"';
        return *this;
    }

    // points="x,y x,y ..."
    template <typename PointList>
    Element& points(const PointList& points)
    {
        attributeStart("points");
        appendPoints(m_out, points, m_spelling);
        m_out += '"';
        return *this;
    }

    // The pen of a drawn stroke, written with the style in place of the
    // plain one-unit stroke.
    Element& pen(double width)
    {
        m_pen = true;
        m_penWidth = width;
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
        if (m_spelling.compact)
            compactStyle();
        else
            style();
        if (m_spelling.appearAt < 0) {
            m_out += m_spelling.compact ? "/>" : end;
            return;
        }
        // Hidden until its time comes; a <set> without an end lasts.
        m_out += " visibility=\"hidden\"><set attributeName=\"visibility\" to=\"visible\" begin=\"";
        const std::uint64_t at = static_cast<std::uint64_t>(m_spelling.appearAt);
        detail::appendUnsigned(m_out, at / 1000);
        if (at % 1000 != 0) {
            // Clock values need the digit before the point.
            std::string fraction = std::to_string(at % 1000 + 1000).substr(1);
            fraction.erase(fraction.find_last_not_of('0') + 1);
            m_out += '.';
            m_out += fraction;
        }
        m_out += m_spelling.compact ? "s\"/></" : "s\" /></";
        m_out += m_tag;
        m_out += '>';
    }

    void style()
    {
        m_out += " id=\"";
        if (m_spelling.idPrefix != nullptr)
            m_out += *m_spelling.idPrefix;
        detail::appendUnsigned(m_out, m_id);
        m_out += m_stroked ? "\" stroke=\"rgb(" : "\" fill=\"rgb(";
        detail::appendUnsigned(m_out, m_color.r);
        m_out += ',';
        detail::appendUnsigned(m_out, m_color.g);
        m_out += ',';
        detail::appendUnsigned(m_out, m_color.b);
        if (m_stroked && m_pen) {
            m_out += ")\"";
            penAttributes();
            m_out += " fill=\"none\" stroke-opacity=\"";
        } else {
            m_out += m_stroked ? ")\" stroke-width=\"1\" fill=\"none\" stroke-opacity=\"" : ")\" fill-opacity=\"";
        }
        detail::appendSvgOpacity(m_out, m_color.a, false);
        m_out += '"';
    }

    // Antialiasing would spread a one-pixel stroke over two half-covered
    // pixels; the raster has one whole pixel per step.
    void penAttributes()
    {
        m_out += " stroke-width=\"";
        const std::size_t start = m_out.size();
        if (m_spelling.compact) {
            detail::appendFixed(m_out, m_penWidth, 3);
            detail::dropLeadingZero(m_out, start);
        } else {
            detail::appendGeneral(m_out, m_penWidth);
        }
        // The end pixels are whole: square caps.
        m_out += "\" stroke-linecap=\"square\" stroke-linejoin=\"round\" shape-rendering=\"crispEdges\"";
    }

    // stroke-width is 1 by default, and a line has no inside to fill.
    void compactStyle()
    {
        m_out += m_stroked ? " stroke=\"" : " fill=\"";
        detail::appendHexColor(m_out, m_color);
        m_out += '"';
        if (m_stroked && m_pen)
            penAttributes();
        if (m_stroked && std::string(m_tag) != "line")
            m_out += " fill=\"none\"";
        if (m_spelling.opacity) {
            m_out += m_stroked ? " stroke-opacity=\"" : " fill-opacity=\"";
            detail::appendSvgOpacity(m_out, m_color.a, true);
            m_out += '"';
        }
    }

    std::string& m_out;
    const rgba m_color;
    const detail::ElementSpelling& m_spelling;
    const std::uint64_t m_id;
    const bool m_stroked;
    const char* m_tag = "";
    bool m_pen = false;
    double m_penWidth = 1.0;
};

// " rotate(a)" for the compact ellipse's transform. Half a turn maps an
// ellipse onto itself, so the angle is taken modulo 180, and a turn of 0 is
// left out.
void appendCompactTurn(std::string& out, float degrees, const detail::ElementSpelling& spelling)
{
    double angle = std::fmod(static_cast<double>(degrees), 180.0);
    if (angle < 0.0)
        angle += 180.0;
    std::string turn;
    detail::appendSvgNumber(turn, angle, spelling);
    if (turn != "0" && turn != "180")
        out += " rotate(" + turn + ")";
}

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
    element.open("polygon").points(Points{{shape.x1, shape.y1}, {shape.x2, shape.y2}, {shape.x3, shape.y3}});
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
        std::string& out = element.out();
        const detail::ElementSpelling& spelling = element.spelling();
        if (spelling.compact) {
            // The same ellipse, moved and turned by its own transform.
            element.open("ellipse").attributeStart("transform");
            out += "translate(";
            appendSpaced(out, {shape.x, shape.y}, spelling);
            out += ')';
            appendCompactTurn(out, shape.angle, spelling);
            out += '"';
            element.number("rx", shape.rx).number("ry", shape.ry).styleAndClose();
            break;
        }
        // A unit circle at the origin, moved, turned and stretched by the group.
        out += "<g transform=\"translate(";
        appendSpaced(out, {shape.x, shape.y}, spelling);
        out += ") rotate(";
        appendSpaced(out, {shape.angle}, spelling);
        out += ") scale(";
        appendSpaced(out, {shape.rx, shape.ry}, spelling);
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
    appendSpaced(out, {shape.x1, shape.y1}, element.spelling());
    out += " Q ";
    appendSpaced(out, {shape.cx, shape.cy, shape.x2, shape.y2}, element.spelling());
    out += '"';
    element.styleAndClose();
}

void writeGeometry(Element& element, const Polyline& shape, RotatedEllipseSvgForm)
{
    element.open("polyline").points(shape.points).styleAndClose();
}


// The drawn geometry: the pixels that the rasterizer fills (see
// drawngeometry_p.h).
void writeDrawn(Element& element, const detail::DrawnElement& drawn)
{
    using Form = detail::DrawnElement::Form;
    std::string& out = element.out();
    const detail::ElementSpelling& spelling = element.spelling();
    switch (drawn.form) {
    case Form::NOTHING:
        return;
    case Form::NUMBERS:
        element.open(drawn.tag);
        for (std::uint8_t i = 0; i < drawn.count; ++i)
            element.number(drawn.names[i], drawn.values[i]);
        break;
    case Form::POINTS:
        element.open(drawn.tag).points(drawn.outlines.front());
        break;
    case Form::BANDS:
        // One filled path: where bands overlap, the nonzero rule (all turn
        // the same way) fills once, as the raster draws each pixel once.
        element.open(drawn.tag).attributeStart("d");
        for (const detail::DrawnPoints& band : drawn.outlines) {
            if (&band != &drawn.outlines.front())
                out += ' ';
            out += 'M';
            appendPoints(out, band, spelling);
            out += 'Z';
        }
        // Not antialiased, as a pen.
        out += "\" shape-rendering=\"crispEdges\"";
        break;
    case Form::TURNED_ELLIPSE: {
        const auto spaced = [&](double a, double b) {
            detail::appendSvgNumber(out, a, spelling);
            out += ' ';
            detail::appendSvgNumber(out, b, spelling);
        };
        if (spelling.compact) {
            element.open("ellipse").attributeStart("transform");
            out += "translate(";
            spaced(drawn.values[0], drawn.values[1]);
            out += ')';
            appendCompactTurn(out, drawn.angle, spelling);
            out += '"';
            element.number("rx", drawn.values[2]).number("ry", drawn.values[3]).styleAndClose();
            return;
        }
        out += "<g transform=\"translate(";
        spaced(drawn.values[0], drawn.values[1]);
        out += ") rotate(";
        detail::appendSvgNumber(out, drawn.angle, spelling);
        out += ") scale(";
        spaced(drawn.values[2], drawn.values[3]);
        out += ")\">";
        element.open("ellipse").number("cx", 0.0f).number("cy", 0.0f).number("rx", 1.0f).number("ry", 1.0f);
        element.styleAndClose();
        out += "</g>";
        return;
    }
    }
    if (drawn.stroke)
        element.pen(drawn.penWidth);
    if (drawn.tight)
        element.styleAndCloseTight();
    else
        element.styleAndClose();
}

} // namespace

namespace detail {

void appendHexColor(std::string& out, const rgba& color)
{
    static const char digits[] = "0123456789abcdef";
    const std::uint8_t channels[3] = {color.r, color.g, color.b};
    // #abc stands for #aabbcc.
    const bool doubled = std::all_of(channels, channels + 3, [](std::uint8_t c) { return c % 17 == 0; });
    out += '#';
    for (const std::uint8_t c : channels) {
        if (!doubled)
            out += digits[c >> 4];
        out += digits[c & 15];
    }
}

void appendSvgNumber(std::string& out, double value, const ElementSpelling& spelling)
{
    const std::size_t start = out.size();
    if (spelling.decimals >= 0)
        appendFixed(out, value, spelling.decimals);
    else
        appendGeneral(out, value);
    if (spelling.compact)
        dropLeadingZero(out, start);
}

void appendSvgOpacity(std::string& out, std::uint8_t alpha, bool compact)
{
    // Single precision on purpose: alpha 8 gives 0.0313726, not 0.0313725.
    const double opacity = static_cast<double>(static_cast<float>(alpha) / 255.0f);
    if (!compact) {
        appendGeneral(out, opacity);
        return;
    }
    const std::size_t start = out.size();
    appendFixed(out, opacity, 3);
    dropLeadingZero(out, start);
}

void appendSvgElement(std::string& out, const rgba& color, const Shape& shape, const ElementSpelling& spelling,
                      std::uint64_t id)
{
    bool known = false;
    if (spelling.drawn) {
        detail::DrawnElement drawn;
        known = detail::drawnElement(shape, spelling.form, spelling.drawnScale, drawn);
        if (known) {
            Element element(out, color, spelling, id, drawn.stroke);
            writeDrawn(element, drawn);
        }
    } else {
        known = primova::detail::visitShape(shape, [&](const auto& s) {
            Element element(out, color, spelling, id, primova::detail::KindTraits<std::decay_t<decltype(s)>>::stroked);
            writeGeometry(element, s, spelling.form);
        });
    }
    if (!known)
        PRIMOVA_CHECK(0 && "Bad shape type");
    if (!spelling.compact)
        out += '\n';
}

} // namespace detail

std::string getSingleShapeSVGData(const rgba& color, const Shape& shape, SVGExportOptions options)
{
    detail::ElementSpelling spelling;
    spelling.form = options.rotatedEllipseForm;
    std::string out;
    detail::appendSvgElement(out, color, shape, spelling, options.shapeId);
    return out;
}

std::string exportSingleShapeSVG(const rgba& color, const Shape& shape, std::uint32_t width, std::uint32_t height,
                                 SVGExportOptions options)
{
    // The plain document, but with the caller's id.
    const SvgDocumentOptions plain;
    const detail::DocumentLayout layout = detail::documentLayout({}, width, height, plain);
    detail::ElementSpelling spelling;
    spelling.form = options.rotatedEllipseForm;
    std::string out;
    detail::appendSvgDocumentStart(out, layout, plain);
    detail::appendSvgElement(out, color, shape, spelling, options.shapeId);
    detail::appendSvgDocumentEnd(out, layout, plain);
    return out;
}

std::string exportSVG(const std::vector<ShapeResult>& results, std::uint32_t width, std::uint32_t height,
                      SVGExportOptions options)
{
    SvgDocumentOptions plain;
    plain.geometry = SvgGeometry::AS_STORED;
    plain.rotatedEllipseForm = options.rotatedEllipseForm;
    return exportSvgDocument(results, width, height, plain);
}

} // namespace exporter
} // namespace primova
