// SPDX-License-Identifier: MIT
// End to end on a real photo: the default shape creator and the model add
// shapes of every kind and bring the picture closer to the target.
#include <gtest/gtest.h>

#include <set>

#include <primova/primova.h>

#include "testimage.h"

using namespace primova;

TEST(Photo, StepsWithTheDefaultCreatorLowerTheScore)
{
    primova_test::Image image = primova_test::resized(primova_test::loadTestImage("chelsea.png"), 80);
    const Bitmap target = image.bitmap();
    Model model(target);
    const double initial = model.getCurrentScore();
    EXPECT_EQ(initial, core::differenceFull(target, model.getCurrent()));

    const ShapeCreator creator = createDefaultShapeCreator(static_cast<ShapeTypes>(511), 0, 0,
                                                           static_cast<std::int32_t>(target.getWidth()),
                                                           static_cast<std::int32_t>(target.getHeight()));
    model.setSeed(3);
    std::set<ShapeTypes> kinds;
    double previous = initial;
    int kept = 0;
    for (int step = 0; step < 60; ++step) {
        for (const ShapeResult& result : model.step(creator, 128, 10, 20, 3, {}, {})) {
            EXPECT_LT(result.score, previous);
            EXPECT_EQ(result.color.a, 128);
            previous = result.score;
            kinds.insert(result.shape->getType());
            ++kept;
        }
    }
    EXPECT_GT(kept, 40);
    EXPECT_GE(kinds.size(), 6u);
    EXPECT_LT(model.getCurrentScore(), 0.8 * initial);
    // The running score drifts only a little from a full recomputation.
    EXPECT_NEAR(model.getCurrentScore(), core::differenceFull(target, model.getCurrent()), 1e-6);
}
