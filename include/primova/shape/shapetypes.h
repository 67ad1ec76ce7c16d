// SPDX-License-Identifier: MIT
// primova/shape/shapetypes.h - the nine shape kinds, one bit each.
//
// A ShapeTypes value is also a set of kinds:
//   static_cast<primova::ShapeTypes>(primova::CIRCLE | primova::LINE)
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <primova/export.h>

namespace primova {

enum ShapeTypes : std::uint32_t {
    RECTANGLE = 1,
    ROTATED_RECTANGLE = 2,
    TRIANGLE = 4,
    ELLIPSE = 8,
    ROTATED_ELLIPSE = 16,
    CIRCLE = 32,
    LINE = 64,
    QUADRATIC_BEZIER = 128,
    POLYLINE = 256
};

// Every kind at once: what an options value's shapeKinds holds by default.
constexpr ShapeTypes allShapeKinds = static_cast<ShapeTypes>(511);

// The nine kinds with their names ("rectangle", ..., "polyline"), ascending value.
PRIMOVA_API extern const std::vector<std::pair<ShapeTypes, std::string>> shapeTypeNames;
// The nine kinds in ascending value; random kind draws index into it.
PRIMOVA_API extern const std::vector<ShapeTypes> allShapes;

} // namespace primova
