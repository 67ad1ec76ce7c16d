// SPDX-License-Identifier: MIT
// primova/shape/rotatedellipse.h - the RotatedEllipse shape (centre, radii, angle in degrees).
#pragma once

#include <memory>

#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

class PRIMOVA_API RotatedEllipse : public Shape {
public:
    RotatedEllipse() = default;
    RotatedEllipse(float x, float y, float rx, float ry, float angle);

    std::shared_ptr<Shape> clone() const override;
    ShapeTypes getType() const override;

    float x = 0.0f;
    float y = 0.0f;
    float rx = 0.0f;
    float ry = 0.0f;
    float angle = 0.0f;
};

} // namespace primova
