// SPDX-License-Identifier: MIT
// primova/shape/ellipse.h - the Ellipse shape: centre and axis-aligned radii.
#pragma once

#include <memory>

#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

class PRIMOVA_API Ellipse : public Shape {
public:
    Ellipse() = default;
    Ellipse(float x, float y, float rx, float ry);

    std::shared_ptr<Shape> clone() const override;
    ShapeTypes getType() const override;

    float x = 0.0f;
    float y = 0.0f;
    float rx = 0.0f;
    float ry = 0.0f;
};

} // namespace primova
