// SPDX-License-Identifier: MIT
// primova/shape/rotatedrectangle.h - the RotatedRectangle shape (rotated rectangle; angle in degrees about the centre).
#pragma once

#include <memory>

#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

class PRIMOVA_API RotatedRectangle : public Shape {
public:
    RotatedRectangle() = default;
    RotatedRectangle(float x1, float y1, float x2, float y2, float angle);

    std::shared_ptr<Shape> clone() const override;
    ShapeTypes getType() const override;

    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float angle = 0.0f;
};

} // namespace primova
