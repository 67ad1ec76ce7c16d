// SPDX-License-Identifier: MIT
// render.cpp - re-rasterizing shapes at the output size.
#include "render.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <primova/bitmap/drawlines.h>
#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapes.h>

namespace primova_tool {

using primova::Scanline;
using Points = std::vector<std::pair<float, float>>;

std::shared_ptr<primova::Shape> scaledShape(const primova::Shape& shape, float f)
{
    std::shared_ptr<primova::Shape> copy = shape.clone();
    if (f == 1.0f)
        return copy;
    // The library's scale() works about each shape's own centre (and, for
    // polylines, pairwise); here every coordinate moves away from the origin.
    switch (copy->getType()) {
    case primova::RECTANGLE: {
        auto& s = static_cast<primova::Rectangle&>(*copy);
        s.x1 *= f, s.y1 *= f, s.x2 *= f, s.y2 *= f;
        break;
    }
    case primova::ROTATED_RECTANGLE: {
        auto& s = static_cast<primova::RotatedRectangle&>(*copy);
        s.x1 *= f, s.y1 *= f, s.x2 *= f, s.y2 *= f;
        break;
    }
    case primova::TRIANGLE: {
        auto& s = static_cast<primova::Triangle&>(*copy);
        s.x1 *= f, s.y1 *= f, s.x2 *= f, s.y2 *= f, s.x3 *= f, s.y3 *= f;
        break;
    }
    case primova::ELLIPSE: {
        auto& s = static_cast<primova::Ellipse&>(*copy);
        s.x *= f, s.y *= f, s.rx *= f, s.ry *= f;
        break;
    }
    case primova::ROTATED_ELLIPSE: {
        auto& s = static_cast<primova::RotatedEllipse&>(*copy);
        s.x *= f, s.y *= f, s.rx *= f, s.ry *= f;
        break;
    }
    case primova::CIRCLE: {
        auto& s = static_cast<primova::Circle&>(*copy);
        s.x *= f, s.y *= f, s.r *= f;
        break;
    }
    case primova::LINE: {
        auto& s = static_cast<primova::Line&>(*copy);
        s.x1 *= f, s.y1 *= f, s.x2 *= f, s.y2 *= f;
        break;
    }
    case primova::QUADRATIC_BEZIER: {
        auto& s = static_cast<primova::QuadraticBezier&>(*copy);
        s.cx *= f, s.cy *= f, s.x1 *= f, s.y1 *= f, s.x2 *= f, s.y2 *= f;
        break;
    }
    case primova::POLYLINE:
        for (auto& p : static_cast<primova::Polyline&>(*copy).points)
            p.first *= f, p.second *= f;
        break;
    }
    return copy;
}

namespace {

// The path a stroked kind follows, on the scaled grid.
Points strokePath(const primova::Shape& shape)
{
    switch (shape.getType()) {
    case primova::LINE: {
        const auto& s = static_cast<const primova::Line&>(shape);
        return {{s.x1, s.y1}, {s.x2, s.y2}};
    }
    case primova::QUADRATIC_BEZIER: {
        // The same 20 segments the rasterizer walks.
        const auto& s = static_cast<const primova::QuadraticBezier&>(shape);
        Points points;
        for (int i = 0; i <= 20; ++i) {
            const float t = static_cast<float>(i) / 20.0f;
            const float u = 1.0f - t;
            points.emplace_back(((s.x2 * t + s.cx * u) * t) + ((s.x1 * u + s.cx * t) * u),
                                ((s.y2 * t + s.cy * u) * t) + ((s.y1 * u + s.cy * t) * u));
        }
        return points;
    }
    case primova::POLYLINE:
        return static_cast<const primova::Polyline&>(shape).points;
    default:
        return {};
    }
}

// Sorts runs by row and start and joins those that overlap or touch, so
// that no pixel is blended twice.
std::vector<Scanline> mergeRuns(std::vector<Scanline> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Scanline& a, const Scanline& b) {
        return a.y != b.y ? a.y < b.y : a.x1 < b.x1;
    });
    std::vector<Scanline> merged;
    for (const Scanline& run : runs) {
        if (!merged.empty() && merged.back().y == run.y && run.x1 <= merged.back().x2 + 1)
            merged.back().x2 = std::max(merged.back().x2, run.x2);
        else
            merged.push_back(run);
    }
    return merged;
}

// A stroke of the given width along the path: one quadrilateral per segment,
// overlapping at the joints (the caller merges the runs).
// The polygon scan fills outline pixels too, which adds about a pixel, so
// the quadrilaterals are one pixel narrower than the stroke.
std::vector<Scanline> strokeRuns(const Points& path, float width)
{
    const float half = std::max(0.0f, (width - 1.0f) * 0.5f);
    std::vector<Scanline> runs;
    const auto add = [&](const std::vector<Scanline>& more) { runs.insert(runs.end(), more.begin(), more.end()); };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto p = path[i];
        const auto q = path[std::min(i + 1, path.size() - 1)];
        const float dx = q.first - p.first, dy = q.second - p.second;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length == 0.0f) { // a lone point: a square dot
            add(primova::scanlinesForPolygon({{p.first - half, p.second - half},
                                              {p.first + half, p.second - half},
                                              {p.first + half, p.second + half},
                                              {p.first - half, p.second + half}}));
            continue;
        }
        const float nx = -dy / length * half, ny = dx / length * half;
        add(primova::scanlinesForPolygon({{p.first + nx, p.second + ny},
                                          {q.first + nx, q.second + ny},
                                          {q.first - nx, q.second - ny},
                                          {p.first - nx, p.second - ny}}));
    }
    return runs;
}

bool isStroked(primova::ShapeTypes type)
{
    return type == primova::LINE || type == primova::QUADRATIC_BEZIER || type == primova::POLYLINE;
}

// Clipping keeps a run that lies wholly left or right of the picture as one
// pixel on the border; the search lives with that, but the outputs should
// look like the SVG, where such parts simply vanish. So shapes are
// rasterized with room to spare and the outside runs dropped first.
std::vector<Scanline> clipRuns(std::vector<Scanline> runs, ClipRect clip)
{
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&](const Scanline& r) { return r.x2 < clip.xMin || r.x1 >= clip.xMax; }),
               runs.end());
    return primova::trimScanlines(runs, clip.xMin, clip.yMin, clip.xMax, clip.yMax);
}

constexpr std::int32_t room = 1 << 20;

} // namespace

std::vector<Scanline> rasterizeScaled(const primova::Shape& shape, float factor, ClipRect clip)
{
    const std::shared_ptr<primova::Shape> scaled = scaledShape(shape, factor);
    if (factor > 1.0f && isStroked(scaled->getType()))
        return mergeRuns(clipRuns(strokeRuns(strokePath(*scaled), factor), clip));
    return clipRuns(primova::rasterize(*scaled, clip.xMin - room, clip.yMin - room, clip.xMax + room, clip.yMax + room),
                    clip);
}

void drawResults(const std::vector<primova::ShapeResult>& results, float factor, ClipRect clip, RgbaImage& canvas)
{
    primova::Bitmap bitmap = canvas.bitmap();
    for (const primova::ShapeResult& result : results)
        primova::drawLines(bitmap, result.color, rasterizeScaled(*result.shape, factor, clip));
}

} // namespace primova_tool
