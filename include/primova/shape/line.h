// SPDX-License-Identifier: MIT
// primova/shape/line.h - the Line shape (line kind).
#pragma once

#include <memory>

#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

class PRIMOVA_API Line : public Shape {
public:
    Line() = default;
    Line(float x1, float y1, float x2, float y2);

    std::shared_ptr<Shape> clone() const override;
    ShapeTypes getType() const override;

    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};

} // namespace primova
