// SPDX-License-Identifier: MIT
// svgexporter.cpp - shapes as SVG 1.2 Tiny elements and documents.
//
// One element writer: each shape's geometry, as held or as drawn
// (svggeometry_p.h), is spelt by writeElement, which opens the element and
// appends its attributes; the element itself then writes the id, colour and
// opacity in place and closes.
#include <primova/exporter/svgexporter.h>

#include <primova/exporter/svgdocument.h>
#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapes.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "exporter/numberformat_p.h"
#include "exporter/svggeometry_p.h"
#include "exporter/svgwriter_p.h"
#include "fatal_p.h"
#include "shape/kindtable_p.h"

namespace primova {
namespace exporter {

namespace {

// "a b" for a pair of numbers.
void appendPair(std::string& out, double a, double b, const detail::ElementSpelling& spelling)
{
    detail::appendSvgNumber(out, a, spelling);
    out += ' ';
    detail::appendSvgNumber(out, b, spelling);
}

// "x,y x,y ..." with nothing before the first point or after the last.
void appendPoints(std::string& out, const detail::DrawnPoints& points, const detail::ElementSpelling& spelling)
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
    Element& points(const detail::DrawnPoints& points)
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

void writeElement(Element& element, const detail::ElementGeometry& geometry)
{
    using Form = detail::ElementGeometry::Form;
    std::string& out = element.out();
    const detail::ElementSpelling& spelling = element.spelling();
    switch (geometry.form) {
    case Form::NOTHING:
        return;
    case Form::NUMBERS:
        element.open(geometry.tag);
        for (std::uint8_t i = 0; i < geometry.count; ++i)
            element.number(geometry.names[i], geometry.values[i]);
        break;
    case Form::POINTS:
        element.open(geometry.tag).points(geometry.points);
        break;
    case Form::CURVE:
        // Start point right after M, then control and end.
        element.open(geometry.tag).attributeStart("d");
        out += 'M';
        appendPair(out, geometry.values[0], geometry.values[1], spelling);
        out += " Q ";
        appendPair(out, geometry.values[2], geometry.values[3], spelling);
        out += ' ';
        appendPair(out, geometry.values[4], geometry.values[5], spelling);
        out += '"';
        break;
    case Form::BANDS:
        // One filled path: where bands overlap, the nonzero rule (all turn
        // the same way) fills once, as the raster draws each pixel once.
        element.open(geometry.tag).attributeStart("d");
        for (std::size_t band = 0, start = 0; band < geometry.bandEnds.size(); start = geometry.bandEnds[band++]) {
            out += band == 0 ? "M" : " M";
            for (std::size_t i = start; i < geometry.bandEnds[band]; ++i) {
                if (i != start)
                    out += ' ';
                detail::appendSvgNumber(out, geometry.points[i].first, spelling);
                out += ',';
                detail::appendSvgNumber(out, geometry.points[i].second, spelling);
            }
            out += 'Z';
        }
        // Not antialiased, as a pen.
        out += "\" shape-rendering=\"crispEdges\"";
        break;
    case Form::TURNED_ELLIPSE:
        if (spelling.compact) {
            // The same ellipse, moved and turned by its own transform.
            element.open("ellipse").attributeStart("transform");
            out += "translate(";
            appendPair(out, geometry.values[0], geometry.values[1], spelling);
            out += ')';
            appendCompactTurn(out, geometry.angle, spelling);
            out += '"';
            element.number("rx", geometry.values[2]).number("ry", geometry.values[3]).styleAndClose();
            return;
        }
        // A unit circle at the origin, moved, turned and stretched by the group.
        out += "<g transform=\"translate(";
        appendPair(out, geometry.values[0], geometry.values[1], spelling);
        out += ") rotate(";
        detail::appendSvgNumber(out, geometry.angle, spelling);
        out += ") scale(";
        appendPair(out, geometry.values[2], geometry.values[3], spelling);
        out += ")\">";
        element.open("ellipse").number("cx", 0.0).number("cy", 0.0).number("rx", 1.0).number("ry", 1.0);
        element.styleAndClose();
        out += "</g>";
        return;
    }
    if (geometry.crisp)
        out += " shape-rendering=\"crispEdges\"";
    if (geometry.pen)
        element.pen(geometry.penWidth);
    if (geometry.tight)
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
    detail::ElementGeometry geometry;
    const bool known = spelling.drawn ? detail::drawnGeometry(shape, spelling.form, spelling.drawnScale, geometry)
                                      : detail::storedGeometry(shape, spelling.form, geometry);
    if (known) {
        Element element(out, color, spelling, id, geometry.stroke);
        writeElement(element, geometry);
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
