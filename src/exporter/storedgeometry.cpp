// SPDX-License-Identifier: MIT
// storedgeometry.cpp - each shape's element with its fields as held, as
// exportSVG has always written them.
#include "exporter/svggeometry_p.h"

#include <algorithm>
#include <cmath>

#include <primova/rasterizer/rasterizer.h>

#include "shape/kindtable_p.h"

namespace primova {
namespace exporter {
namespace detail {
namespace {

ElementGeometry points(const char* tag, const std::vector<std::pair<float, float>>& outline, bool tight)
{
    ElementGeometry element;
    element.form = ElementGeometry::Form::POINTS;
    element.tag = tag;
    element.points = outline;
    element.tight = tight;
    return element;
}

ElementGeometry describe(const Rectangle& s, RotatedEllipseSvgForm)
{
    const float xMin = std::fmin(s.x1, s.x2);
    const float yMin = std::fmin(s.y1, s.y2);
    // Width and height are float differences, rounded before widening.
    const float width = std::fmax(s.x1, s.x2) - xMin;
    const float height = std::fmax(s.y1, s.y2) - yMin;
    return numberElement("rect", BOX_NAMES, {xMin, yMin, width, height});
}

// The same corners that the rasterizer fills. The polygons of the rotated
// kinds have always closed without a space, and written documents stay as
// they are.
ElementGeometry describe(const RotatedRectangle& s, RotatedEllipseSvgForm)
{
    return points("polygon", getCornerPoints(s), true);
}

ElementGeometry describe(const Triangle& s, RotatedEllipseSvgForm)
{
    return points("polygon", {{s.x1, s.y1}, {s.x2, s.y2}, {s.x3, s.y3}}, false);
}

ElementGeometry describe(const Ellipse& s, RotatedEllipseSvgForm)
{
    return numberElement("ellipse", ELLIPSE_NAMES, {s.x, s.y, s.rx, s.ry});
}

ElementGeometry describe(const RotatedEllipse& s, RotatedEllipseSvgForm form)
{
    // The 20-point outline that the rasterizer fills.
    if (form == RotatedEllipseSvgForm::POINT_POLYGON)
        return points("polygon", getPointsOnRotatedEllipse(s, 20), true);
    ElementGeometry element;
    if (form != RotatedEllipseSvgForm::GROUP_TRANSFORM)
        return element;
    element = numberElement("ellipse", ELLIPSE_NAMES, {s.x, s.y, s.rx, s.ry});
    element.form = ElementGeometry::Form::TURNED_ELLIPSE;
    element.angle = s.angle;
    return element;
}

ElementGeometry describe(const Circle& s, RotatedEllipseSvgForm)
{
    return numberElement("circle", CIRCLE_NAMES, {s.x, s.y, s.r});
}

ElementGeometry describe(const Line& s, RotatedEllipseSvgForm)
{
    ElementGeometry element = numberElement("line", LINE_NAMES, {s.x1, s.y1, s.x2, s.y2});
    element.stroke = true;
    return element;
}

ElementGeometry describe(const QuadraticBezier& s, RotatedEllipseSvgForm)
{
    ElementGeometry element;
    element.form = ElementGeometry::Form::CURVE;
    element.tag = "path";
    const double values[6] = {s.x1, s.y1, s.cx, s.cy, s.x2, s.y2};
    std::copy(values, values + 6, element.values);
    element.stroke = true;
    return element;
}

ElementGeometry describe(const Polyline& s, RotatedEllipseSvgForm)
{
    ElementGeometry element = points("polyline", s.points, false);
    element.stroke = true;
    return element;
}

} // namespace

bool storedGeometry(const Shape& shape, RotatedEllipseSvgForm form, ElementGeometry& element)
{
    return primova::detail::visitShape(shape, [&](const auto& s) { element = describe(s, form); });
}

} // namespace detail
} // namespace exporter
} // namespace primova
