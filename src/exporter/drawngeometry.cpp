// SPDX-License-Identifier: MIT
// drawngeometry.cpp - the area a shape's pixels cover, as SVG geometry.
#include "exporter/drawngeometry_p.h"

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

const char* const BOX[] = {"x", "y", "width", "height"};
const char* const ROUND[] = {"cx", "cy", "rx", "ry"};
const char* const DISC[] = {"cx", "cy", "r"};
const char* const ENDS[] = {"x1", "y1", "x2", "y2"};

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

double cross(const std::pair<double, double>& o, const std::pair<double, double>& a,
             const std::pair<double, double>& b)
{
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Gift wrapping from the lowest point: a few dozen points at most. They are
// multiples of 1/2 well within 2^30, so every product is exact and the hull
// the same on every machine; collinear points are left out.
DrawnPoints convexHull(const DrawnPoints& points)
{
    DrawnPoints hull;
    if (points.empty())
        return hull;
    const auto start = *std::min_element(points.begin(), points.end());
    auto at = start;
    do {
        hull.push_back(at);
        auto next = points.front() == at ? points.back() : points.front();
        for (const auto& p : points) {
            const double turn = cross(at, next, p);
            const auto far = [&](const std::pair<double, double>& q) {
                return std::fabs(q.first - at.first) + std::fabs(q.second - at.second);
            };
            if (turn < 0.0 || (turn == 0.0 && far(p) > far(next)))
                next = p;
        }
        at = next;
    } while (at != start && hull.size() <= points.size());
    return hull;
}

void unscale(DrawnPoints& points, double scale)
{
    for (auto& point : points) {
        point.first /= scale;
        point.second /= scale;
    }
}

DrawnElement numbers(const char* tag, const char* const* names, std::uint8_t count,
                     std::initializer_list<double> values)
{
    DrawnElement element;
    element.form = DrawnElement::Form::NUMBERS;
    element.tag = tag;
    element.names = names;
    element.count = count;
    std::copy(values.begin(), values.end(), element.values);
    return element;
}

DrawnElement polygon(const std::vector<std::pair<float, float>>& outline, double scale, bool tight)
{
    DrawnElement element;
    element.form = DrawnElement::Form::POINTS;
    element.tag = "polygon";
    element.outlines.push_back(drawnPolygon(outline, scale));
    element.tight = tight;
    return element;
}

DrawnElement describe(const Rectangle& s, RotatedEllipseSvgForm, float scale)
{
    const double xa = truncated(std::fmin(s.x1, s.x2)), xb = truncated(std::fmax(s.x1, s.x2));
    const double ya = truncated(std::fmin(s.y1, s.y2)), yb = truncated(std::fmax(s.y1, s.y2));
    return numbers("rect", BOX, 4, {xa / scale, ya / scale, (xb - xa + 1.0) / scale, (yb - ya + 1.0) / scale});
}

DrawnElement describe(const RotatedRectangle& s, RotatedEllipseSvgForm, float scale)
{
    return polygon(getCornerPoints(s), scale, true);
}

DrawnElement describe(const Triangle& s, RotatedEllipseSvgForm, float scale)
{
    return polygon({{s.x1, s.y1}, {s.x2, s.y2}, {s.x3, s.y3}}, scale, false);
}

DrawnElement describe(const Ellipse& s, RotatedEllipseSvgForm, float scale)
{
    return drawnEllipse(s, scale);
}

DrawnElement describe(const Circle& s, RotatedEllipseSvgForm, float scale)
{
    return drawnCircle(s, scale);
}

DrawnElement describe(const RotatedEllipse& s, RotatedEllipseSvgForm form, float scale)
{
    if (form == RotatedEllipseSvgForm::POINT_POLYGON)
        return polygon(getPointsOnRotatedEllipse(s, 20), scale, true);
    DrawnElement element;
    if (form != RotatedEllipseSvgForm::GROUP_TRANSFORM)
        return element;
    // The outline points are not truncated as a whole (their truncation
    // averages out), and a negative radius turns the outline half a turn
    // onto the same points.
    element = numbers("ellipse", ROUND, 4,
                      {s.x / scale, s.y / scale, (std::fabs(double{s.rx}) + 0.5) / scale,
                       (std::fabs(double{s.ry}) + 0.5) / scale});
    element.form = DrawnElement::Form::TURNED_ELLIPSE;
    element.angle = s.angle;
    return element;
}

template <typename Stroked>
DrawnElement describe(const Stroked& s, RotatedEllipseSvgForm, float scale)
{
    return drawnStroke(getStrokePath(s), scale);
}

// A line keeps its element: its two ends (one for a lone pixel, whose
// square caps make the dot).
DrawnElement describe(const Line& s, RotatedEllipseSvgForm, float scale)
{
    DrawnElement element = drawnStroke(getStrokePath(s), scale);
    if (element.form != DrawnElement::Form::POINTS)
        return element;
    const DrawnPoints& ends = element.outlines.front();
    element.form = DrawnElement::Form::NUMBERS;
    element.tag = "line";
    element.names = ENDS;
    element.count = 4;
    const double values[4] = {ends.front().first, ends.front().second, ends.back().first, ends.back().second};
    std::copy(values, values + 4, element.values);
    return element;
}

} // namespace

