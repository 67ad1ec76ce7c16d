// SPDX-License-Identifier: MIT
// kindtable_p.h - the nine kinds at compile time, and the one dispatcher.
//
// Everything that differs between kinds only by which class and which
// fields it has follows from KindTraits<T>: the kind's code and name,
// whether it is drawn as a stroke, and its float fields in declaration order
// with how each moves when the picture is scaled (a Polyline has a point
// list instead). The runtime table of <primova/shape/shapekinds.h> is built
// from these traits, so the two cannot disagree.
//
// visitShape(shape, f) calls f with the shape as its own class and returns
// false for a type that is none of the nine; callers report that themselves,
// so a failed check names their own source file. withKind(kind, f) calls
// f(T*) with a null pointer of the kind's class, for code that has no shape
// object yet.
#pragma once

#include <array>
#include <type_traits>
#include <cstddef>
#include <utility>

#include <primova/shape/shapekinds.h>
#include <primova/shape/shapes.h>

#include "fatal_p.h"

namespace primova {
namespace detail {

template <typename T>
struct FieldOf {
    const char* name;
    float T::*member;
    FieldRole role;
};

template <typename T>
struct KindTraits;

template <>
struct KindTraits<Rectangle> {
    static constexpr ShapeTypes code = RECTANGLE;
    static constexpr const char* name = "rectangle";
    static constexpr bool stroked = false;
    static constexpr std::array<FieldOf<Rectangle>, 4> fields{{{"x1", &Rectangle::x1, FieldRole::X},
                                                                {"y1", &Rectangle::y1, FieldRole::Y},
                                                                {"x2", &Rectangle::x2, FieldRole::X},
                                                                {"y2", &Rectangle::y2, FieldRole::Y}}};
};

template <>
struct KindTraits<RotatedRectangle> {
    static constexpr ShapeTypes code = ROTATED_RECTANGLE;
    static constexpr const char* name = "rotated_rectangle";
    static constexpr bool stroked = false;
    static constexpr std::array<FieldOf<RotatedRectangle>, 5> fields{
        {{"x1", &RotatedRectangle::x1, FieldRole::X},
         {"y1", &RotatedRectangle::y1, FieldRole::Y},
         {"x2", &RotatedRectangle::x2, FieldRole::X},
         {"y2", &RotatedRectangle::y2, FieldRole::Y},
         {"angle", &RotatedRectangle::angle, FieldRole::Angle}}};
};

template <>
struct KindTraits<Triangle> {
    static constexpr ShapeTypes code = TRIANGLE;
    static constexpr const char* name = "triangle";
    static constexpr bool stroked = false;
    static constexpr std::array<FieldOf<Triangle>, 6> fields{{{"x1", &Triangle::x1, FieldRole::X},
                                                               {"y1", &Triangle::y1, FieldRole::Y},
                                                               {"x2", &Triangle::x2, FieldRole::X},
                                                               {"y2", &Triangle::y2, FieldRole::Y},
                                                               {"x3", &Triangle::x3, FieldRole::X},
                                                               {"y3", &Triangle::y3, FieldRole::Y}}};
};

template <>
struct KindTraits<Ellipse> {
    static constexpr ShapeTypes code = ELLIPSE;
    static constexpr const char* name = "ellipse";
    static constexpr bool stroked = false;
    static constexpr std::array<FieldOf<Ellipse>, 4> fields{{{"x", &Ellipse::x, FieldRole::X},
                                                              {"y", &Ellipse::y, FieldRole::Y},
                                                              {"rx", &Ellipse::rx, FieldRole::Length},
                                                              {"ry", &Ellipse::ry, FieldRole::Length}}};
};

template <>
struct KindTraits<RotatedEllipse> {
    static constexpr ShapeTypes code = ROTATED_ELLIPSE;
    static constexpr const char* name = "rotated_ellipse";
    static constexpr bool stroked = false;
    static constexpr std::array<FieldOf<RotatedEllipse>, 5> fields{
        {{"x", &RotatedEllipse::x, FieldRole::X},
         {"y", &RotatedEllipse::y, FieldRole::Y},
         {"rx", &RotatedEllipse::rx, FieldRole::Length},
         {"ry", &RotatedEllipse::ry, FieldRole::Length},
         {"angle", &RotatedEllipse::angle, FieldRole::Angle}}};
};

template <>
struct KindTraits<Circle> {
    static constexpr ShapeTypes code = CIRCLE;
    static constexpr const char* name = "circle";
    static constexpr bool stroked = false;
    static constexpr std::array<FieldOf<Circle>, 3> fields{{{"x", &Circle::x, FieldRole::X},
                                                             {"y", &Circle::y, FieldRole::Y},
                                                             {"r", &Circle::r, FieldRole::Length}}};
};

template <>
struct KindTraits<Line> {
    static constexpr ShapeTypes code = LINE;
    static constexpr const char* name = "line";
    static constexpr bool stroked = true;
    static constexpr std::array<FieldOf<Line>, 4> fields{{{"x1", &Line::x1, FieldRole::X},
                                                           {"y1", &Line::y1, FieldRole::Y},
                                                           {"x2", &Line::x2, FieldRole::X},
                                                           {"y2", &Line::y2, FieldRole::Y}}};
};

template <>
struct KindTraits<QuadraticBezier> {
    static constexpr ShapeTypes code = QUADRATIC_BEZIER;
    static constexpr const char* name = "quadratic_bezier";
    static constexpr bool stroked = true;
    static constexpr std::array<FieldOf<QuadraticBezier>, 6> fields{{{"cx", &QuadraticBezier::cx, FieldRole::X},
                                                                      {"cy", &QuadraticBezier::cy, FieldRole::Y},
                                                                      {"x1", &QuadraticBezier::x1, FieldRole::X},
                                                                      {"y1", &QuadraticBezier::y1, FieldRole::Y},
                                                                      {"x2", &QuadraticBezier::x2, FieldRole::X},
                                                                      {"y2", &QuadraticBezier::y2, FieldRole::Y}}};
};

// A point list: its fields are x, y pairs, as many as it has points.
template <>
struct KindTraits<Polyline> {
    static constexpr ShapeTypes code = POLYLINE;
    static constexpr const char* name = "polyline";
    static constexpr bool stroked = true;
    static constexpr std::array<FieldOf<Polyline>, 0> fields{};
};

// Calls f(T*) for each kind, in ascending code.
template <typename F>
inline void forEachKind(F&& f)
{
    f(static_cast<Rectangle*>(nullptr));
    f(static_cast<RotatedRectangle*>(nullptr));
    f(static_cast<Triangle*>(nullptr));
    f(static_cast<Ellipse*>(nullptr));
    f(static_cast<RotatedEllipse*>(nullptr));
    f(static_cast<Circle*>(nullptr));
    f(static_cast<Line*>(nullptr));
    f(static_cast<QuadraticBezier*>(nullptr));
    f(static_cast<Polyline*>(nullptr));
}

// Calls visit(T*) with a null pointer of the class of the kind; the kind
// must be one of the nine.
template <typename Visit>
inline decltype(auto) withKind(ShapeTypes kind, Visit&& visit)
{
    switch (kind) {
    case RECTANGLE:
        return visit(static_cast<Rectangle*>(nullptr));
    case ROTATED_RECTANGLE:
        return visit(static_cast<RotatedRectangle*>(nullptr));
    case TRIANGLE:
        return visit(static_cast<Triangle*>(nullptr));
    case ELLIPSE:
        return visit(static_cast<Ellipse*>(nullptr));
    case ROTATED_ELLIPSE:
        return visit(static_cast<RotatedEllipse*>(nullptr));
    case CIRCLE:
        return visit(static_cast<Circle*>(nullptr));
    case LINE:
        return visit(static_cast<Line*>(nullptr));
    case QUADRATIC_BEZIER:
        return visit(static_cast<QuadraticBezier*>(nullptr));
    case POLYLINE:
        return visit(static_cast<Polyline*>(nullptr));
    }
    PRIMOVA_CHECK(0 && "Bad shape type");
    return visit(static_cast<Rectangle*>(nullptr));
}

inline bool isKind(ShapeTypes kind)
{
    switch (kind) {
    case RECTANGLE:
    case ROTATED_RECTANGLE:
    case TRIANGLE:
    case ELLIPSE:
    case ROTATED_ELLIPSE:
    case CIRCLE:
    case LINE:
    case QUADRATIC_BEZIER:
    case POLYLINE:
        return true;
    }
    return false;
}

// Calls f(T&) with the shape as the class of its getType(), which is asked
// once; false (and no call) for a type that is none of the nine.
template <typename S, typename F>
inline bool visitShape(S& shape, F&& f)
{
    const ShapeTypes kind = shape.getType();
    if (!isKind(kind))
        return false;
    withKind(kind, [&](auto* type) {
        using T = std::remove_pointer_t<decltype(type)>;
        using Q = std::conditional_t<std::is_const<S>::value, const T, T>;
        f(static_cast<Q&>(shape));
    });
    return true;
}

// Copies the geometry only, field by field: the search's values never have
// slots, and a Polyline keeps its point capacity.
template <typename T>
inline void copyGeometry(T& to, const T& from)
{
    for (const auto& field : KindTraits<T>::fields)
        to.*field.member = from.*field.member;
}
inline void copyGeometry(Polyline& to, const Polyline& from)
{
    to.points = from.points;
}

// The fields in declaration order, a Polyline's points flattened.
template <typename T, typename F>
inline void forEachFieldValue(const T& shape, F&& f)
{
    for (const auto& field : KindTraits<T>::fields)
        f(shape.*field.member, field.role);
}
template <typename F>
inline void forEachFieldValue(const Polyline& shape, F&& f)
{
    for (const auto& point : shape.points) {
        f(point.first, FieldRole::X);
        f(point.second, FieldRole::Y);
    }
}

// Every field value passed through f(value, role), in place.
template <typename T, typename F>
inline void transformFields(T& shape, F&& f)
{
    for (const auto& field : KindTraits<T>::fields)
        shape.*field.member = f(shape.*field.member, field.role);
}
template <typename F>
inline void transformFields(Polyline& shape, F&& f)
{
    for (auto& point : shape.points) {
        point.first = f(point.first, FieldRole::X);
        point.second = f(point.second, FieldRole::Y);
    }
}

} // namespace detail
} // namespace primova
