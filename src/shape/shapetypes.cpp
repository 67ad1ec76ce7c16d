// SPDX-License-Identifier: MIT
// shapetypes.cpp - the kind registry.
#include <primova/shape/shapetypes.h>

namespace primova {

const std::vector<std::pair<ShapeTypes, std::string>> shapeTypeNames = {
    {RECTANGLE, "rectangle"},
    {ROTATED_RECTANGLE, "rotated_rectangle"},
    {TRIANGLE, "triangle"},
    {ELLIPSE, "ellipse"},
    {ROTATED_ELLIPSE, "rotated_ellipse"},
    {CIRCLE, "circle"},
    {LINE, "line"},
    {QUADRATIC_BEZIER, "quadratic_bezier"},
    {POLYLINE, "polyline"},
};

const std::vector<ShapeTypes> allShapes = {RECTANGLE, ROTATED_RECTANGLE, TRIANGLE,         ELLIPSE, ROTATED_ELLIPSE,
                                           CIRCLE,    LINE,              QUADRATIC_BEZIER, POLYLINE};

} // namespace primova
