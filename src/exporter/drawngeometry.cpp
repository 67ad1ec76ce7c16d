// SPDX-License-Identifier: MIT
// drawngeometry.cpp - the area a shape's pixels cover, as SVG geometry.
#include "exporter/drawngeometry_p.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <primova/rasterizer/rasterizer.h>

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

double cross(const std::pair<double, double>& o, const std::pair<double, double>& a,
             const std::pair<double, double>& b)
{
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Andrew's monotone chain. The points are multiples of 1/2 well within 2^30,
// so every product is exact and the hull the same on every machine.
DrawnPoints convexHull(DrawnPoints points)
{
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3)
        return points;
    DrawnPoints hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0)
            --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

void unscale(DrawnPoints& points, double scale)
{
    for (auto& point : points) {
        point.first /= scale;
        point.second /= scale;
    }
}

} // namespace

DrawnBox drawnRectangle(const Rectangle& scaled, double scale)
{
    const double xa = truncated(std::fmin(scaled.x1, scaled.x2)), xb = truncated(std::fmax(scaled.x1, scaled.x2));
    const double ya = truncated(std::fmin(scaled.y1, scaled.y2)), yb = truncated(std::fmax(scaled.y1, scaled.y2));
    return {xa / scale, ya / scale, (xb - xa + 1.0) / scale, (yb - ya + 1.0) / scale};
}

DrawnPoints drawnPolygon(const std::vector<std::pair<float, float>>& outline, double scale)
{
    DrawnPoints grown;
    grown.reserve(4 * outline.size());
    for (const auto& vertex : outline) {
        const double x = centre(vertex.first), y = centre(vertex.second);
        grown.insert(grown.end(), {{x - 0.5, y}, {x + 0.5, y}, {x, y - 0.5}, {x, y + 0.5}});
    }
    DrawnPoints hull = convexHull(std::move(grown));
    unscale(hull, scale);
    return hull;
}

DrawnEllipse drawnEllipse(const Ellipse& scaled, double scale)
{
    // Nothing is filled without a positive vertical radius, or (all rows
    // empty) with a negative horizontal one.
    if (!(scaled.ry > 0.0f) || !(scaled.rx >= 0.0f))
        return {centre(scaled.x) / scale, centre(scaled.y) / scale, 0.0, 0.0};
    return {centre(scaled.x) / scale, centre(scaled.y) / scale, scaled.rx / scale, scaled.ry / scale};
}

DrawnEllipse drawnCircle(const Circle& scaled, double scale)
{
    const double r = std::max(0.0, truncated(scaled.r));
    return {centre(scaled.x) / scale, centre(scaled.y) / scale, r / scale, r / scale};
}

DrawnEllipse drawnRotatedEllipse(const RotatedEllipse& scaled, double scale)
{
    // A negative radius turns the outline half a turn: the same points.
    return {scaled.x / scale, scaled.y / scale, (std::fabs(double{scaled.rx}) + 0.5) / scale,
            (std::fabs(double{scaled.ry}) + 0.5) / scale};
}

DrawnStroke drawnStroke(const std::vector<std::pair<float, float>>& path, float scale)
{
    DrawnStroke stroke;
    if (strokeDrawnAsBands(scale)) {
        // A path's last point is always a dot, the same as a line's of no
        // length: one is enough.
        for (const auto& band : getStrokeBands(path, scale)) {
            DrawnPoints polygon = drawnPolygon(band, scale);
            if (stroke.bands.empty() || stroke.bands.back() != polygon)
                stroke.bands.push_back(std::move(polygon));
        }
        return stroke;
    }
    for (const auto& point : path) {
        const std::pair<double, double> p{centre(point.first), centre(point.second)};
        if (stroke.points.empty() || stroke.points.back() != p)
            stroke.points.push_back(p);
    }
    double major = 0.0, length = 0.0;
    for (std::size_t i = 1; i < stroke.points.size(); ++i) {
        const double dx = std::fabs(stroke.points[i].first - stroke.points[i - 1].first);
        const double dy = std::fabs(stroke.points[i].second - stroke.points[i - 1].second);
        major += std::max(dx, dy);
        length += std::hypot(dx, dy);
    }
    // A lone pixel is as wide as it is long.
    stroke.width = (length > 0.0 ? major / length : 1.0) / scale;
    unscale(stroke.points, scale);
    return stroke;
}

} // namespace detail
} // namespace exporter
} // namespace primova
