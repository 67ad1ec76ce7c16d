// SPDX-License-Identifier: MIT
// render_test.cpp - the runs the outputs draw each shape with: the same as
// when shapes were rasterized with 2^20 pixels of room around the picture
// and strokes scan converted unclipped, and cheap for hostile values.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <primova/image/render.h>
#include <primova/primova.h>
#include <primova/shape/shapekinds.h>

using primova::Scanline;
using primova::image::ClipRect;
using Runs = std::vector<Scanline>;
using Points = std::vector<std::pair<float, float>>;

namespace {

// Compares the runs rasterizeScaled gives for a shape with those of a plain reference built here,
// and checks that gigantic shapes give only runs inside the clip. The reference, roomyRender,
// scales the shape, collects runs far beyond the clip, then cuts them with clipped and, for
// enlarged strokes, joins them with merged. Random shapes from a fixed seed feed both sides, and
// the two lists must agree run by run, order included.
Runs merged(Runs runs)
{
    std::sort(runs.begin(), runs.end(),
              [](const Scanline& a, const Scanline& b) { return a.y != b.y ? a.y < b.y : a.x1 < b.x1; });
    Runs out;
    for (const Scanline& run : runs) {
        // x2 is the last pixel of a run, so 2 to 4 and 5 to 9 on one row join into 2 to 9, while 2
        // to 4 and 6 to 9 stay apart. The maximum keeps the longer end when a run lies inside the
        // one before. Joining only with the last run is enough because the runs are sorted.
        if (!out.empty() && out.back().y == run.y && run.x1 <= out.back().x2 + 1)
            out.back().x2 = std::max(out.back().x2, run.x2);
        else
            out.push_back(run);
    }
    return out;
}

Runs clipped(Runs runs, ClipRect clip)
{
    // Drops runs wholly left or right of the clip before the rest is trimmed. xMax is exclusive
    // and x2 inclusive: with a clip from 0 to 60, a run starting at 60 goes and one ending at 0
    // stays.
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&](const Scanline& r) { return r.x2 < clip.xMin || r.x1 >= clip.xMax; }),
               runs.end());
    return primova::trimScanlines(runs, clip.xMin, clip.yMin, clip.xMax, clip.yMax);
}

// The renderer as it was: 2^20 pixels of room, strokes unclipped.
Runs roomyRender(const primova::Shape& shape, float factor, ClipRect clip)
{
    const auto scaled = primova::image::scaledShape(shape, factor);
    if (factor > 1.0f && primova::findShapeKind(scaled->getType())->stroked) {
        Runs runs;
        // A stroke can consist of several bands. Their runs are gathered first and merged once at
        // the end, so pixels covered by two bands appear in one run.
        for (const Points& band : primova::getStrokeBands(primova::getStrokePath(*scaled), factor)) {
            const Runs more = primova::scanlinesForPolygon(band);
            runs.insert(runs.end(), more.begin(), more.end());
        }
        return merged(clipped(runs, clip));
    }
    const std::int32_t room = 1 << 20;
    return clipped(primova::rasterize(*scaled, clip.xMin - room, clip.yMin - room, clip.xMax + room, clip.yMax + room),
                   clip);
}

