// SPDX-License-Identifier: MIT
// The run options' alpha range and palette: checked with the others, told
// apart by sameShapes, written by valueText, and applied by the session to
// its steps (and switched between, in either order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <primova/session/options.h>
#include <primova/session/session.h>

#include "sessiontargets.h"

using namespace primova;
using namespace primova::session;

namespace {


const std::vector<rgba> twoColours{rgba{200, 40, 40, 255}, rgba{20, 60, 220, 255}};

} // namespace

TEST(SessionColours, CheckOptionsNamesTheBadMember)
{
    struct Case {
        std::optional<core::AlphaRange> range;
        std::vector<rgba> palette;
        const char* member; // nullptr: accepted
    };
    const Case cases[] = {
        {core::AlphaRange{1, 255}, {}, nullptr},
        {core::AlphaRange{7, 7}, {}, nullptr},
        {std::nullopt, twoColours, nullptr},
        {core::AlphaRange{0, 20}, {}, "alpha_range"},
        {core::AlphaRange{30, 20}, {}, "alpha_range"},
        {core::AlphaRange{1, 255}, twoColours, "palette"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.alphaRange = c.range;
        o.palette = c.palette;
        if (!c.member) {
            EXPECT_NO_THROW(checkOptions(o));
            continue;
        }
        try {
            checkOptions(o);
            ADD_FAILURE() << "accepted a bad " << c.member;
        } catch (const OptionError& e) {
            EXPECT_EQ(e.member(), c.member);
        }
    }
    EXPECT_FALSE(optionInfo("alpha_range").everyFrontEnd);
    EXPECT_FALSE(optionInfo("palette").everyFrontEnd);
}

TEST(SessionColours, SameShapesAndValueTextSeeThem)
{
    const RunOptions plain;
    RunOptions ranged;
    ranged.alphaRange = core::AlphaRange{30, 220};
    RunOptions otherRange;
    otherRange.alphaRange = core::AlphaRange{30, 221};
    RunOptions coloured;
    coloured.palette = twoColours;
    EXPECT_TRUE(ranged.sameShapes(ranged));
    EXPECT_FALSE(plain.sameShapes(ranged));
    EXPECT_FALSE(ranged.sameShapes(otherRange));
    EXPECT_FALSE(plain.sameShapes(coloured));
    EXPECT_EQ(valueText(plain, "alpha_range"), "none");
    EXPECT_EQ(valueText(ranged, "alpha_range"), "30,220");
    EXPECT_EQ(valueText(plain, "palette"), "none");
    EXPECT_EQ(valueText(coloured, "palette"), "#c82828,#143cdc");
}

// Steps with a palette draw only its colours at the run's alpha, steps with
// a range keep their alphas in it, and the session goes from either to the
// other (the model holds only one at a time).
TEST(SessionColours, StepsTakeThePaletteOrTheRange)
{
    RunOptions coloured = primova_test::quickOptions(2);
    coloured.palette = twoColours;
    Session session(primova_test::randomTarget(32, 24, 11), Start{}, coloured);
    for (int i = 0; i < 4; ++i)
        session.step();
    ASSERT_FALSE(session.results().empty());
    for (const ShapeResult& r : session.results()) {
        EXPECT_TRUE(std::any_of(twoColours.begin(), twoColours.end(), [&](rgba c) {
            return c.r == r.color.r && c.g == r.color.g && c.b == r.color.b;
        }));
        EXPECT_EQ(r.color.a, coloured.alpha);
    }
    EXPECT_THROW(session.refine(1, 0), OptionError);

    RunOptions ranged = primova_test::quickOptions(2);
    ranged.alphaRange = core::AlphaRange{30, 90};
    session.setOptions(ranged);
    const std::size_t before = session.results().size();
    for (int i = 0; i < 6; ++i)
        session.step();
    ASSERT_GT(session.results().size(), before);
    for (std::size_t i = before; i < session.results().size(); ++i) {
        EXPECT_GE(session.results()[i].color.a, 30);
        EXPECT_LE(session.results()[i].color.a, 90);
    }
    session.setOptions(coloured);
    EXPECT_NO_THROW(session.step());
}
