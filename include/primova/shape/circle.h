// SPDX-License-Identifier: MIT
// primova/shape/circle.h - the Circle shape (circle kind).
#pragma once

#include <memory>

#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

class PRIMOVA_API Circle : public Shape {
public:
    Circle() = default;
    Circle(float x, float y, float r);

    std::shared_ptr<Shape> clone() const override;
    ShapeTypes getType() const override;

    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;
};

} // namespace primova
