// SPDX-License-Identifier: MIT
// A run's weights: the greys of a mask or the centre focus to weights, the
// checks of the options, and the session's runs with them (the same bytes
// on every thread count, carried on, and with the options given again at
// every step, as Python gives them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <primova/session/options.h>
#include <primova/session/session.h>

#include "sessiontargets.h"
#include <primova/session/weights.h>

#include "sameresults.h"

using namespace primova;
using namespace primova::session;

namespace {


// The focus's grey by its formula, in doubles: 255 within half the
// ellipse that touches the sides, 0 past it, linear between.
double centreGreyByFormula(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h)
{
    const double u = (x + 0.5 - w / 2.0) / (w / 2.0), v = (y + 0.5 - h / 2.0) / (h / 2.0);
    const double r = std::sqrt(u * u + v * v);
    return r <= 0.5 ? 255.0 : r >= 1.0 ? 0.0 : 255.0 * (1.0 - r) / 0.5;
}

} // namespace

TEST(Weights, TheCentreFocusIsASoftEllipse)
{
    for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{2, 2}, {7, 5}, {64, 48}, {301, 17}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const std::vector<std::uint8_t> grey = focusMask(Focus::Centre, w, h);
        ASSERT_EQ(grey.size(), std::size_t(w) * h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t g = grey[std::size_t(y) * w + x];
                // Mirrored across both axes, and within a grey of the formula
                // (whose distances the integers truncate to 1/1024).
                EXPECT_EQ(g, grey[std::size_t(y) * w + (w - 1 - x)]);
                EXPECT_EQ(g, grey[std::size_t(h - 1 - y) * w + x]);
                EXPECT_NEAR(g, centreGreyByFormula(x, y, w, h), 1.5) << x << ", " << y;
            }
    }
    const std::vector<std::uint8_t> grey = focusMask(Focus::Centre, 64, 48);
    EXPECT_EQ(grey[24 * 64 + 32], 255);
    EXPECT_EQ(grey[0], 0);
    EXPECT_EQ(grey[24 * 64 + 0], 8); // r about 63/64 at the middle of the left side
    EXPECT_TRUE(focusMask(Focus::None, 64, 48).empty());
}

TEST(Weights, GreysGiveOneToTheScale)
{
    const std::vector<std::uint8_t> grey{0, 1, 127, 128, 254, 255};
    EXPECT_EQ(maskWeights(grey, 8), (std::vector<std::uint8_t>{1, 1, 4, 5, 8, 8}));
    EXPECT_EQ(maskWeights(grey, 1), (std::vector<std::uint8_t>(6, 1)));
    EXPECT_EQ(maskWeights(grey, 64), (std::vector<std::uint8_t>{1, 1, 32, 33, 64, 64}));
    EXPECT_EQ(maskHash({}), "cbf29ce484222325");
    EXPECT_EQ(maskHash({'a'}), "af63dc4c8601ec8c");
    EXPECT_NE(maskHash(grey), maskHash(maskWeights(grey, 8)));
}

TEST(Weights, OptionsAreCheckedNamingTheMember)
{
    const struct {
        std::uint32_t scale;
        std::vector<std::uint8_t> weights;
        Focus focus;
        const char* member; // nullptr: accepted
    } cases[] = {
        {8, {}, Focus::None, nullptr},
        {1, {}, Focus::Centre, nullptr},
        {64, std::vector<std::uint8_t>(12, 200), Focus::None, nullptr},
        {0, {}, Focus::Centre, "weights_scale"},
        {65, {}, Focus::None, "weights_scale"},
        {8, std::vector<std::uint8_t>(12, 200), Focus::Centre, "focus"},
        {8, std::vector<std::uint8_t>(11, 200), Focus::None, "weights"}, // not the 4 x 3 picture's size
    };
    for (const auto& c : cases) {
        RunOptions o = primova_test::quickOptions(3);
        o.weightsScale = c.scale;
        o.weights = c.weights;
        o.focus = c.focus;
        try {
            Session session(primova_test::randomTarget(4, 3, 5), Start{}, o);
            EXPECT_EQ(c.member, nullptr) << "accepted a bad " << c.member;
        } catch (const OptionError& e) {
            ASSERT_NE(c.member, nullptr) << e.what();
            EXPECT_EQ(e.member(), c.member) << e.what();
        }
    }
    EXPECT_EQ(focusOfText("centre"), Focus::Centre);
    EXPECT_EQ(focusOfText("center"), Focus::Centre);
    EXPECT_EQ(focusOfText("none"), Focus::None);
    EXPECT_THROW(focusOfText("middle"), OptionError);

    RunOptions plain, masked, focused, scaled;
    masked.weights = std::vector<std::uint8_t>(12, 9);
    masked.weightsName = "eyes.png";
    focused.focus = Focus::Centre;
    scaled.focus = Focus::Centre;
    scaled.weightsScale = 9;
    EXPECT_FALSE(plain.sameShapes(masked));
    EXPECT_FALSE(plain.sameShapes(focused));
    EXPECT_FALSE(focused.sameShapes(scaled));
    EXPECT_EQ(valueText(masked, "weights"), "eyes.png");
    EXPECT_EQ(valueText(plain, "weights"), "none");
    EXPECT_EQ(valueText(focused, "focus"), "centre");
    EXPECT_EQ(valueText(scaled, "weights_scale"), "9");
    EXPECT_FALSE(optionInfo("weights").everyFrontEnd);
}

// A mask and the same greys as a focus give the same run; the run is the
// same on one thread and many, carried on from its shapes, and with its
// options given again before every step; refining it keeps the weights (the
// score stays the weighted one, and falls).
TEST(Weights, SessionRunsAreTheSameEveryWay)
{
    const std::uint32_t w = 40, h = 30;
    RunOptions focused = primova_test::quickOptions(3);
    focused.focus = Focus::Centre;
    focused.threads = 1;
    Session alone(primova_test::randomTarget(w, h, 5), Start{}, focused);
    alone.run({24});

    RunOptions masked = focused;
    masked.focus = Focus::None;
    masked.weights = focusMask(Focus::Centre, w, h);
    masked.threads = 4;
    Session many(primova_test::randomTarget(w, h, 5), Start{}, masked);
    many.run({24});
    primova_test::expectSameResults(many.results(), alone.results());
    EXPECT_EQ(many.score(), alone.score());

    Session again(primova_test::randomTarget(w, h, 5), Start{}, focused);
    while (again.results().size() < 24) {
        again.setOptions(masked);
        again.step();
    }
    primova_test::expectSameResults(again.results(), alone.results());

    Session head(primova_test::randomTarget(w, h, 5), Start{}, focused);
    head.run({10});
    Session tail(primova_test::randomTarget(w, h, 5), Start{}, focused);
    tail.resume(head.results(), head.seedCounter(), head.score());
    tail.run({14});
    primova_test::expectSameResults(tail.results(), alone.results());

    // The score is the weighted one from the start.
    EXPECT_NE(Session(primova_test::randomTarget(w, h, 5), Start{}, primova_test::quickOptions(3)).score(),
              Session(primova_test::randomTarget(w, h, 5), Start{}, focused).score());
    const double before = alone.score();
    const RefineOutcome refined = alone.refine(1);
    EXPECT_NEAR(refined.before, before, 1e-6); // drawn anew, not the running score
    EXPECT_LT(refined.score, before);
    EXPECT_EQ(alone.score(), refined.score);
    many.refine(1);
    EXPECT_EQ(many.score(), alone.score());
    primova_test::expectSameResults(many.results(), alone.results());
}
