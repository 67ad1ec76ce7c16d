// SPDX-License-Identifier: MIT
// shapes.cpp - kept shapes as plain JavaScript objects.
#include "shapes.h"

#include "crossing.h"

#include <primova/exporter/shapeserializer.h>
#include <primova/shape/shapekinds.h>

namespace primovaweb {

using emscripten::val;

// The raw data sits in a local vector that ends with this call, so the object must not keep a view
// of it.
val shapeObject(const primova::ShapeResult& result)
{
    const primova::ShapeTypes type = result.shape->getType();
    // A type without a table entry gives null; the object then has kind "unknown" but still its
    // numeric code.
    const primova::ShapeKindInfo* info = primova::findShapeKind(type);
    const std::vector<float> data = primova::getRawShapeData(*result.shape);
    return shapeValue(info ? info->name : "unknown", static_cast<std::uint32_t>(type), data.data(), data.size(),
                      result.color, result.score);
}

val shapeArray(const std::vector<primova::ShapeResult>& results, std::size_t from)
{
    val array = val::array();
    // With five results, from = 3 pushes results 3 and 4; from at or past the end gives an empty
    // array.
    for (std::size_t i = from; i < results.size(); ++i)
        array.call<void>("push", shapeObject(results[i]));
    return array;
}

} // namespace primovaweb
