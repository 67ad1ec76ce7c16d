// SPDX-License-Identifier: MIT
// shapes.cpp - kept shapes as plain JavaScript objects.
#include "shapes.h"

#include <primova/exporter/shapeserializer.h>
#include <primova/shape/shapekinds.h>

namespace primovaweb {

using emscripten::val;

// Copies a result value by value into a new JavaScript object that holds no reference to the C++
// shape; shapeArray builds its lists from these.
val shapeObject(const primova::ShapeResult& result)
{
    // The shape is dereferenced unchecked, so result.shape must not be null.
    const primova::ShapeTypes type = result.shape->getType();
    const primova::ShapeKindInfo* info = primova::findShapeKind(type);
    val shape = val::object();
    // A null lookup still gives an object: the name becomes "unknown" and type keeps the numeric
    // code.
    shape.set("kind", val(info ? info->name : "unknown"));
    shape.set("type", val(static_cast<std::uint32_t>(type)));
    val data = val::array();
    for (const float value : primova::getRawShapeData(*result.shape))
        data.call<void>("push", val(static_cast<double>(value)));
    shape.set("data", data);
    val color = val::array();
    for (const std::uint8_t channel : {result.color.r, result.color.g, result.color.b, result.color.a})
        color.call<void>("push", val(static_cast<std::uint32_t>(channel)));
    shape.set("color", color);
    shape.set("score", val(result.score));
    return shape;
}

// Converts from index from to the end: five results with from = 3 give two objects, and from = 5
// or more gives an empty array.
val shapeArray(const std::vector<primova::ShapeResult>& results, std::size_t from)
{
    val array = val::array();
    for (std::size_t i = from; i < results.size(); ++i)
        array.call<void>("push", shapeObject(results[i]));
    return array;
}

} // namespace primovaweb