DrawnPoints drawnPolygon(const std::vector<std::pair<float, float>>& outline, double scale)
{
    DrawnPoints grown;
    grown.reserve(4 * outline.size());
    for (const auto& vertex : outline) {
        const double x = centre(vertex.first), y = centre(vertex.second);
        grown.push_back({x - 0.5, y});
        grown.push_back({x + 0.5, y});
        grown.push_back({x, y - 0.5});
        grown.push_back({x, y + 0.5});
    }
    DrawnPoints hull = convexHull(grown);
    unscale(hull, scale);
    return hull;
}

DrawnElement drawnEllipse(const Ellipse& s, double scale)
{
    // Nothing is filled without a positive vertical radius, or (all rows
    // empty) with a negative horizontal one.
    const bool filled = s.ry > 0.0f && s.rx >= 0.0f;
    return numbers("ellipse", ROUND, 4,
                   {centre(s.x) / scale, centre(s.y) / scale, filled ? s.rx / scale : 0.0, filled ? s.ry / scale : 0.0});
}

DrawnElement drawnCircle(const Circle& s, double scale)
{
    const double r = std::max(0.0, truncated(s.r)) / scale;
    return numbers("circle", DISC, 3, {centre(s.x) / scale, centre(s.y) / scale, r, r});
}

DrawnElement drawnStroke(const std::vector<std::pair<float, float>>& path, float scale)
{
    DrawnElement element;
    if (strokeDrawnAsBands(scale)) {
        element.form = DrawnElement::Form::BANDS;
        element.tag = "path";
        // A path's last point is always a dot, the same as a line's of no
        // length: one is enough.
        for (const auto& band : getStrokeBands(path, scale)) {
            DrawnPoints outline = drawnPolygon(band, scale);
            if (element.outlines.empty() || element.outlines.back() != outline)
                element.outlines.push_back(std::move(outline));
        }
        return element;
    }
    DrawnPoints points;
    for (const auto& point : path) {
        const std::pair<double, double> p{centre(point.first), centre(point.second)};
        if (points.empty() || points.back() != p)
            points.push_back(p);
    }
    double major = 0.0, length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double dx = std::fabs(points[i].first - points[i - 1].first);
        const double dy = std::fabs(points[i].second - points[i - 1].second);
        major += std::max(dx, dy);
        length += std::sqrt(dx * dx + dy * dy);
    }
    unscale(points, scale);
    element.form = DrawnElement::Form::POINTS;
    element.tag = "polyline";
    element.stroke = true;
    // A lone pixel is as wide as it is long.
    element.penWidth = (length > 0.0 ? major / length : 1.0) / scale;
    element.outlines.push_back(std::move(points));
    return element;
}

bool drawnElement(const Shape& shape, RotatedEllipseSvgForm form, float scale, DrawnElement& element)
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
