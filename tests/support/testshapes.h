// SPDX-License-Identifier: MIT
// testshapes.h - a caller's own shape creator for the search and model tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <primova/primova.h>

namespace primova_test {

// Axis-aligned rectangles drawn with the thread's random source inside a
// w x h image, rasterized to rows y1..y2 and columns x1..x2. A mutation moves
// one corner coordinate by up to `step` pixels.
inline primova::ShapeCreator randomRectangles(std::int32_t w, std::int32_t h, std::int32_t step)
{
    using namespace primova;
    return [w, h, step] {
        auto shape = std::make_shared<Rectangle>();
        shape->setup = [w, h](Shape& s) {
            auto& r = static_cast<Rectangle&>(s);
            r.x1 = float(commonutil::randomRange(0, w - 1));
            r.y1 = float(commonutil::randomRange(0, h - 1));
            r.x2 = float(commonutil::randomRange(0, w - 1));
            r.y2 = float(commonutil::randomRange(0, h - 1));
        };
        shape->mutate = [w, h, step](Shape& s) {
            auto& r = static_cast<Rectangle&>(s);
            float* corner[] = {&r.x1, &r.y1, &r.x2, &r.y2};
            const std::int32_t i = commonutil::randomRange(0, 3);
            const std::int32_t limit = (i % 2 == 0 ? w : h) - 1;
            *corner[i] = float(std::max(0, std::min(limit, std::int32_t(*corner[i]) +
                                                               commonutil::randomRange(-step, step))));
        };
        shape->rasterize = [](const Shape& s) {
            const auto& r = static_cast<const Rectangle&>(s);
            std::vector<Scanline> lines;
            const std::int32_t x1 = std::min(std::int32_t(r.x1), std::int32_t(r.x2));
            const std::int32_t x2 = std::max(std::int32_t(r.x1), std::int32_t(r.x2));
            const std::int32_t y1 = std::min(std::int32_t(r.y1), std::int32_t(r.y2));
            const std::int32_t y2 = std::max(std::int32_t(r.y1), std::int32_t(r.y2));
            for (std::int32_t y = y1; y <= y2; ++y)
                lines.emplace_back(y, x1, x2);
            return lines;
        };
        return shape;
    };
}

} // namespace primova_test
