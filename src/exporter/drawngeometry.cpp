// SPDX-License-Identifier: MIT
// drawngeometry.cpp - the area a shape's pixels cover, as SVG geometry.
#include "exporter/svggeometry_p.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapekinds.h>

#include "shape/kindtable_p.h"

namespace primova {
namespace exporter {
namespace detail {
namespace {

// The rasterizer's truncation toward zero, kept within 2^30 (beyond that the
// rasterizer itself gives no sensible pixels) and 0 for not-a-number.
double truncated(float value)
{
    constexpr float limit = 1073741824.0f;
    if (!(value == value))
        return 0.0;
    if (value >= limit)
        return limit;
    if (value <= -limit)
        return -limit;
    return static_cast<double>(static_cast<std::int32_t>(value));
}

double centre(float value)
{
    return truncated(value) + 0.5;
}

// Exact: the points are multiples of 1/2 well within 2^24.
double cross(const std::pair<float, float>& o, const std::pair<float, float>& a, const std::pair<float, float>& b)
{
    return (double{a.first} - o.first) * (double{b.second} - o.second) -
           (double{a.second} - o.second) * (double{b.first} - o.first);
}

// Gift wrapping from the lowest point: a few dozen points at most, and the
// same hull on every machine; collinear points are left out.
DrawnPoints convexHull(const DrawnPoints& points)
{
    DrawnPoints hull;
    if (points.empty())
        return hull;
    const auto start = *std::min_element(points.begin(), points.end());
    auto at = start;
    const auto far = [&](const std::pair<float, float>& q) {
        return std::fabs(q.first - at.first) + std::fabs(q.second - at.second);
    };
    do {
        hull.push_back(at);
        auto next = points.front() == at ? points.back() : points.front();
        for (const auto& p : points) {
            const double turn = cross(at, next, p);
            if (turn < 0.0 || (turn == 0.0 && far(p) > far(next)))
                next = p;
        }
        at = next;
    } while (at != start && hull.size() <= points.size());
    return hull;
}

void unscale(DrawnPoints& points, double scale)
{
    if (scale == 1.0)
        return;
    for (auto& point : points)
        point = {static_cast<float>(point.first / scale), static_cast<float>(point.second / scale)};
}

ElementGeometry polygon(const std::vector<std::pair<float, float>>& outline, double scale, bool tight)
{
    ElementGeometry element;
    element.form = ElementGeometry::Form::POINTS;
    element.tag = "polygon";
    element.points = drawnPolygon(outline, scale);
    element.tight = tight;
    return element;
}

// The rasterizer fills a rotated ellipse as the polygon through its outline
// points: on the unit circle, the radius of the circle of that polygon's area.
double outlineAreaRadius()
{
    static const double radius = [] {
        const RotatedEllipse unit(0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        const auto points = getPointsOnRotatedEllipse(unit, 20);
        double twiceArea = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            twiceArea += double{a.first} * b.second - double{b.first} * a.second;
        }
        return std::sqrt(0.5 * twiceArea / 3.14159265358979323846);
    }();
    return radius;
}

// A filled polygon's rows run from outline pixel to outline pixel, so its
// edge lies half a pixel out across the edge's major axis: the outline
// grown by a diamond of half-diagonal 1/2, whose mean half-width over all
// directions is sqrt(2) / pi.
double rowFillGrowth()
{
    return 1.41421356237309504880 / 3.14159265358979323846;
}

ElementGeometry describe(const Rectangle& s, RotatedEllipseSvgForm, float scale)
{
    const double xa = truncated(std::fmin(s.x1, s.x2)), xb = truncated(std::fmax(s.x1, s.x2));
    const double ya = truncated(std::fmin(s.y1, s.y2)), yb = truncated(std::fmax(s.y1, s.y2));
    return numberElement("rect", BOX_NAMES, {xa / scale, ya / scale, (xb - xa + 1.0) / scale, (yb - ya + 1.0) / scale});
}

ElementGeometry describe(const RotatedRectangle& s, RotatedEllipseSvgForm, float scale)
{
    return polygon(getCornerPoints(s), scale, true);
}

ElementGeometry describe(const Triangle& s, RotatedEllipseSvgForm, float scale)
{
    return polygon({{s.x1, s.y1}, {s.x2, s.y2}, {s.x3, s.y3}}, scale, false);
}

ElementGeometry describe(const Ellipse& s, RotatedEllipseSvgForm, float scale)
{
    return drawnEllipse(s, scale);
}

ElementGeometry describe(const Circle& s, RotatedEllipseSvgForm, float scale)
{
    return drawnCircle(s, scale);
}

ElementGeometry describe(const RotatedEllipse& s, RotatedEllipseSvgForm form, float scale)
{
    if (form == RotatedEllipseSvgForm::POINT_POLYGON)
        return polygon(getPointsOnRotatedEllipse(s, 20), scale, true);
    ElementGeometry element;
    if (form != RotatedEllipseSvgForm::GROUP_TRANSFORM)
        return element;
    // The outline points are not truncated as a whole (their truncation
    // averages out), and a negative radius turns the outline half a turn
    // onto the same points.
    const double shrink = outlineAreaRadius(), grow = rowFillGrowth();
    element = numberElement("ellipse", ELLIPSE_NAMES,
                            {s.x / scale, s.y / scale, (std::fabs(double{s.rx}) * shrink + grow) / scale,
                             (std::fabs(double{s.ry}) * shrink + grow) / scale});
    element.form = ElementGeometry::Form::TURNED_ELLIPSE;
    element.angle = s.angle;
    return element;
}

template <typename Stroked>
ElementGeometry describe(const Stroked& s, RotatedEllipseSvgForm, float scale)
{
    return drawnStroke(getStrokePath(s), scale);
}

// A line keeps its element: its two ends (one for a lone pixel, whose
// square caps make the dot).
ElementGeometry describe(const Line& s, RotatedEllipseSvgForm, float scale)
{
    ElementGeometry element = drawnStroke(getStrokePath(s), scale);
    if (element.form != ElementGeometry::Form::POINTS)
        return element;
    const DrawnPoints& ends = element.points;
    ElementGeometry line = numberElement("line", LINE_NAMES, {ends.front().first, ends.front().second,
                                                              ends.back().first, ends.back().second});
    line.stroke = line.pen = true;
    line.penWidth = element.penWidth;
    return line;
}

} // namespace

DrawnPoints drawnPolygon(const std::vector<std::pair<float, float>>& outline, double scale)
{
    DrawnPoints grown;
    grown.reserve(4 * outline.size());
    for (const auto& vertex : outline) {
        const float x = static_cast<float>(centre(vertex.first)), y = static_cast<float>(centre(vertex.second));
        grown.push_back({x - 0.5f, y});
        grown.push_back({x + 0.5f, y});
        grown.push_back({x, y - 0.5f});
        grown.push_back({x, y + 0.5f});
    }
    DrawnPoints hull = convexHull(grown);
    unscale(hull, scale);
    return hull;
}

ElementGeometry drawnEllipse(const Ellipse& s, double scale)
{
    // Nothing is filled without a positive vertical radius, or (all rows
    // empty) with a negative horizontal one.
    const bool filled = s.ry > 0.0f && s.rx >= 0.0f;
    ElementGeometry element = numberElement(
        "ellipse", ELLIPSE_NAMES,
        {centre(s.x) / scale, centre(s.y) / scale, filled ? s.rx / scale : 0.0, filled ? s.ry / scale : 0.0});
    element.crisp = true;
    return element;
}

ElementGeometry drawnCircle(const Circle& s, double scale)
{
    const double r = std::max(0.0, truncated(s.r)) / scale;
    ElementGeometry element = numberElement("circle", CIRCLE_NAMES, {centre(s.x) / scale, centre(s.y) / scale, r});
    element.crisp = true;
    return element;
}

ElementGeometry drawnStroke(const std::vector<std::pair<float, float>>& path, float scale)
{
    ElementGeometry element;
    if (strokeDrawnAsBands(scale)) {
        element.form = ElementGeometry::Form::BANDS;
        element.tag = "path";
        // A path's last point is always a dot, the same as a line's of no
        // length: one is enough.
        for (const auto& band : getStrokeBands(path, scale)) {
            const DrawnPoints outline = drawnPolygon(band, scale);
            const std::size_t count = element.bandEnds.size();
            const std::size_t previous = count < 2 ? 0 : element.bandEnds[count - 2];
            if (count != 0 && element.points.size() - previous == outline.size() &&
                std::equal(outline.begin(), outline.end(), element.points.begin() + static_cast<std::ptrdiff_t>(previous)))
                continue;
            element.points.insert(element.points.end(), outline.begin(), outline.end());
            element.bandEnds.push_back(static_cast<std::uint32_t>(element.points.size()));
        }
        return element;
    }
    DrawnPoints points;
    for (const auto& point : path) {
        const std::pair<float, float> p{static_cast<float>(centre(point.first)), static_cast<float>(centre(point.second))};
        if (points.empty() || points.back() != p)
            points.push_back(p);
    }
    double major = 0.0, length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double dx = std::fabs(double{points[i].first} - points[i - 1].first);
        const double dy = std::fabs(double{points[i].second} - points[i - 1].second);
        major += std::max(dx, dy);
        length += std::sqrt(dx * dx + dy * dy);
    }
    unscale(points, scale);
    element.form = ElementGeometry::Form::POINTS;
    element.tag = "polyline";
    element.stroke = true;
    element.pen = true;
    // A lone pixel is as wide as it is long.
    element.penWidth = (length > 0.0 ? major / length : 1.0) / scale;
    element.points = std::move(points);
    return element;
}

bool drawnGeometry(const Shape& shape, RotatedEllipseSvgForm form, float scale, ElementGeometry& element)
{
    std::shared_ptr<Shape> scaled;
    if (scale != 1.0f) {
        if (!primova::detail::isKind(shape.getType()))
            return false;
        scaled = scaleShapeFromOrigin(shape, scale);
    }
    return primova::detail::visitShape(scaled ? *scaled : shape,
                                       [&](const auto& s) { element = describe(s, form, scale); });
}

} // namespace detail
} // namespace exporter
} // namespace primova
