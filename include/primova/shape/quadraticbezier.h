// SPDX-License-Identifier: MIT
// primova/shape/quadraticbezier.h - the QuadraticBezier shape: control point (cx, cy) first, then start (x1, y1) and end (x2, y2).
#pragma once

#include <memory>

#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

class PRIMOVA_API QuadraticBezier : public Shape {
public:
    QuadraticBezier() = default;
    QuadraticBezier(float cx, float cy, float x1, float y1, float x2, float y2);

    std::shared_ptr<Shape> clone() const override;
    ShapeTypes getType() const override;

    float cx = 0.0f;
    float cy = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};

} // namespace primova
