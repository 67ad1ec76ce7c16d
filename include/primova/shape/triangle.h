// SPDX-License-Identifier: MIT
// primova/shape/triangle.h - the Triangle shape (triangle kind).
#pragma once

#include <memory>

#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

// Holds three corners as plain public floats, all 0 until set; clone() and getType() override base
// versions that throw, and the setup, mutate and rasterize slots are inherited from Shape.
class PRIMOVA_API Triangle : public Shape {
public:
    Triangle() = default;
    Triangle(float x1, float y1, float x2, float y2, float x3, float y3);

    std::shared_ptr<Shape> clone() const override;
    ShapeTypes getType() const override;

    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float x3 = 0.0f;
    float y3 = 0.0f;
};

} // namespace primova
