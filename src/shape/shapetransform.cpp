// SPDX-License-Identifier: MIT
// shapetransform.cpp - translate, scale and rotate for callers.
//
// All geometry is single precision in the order written, so a caller that
// transforms the same shape gets the same floats on every build. Nothing here
// draws random numbers or touches a shape's behaviour slots.
#include <primova/shape/shapemutator.h>

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "fatal_p.h"
#include "shape/kindtable_p.h"

namespace primova {
namespace {

// Moves (x, y) toward or away from (mx, my) by factor.
void scaleAbout(float& x, float& y, float mx, float my, float factor)
{
    x = (x - mx) * factor + mx;
    y = (y - my) * factor + my;
}

// Scales the segment (ax, ay)-(bx, by) about its midpoint. Float addition
// commutes exactly, so the order of the two ends does not matter.
void scaleAboutMidpoint(float& ax, float& ay, float& bx, float& by, float factor)
{
    const float mx = (ax + bx) * 0.5f;
    const float my = (ay + by) * 0.5f;
    scaleAbout(ax, ay, mx, my, factor);
    scaleAbout(bx, by, mx, my, factor);
}

// Moves every x field by dx and every y field by dy (a Polyline's points
// too); lengths and angles stay.
template <class T>
void translateFields(T& shape, float dx, float dy)
{
    detail::transformFields(shape, [&](float value, FieldRole role) {
        return role == FieldRole::X ? value + dx : role == FieldRole::Y ? value + dy : value;
    });
}

// The ellipse kinds: radii scale, the centre and the angle stay.
template <class Oval>
void scaleRadii(Oval& shape, float factor)
{
    shape.rx = shape.rx * factor;
    shape.ry = shape.ry * factor;
}

// Turns (x, y) about the origin; s and c are the sine and cosine of the angle.
void rotateAboutOrigin(float& x, float& y, float s, float c)
{
    const float rx = x * c - y * s;
    const float ry = x * s + y * c;
    x = rx;
    y = ry;
}

// Adds degrees to an angle and wraps it into [0, 360). The final 0 + a turns
// a negative zero into a positive one, so a full turn always reads as 0.
float wrapDegrees(float angle, float delta)
{
    float a = delta + angle;
    a = std::fmod(a, 360.0f);
    a = std::fmod(a + 360.0f, 360.0f);
    return 0.0f + a;
}

} // namespace

// --- translate -------------------------------------------------------------

void translate(Rectangle& shape, float dx, float dy)
{
    translateFields(shape, dx, dy);
}

void translate(RotatedRectangle& shape, float dx, float dy)
{
    translateFields(shape, dx, dy);
}

void translate(Triangle& shape, float dx, float dy)
{
    translateFields(shape, dx, dy);
}

void translate(Ellipse& shape, float dx, float dy)
{
    translateFields(shape, dx, dy);
}

void translate(RotatedEllipse& shape, float dx, float dy)
{
    translateFields(shape, dx, dy);
}

void translate(Circle& shape, float dx, float dy)
{
    translateFields(shape, dx, dy);
}

void translate(Line& shape, float dx, float dy)
{
    translateFields(shape, dx, dy);
}

void translate(QuadraticBezier& shape, float dx, float dy)
{
    translateFields(shape, dx, dy);
}

void translate(Polyline& shape, float dx, float dy)
{
    translateFields(shape, dx, dy);
}

void translate(Shape& shape, float dx, float dy)
{
    if (!detail::visitShape(shape, [&](auto& s) { translate(s, dx, dy); }))
        PRIMOVA_CHECK(0 && "Bad shape type");
}

// --- scale -----------------------------------------------------------------

void scale(Rectangle& shape, float factor)
{
    scaleAboutMidpoint(shape.x1, shape.y1, shape.x2, shape.y2, factor);
}

void scale(RotatedRectangle& shape, float factor)
{
    scaleAboutMidpoint(shape.x1, shape.y1, shape.x2, shape.y2, factor);
}

void scale(Triangle& shape, float factor)
{
    // A division by 3, not a multiplication by a rounded third.
    const float mx = ((shape.x1 + shape.x2) + shape.x3) / 3.0f;
    const float my = ((shape.y1 + shape.y2) + shape.y3) / 3.0f;
    scaleAbout(shape.x1, shape.y1, mx, my, factor);
    scaleAbout(shape.x2, shape.y2, mx, my, factor);
    scaleAbout(shape.x3, shape.y3, mx, my, factor);
}

void scale(Ellipse& shape, float factor)
{
    scaleRadii(shape, factor);
}

void scale(RotatedEllipse& shape, float factor)
{
    scaleRadii(shape, factor);
}

void scale(Circle& shape, float factor)
{
    shape.r = factor * shape.r;
}

void scale(Line& shape, float factor)
{
    scaleAboutMidpoint(shape.x1, shape.y1, shape.x2, shape.y2, factor);
}

void scale(QuadraticBezier& shape, float factor)
{
    // Like a triangle: all three points about their centroid, summed in the
    // order start, control, end.
    const float mx = ((shape.x1 + shape.cx) + shape.x2) / 3.0f;
    const float my = ((shape.y1 + shape.cy) + shape.y2) / 3.0f;
    scaleAbout(shape.x1, shape.y1, mx, my, factor);
    scaleAbout(shape.cx, shape.cy, mx, my, factor);
    scaleAbout(shape.x2, shape.y2, mx, my, factor);
}

void scale(Polyline& shape, float factor)
{
    auto& points = shape.points;
    const std::size_t n = points.size();
    if (n == 0) {
        return;
    }
    std::vector<std::pair<float, float>> scaled;
    scaled.reserve(n);
    for (std::size_t i = 0; i < n; i += 2) {
        if (i == n - 1) {
            // A lone last point is scaled about itself, which leaves it
            // exactly where it is; the polyline keeps all its points.
            scaled.push_back(points[i]);
            break;
        }
        auto p = points[i];
        auto q = points[i + 1];
        scaleAboutMidpoint(p.first, p.second, q.first, q.second, factor);
        scaled.push_back(p);
        scaled.push_back(q);
    }
    points = std::move(scaled);
}

void scale(Shape& shape, float factor)
{
    if (!detail::visitShape(shape, [&](auto& s) { scale(s, factor); }))
        PRIMOVA_CHECK(0 && "Bad shape type");
}

// --- rotate ----------------------------------------------------------------

void rotate(Line& shape, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float mx = (shape.x1 + shape.x2) * 0.5f;
    const float my = (shape.y1 + shape.y2) * 0.5f;
    translate(shape, -mx, -my);
    rotateAboutOrigin(shape.x1, shape.y1, s, c);
    rotateAboutOrigin(shape.x2, shape.y2, s, c);
    translate(shape, mx, my);
}

void rotate(Triangle& shape, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float mx = ((shape.x1 + shape.x2) + shape.x3) / 3.0f;
    const float my = ((shape.y1 + shape.y2) + shape.y3) / 3.0f;
    translate(shape, -mx, -my);
    rotateAboutOrigin(shape.x1, shape.y1, s, c);
    rotateAboutOrigin(shape.x2, shape.y2, s, c);
    rotateAboutOrigin(shape.x3, shape.y3, s, c);
    translate(shape, mx, my);
}

void rotate(RotatedRectangle& shape, float angle)
{
    shape.angle = wrapDegrees(shape.angle, angle);
}

void rotate(RotatedEllipse& shape, float angle)
{
    shape.angle = wrapDegrees(shape.angle, angle);
}

void rotate(Shape& shape, float angle)
{
    // Kinds without an orientation (and foreign kinds) are left as they are.
    detail::visitShape(shape, [&](auto& s) {
        using T = std::remove_reference_t<decltype(s)>;
        if constexpr (std::is_same<T, RotatedRectangle>::value || std::is_same<T, Triangle>::value ||
                      std::is_same<T, RotatedEllipse>::value || std::is_same<T, Line>::value)
            rotate(s, angle);
    });
}

} // namespace primova