std::shared_ptr<primova::Shape> randomShape(std::mt19937& random, primova::ShapeTypes kind)
{
    // The ranges reach past the 60 x 45 picture on every side, so shapes lie inside, across and
    // outside its edges. Sizes may be zero or slightly negative. Each case depends on all the
    // draws before it, so repeating one means running the loops from the start.
    std::uniform_real_distribution<float> x(-30.0f, 90.0f), y(-30.0f, 75.0f), size(-2.0f, 40.0f), angle(0.0f, 360.0f);
    switch (kind) {
    case primova::RECTANGLE:
        return std::make_shared<primova::Rectangle>(x(random), y(random), x(random), y(random));
    case primova::ROTATED_RECTANGLE:
        return std::make_shared<primova::RotatedRectangle>(x(random), y(random), x(random), y(random), angle(random));
    case primova::TRIANGLE:
        return std::make_shared<primova::Triangle>(x(random), y(random), x(random), y(random), x(random), y(random));
    case primova::ELLIPSE:
        return std::make_shared<primova::Ellipse>(x(random), y(random), size(random), size(random));
    case primova::ROTATED_ELLIPSE:
        return std::make_shared<primova::RotatedEllipse>(x(random), y(random), size(random), size(random),
                                                         angle(random));
    case primova::CIRCLE:
        return std::make_shared<primova::Circle>(x(random), y(random), size(random));
    case primova::LINE:
        return std::make_shared<primova::Line>(x(random), y(random), x(random), y(random));
    case primova::QUADRATIC_BEZIER:
        return std::make_shared<primova::QuadraticBezier>(x(random), y(random), x(random), y(random), x(random),
                                                          y(random));
    case primova::POLYLINE:
        return std::make_shared<primova::Polyline>(
            Points{{x(random), y(random)}, {x(random), y(random)}, {x(random), y(random)}});
    }
    // Reached only for a kind without a case above. The first test dereferences the result, so a
    // kind added to allShapes needs a case here too.
    return nullptr;
}

} // namespace

TEST(Render, SameRunsAsWithRoomAroundThePicture)
{
    std::mt19937 random(9);
    for (const primova::ShapeTypes kind : primova::allShapes) {
        for (int i = 0; i < 300; ++i) {
            const auto shape = randomShape(random, kind);
            for (const float factor : {1.0f, 0.5f, 2.5f}) {
                // The clip scales with the shape and is cut to whole pixels: factor 2.5 gives 150
                // x 112, factor 0.5 gives 30 x 22.
                const ClipRect clip{0, 0, std::int32_t(60 * factor), std::int32_t(45 * factor)};
                ASSERT_EQ(primova::image::rasterizeScaled(*shape, factor, clip), roomyRender(*shape, factor, clip))
                    << "kind " << kind << " case " << i << " factor " << factor;
            }
        }
    }
}

// Shapes billions of pixels across cost the picture's rows: the renderer
// once walked them whole (seconds, or more memory than the machine has).
TEST(Render, HostileShapesCostThePictureOnly)
{
    // Several coordinates, such as 3e9 and 2147483648, are above the largest 32-bit signed integer
    // even before scaling.
    const std::shared_ptr<primova::Shape> shapes[] = {
        std::make_shared<primova::Polyline>(Points{{0, 0}, {4e8f, 0}}),
        std::make_shared<primova::Polyline>(Points{{0, 0}, {1e8f, 0}}),
        std::make_shared<primova::QuadraticBezier>(4e8f, 4e8f, 0, 0, 4e8f, 0),
        std::make_shared<primova::Line>(-4e8f, -4e8f, 4e8f, 4e8f),
        std::make_shared<primova::RotatedEllipse>(155, 120, 2147483648.0f, 50, 30),
        std::make_shared<primova::Rectangle>(-3e9f, -3e9f, 3e9f, 3e9f),
    };
    for (const auto& shape : shapes) {
        for (const float factor : {1.0f, 3.0f}) {
            const ClipRect clip{0, 0, std::int32_t(40 * factor), std::int32_t(33 * factor)};
            const Runs runs = primova::image::rasterizeScaled(*shape, factor, clip);
            // One run per pixel is the most a picture could need: 40 x 33 = 1320 at factor 1 and
            // 120 x 99 = 11880 at factor 3.
            EXPECT_LE(runs.size(), std::size_t(clip.yMax) * std::size_t(clip.xMax)) << shape->getType();
            for (const Scanline& run : runs)
                ASSERT_TRUE(run.y >= 0 && run.y < clip.yMax && run.x1 >= 0 && run.x1 <= run.x2 && run.x2 < clip.xMax);
        }
    }
}
