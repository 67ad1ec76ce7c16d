// SPDX-License-Identifier: MIT
// primova/shape/polyline.h - the Polyline shape: points in drawing order.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

class PRIMOVA_API Polyline : public Shape {
public:
    Polyline() = default;
    explicit Polyline(const std::vector<std::pair<float, float>>& points);

    std::shared_ptr<Shape> clone() const override;
    ShapeTypes getType() const override;

    std::vector<std::pair<float, float>> points;
};

} // namespace primova
