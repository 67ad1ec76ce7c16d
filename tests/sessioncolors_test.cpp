// SPDX-License-Identifier: MIT
// The run options' alpha range and palette: checked with the others, told
// apart by sameShapes, written by valueText, applied by the session to its
// steps (and switched between, in either order), and kept by its refine pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <primova/session/options.h>
#include <primova/session/palette.h>
#include <primova/session/session.h>

#include "sameresults.h"
#include "sessiontargets.h"

using namespace primova;
using namespace primova::session;

namespace {

const std::vector<rgba> twoColours{rgba{200, 40, 40, 255}, rgba{20, 60, 220, 255}};

// Soft gradients and a disc: a picture the refine pass can improve on.
Target smoothTarget(std::uint32_t w, std::uint32_t h)
{
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 255);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &pixels[(std::size_t(y) * w + x) * 4];
            const bool disc = (x - w / 2.0) * (x - w / 2.0) + (y - h / 3.0) * (y - h / 3.0) < h * h / 9.0;
            p[0] = static_cast<std::uint8_t>(disc ? 230 : 255 * x / w);
            p[1] = static_cast<std::uint8_t>(disc ? 200 : 255 * y / h);
            p[2] = static_cast<std::uint8_t>(disc ? 40 : 120);
        }
    return targetOf(w, h, std::move(pixels));
}

bool inPalette(const std::vector<rgba>& palette, rgba c)
{
    return std::any_of(palette.begin(), palette.end(),
                       [&](rgba p) { return p.r == c.r && p.g == c.g && p.b == c.b; });
}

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
        {std::nullopt, std::vector<rgba>(maxPaletteColours, rgba{1, 2, 3, 255}), nullptr},
        {std::nullopt, std::vector<rgba>(maxPaletteColours + 1, rgba{1, 2, 3, 255}), "palette"},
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
    EXPECT_TRUE(optionInfo("alpha_range").everyFrontEnd);
    EXPECT_TRUE(optionInfo("palette").everyFrontEnd);
}

// What every front end's palette and alpha arguments go through.
TEST(SessionColours, PaletteTextCountsAndAlphaArguments)
{
    const std::vector<rgba> read = paletteOfText("#c82828,143CDC");
    EXPECT_EQ(read, twoColours);
    for (const char* bad : {"", "#c8282", "#c82828,", "c82828x", "#gg0000", "##c82828", "#c82828,,#143cdc"})
        EXPECT_THROW(paletteOfText(bad), OptionError) << bad;
    EXPECT_EQ(checkedPaletteSize(1), 1u);
    EXPECT_EQ(checkedPaletteSize(256), 256u);
    for (long long bad : {0LL, -1LL, 257LL, 1LL << 40}) {
        try {
            checkedPaletteSize(bad);
            ADD_FAILURE() << bad;
        } catch (const OptionError& e) {
            EXPECT_EQ(e.why(), std::to_string(bad) + " is out of range: give 1 to 256 colours");
        }
    }
    EXPECT_THROW(checkedPalette({}), OptionError);

    RunOptions o;
    setAlpha(o, std::nullopt);
    ASSERT_TRUE(o.alphaRange);
    EXPECT_EQ(o.alphaRange->min, 1);
    EXPECT_EQ(o.alphaRange->max, 255);
    EXPECT_EQ(o.alpha, RunOptions().alpha);
    setAlpha(o, 200u);
    EXPECT_FALSE(o.alphaRange);
    EXPECT_EQ(o.alpha, 200u);
    EXPECT_THROW(setAlpha(o, 0u), OptionError);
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

// A refined palette run keeps every shape in the palette at the run's alpha,
// a refined run of shapes' own alphas keeps each alpha; neither scores worse
// than before, and the pass gives the same shapes on one thread as on four.
TEST(SessionColours, RefineKeepsThePaletteAndTheAlphas)
{
    const std::vector<rgba> five{rgba{250, 250, 250, 255}, rgba{10, 10, 10, 255}, rgba{230, 200, 40, 255},
                                 rgba{40, 140, 200, 255}, rgba{200, 60, 90, 255}};
    struct Case {
        std::vector<rgba> palette;
        std::optional<core::AlphaRange> range;
        Start start;
    };
    Start colour;
    colour.kind = Start::Kind::Color;
    colour.color = rgba{90, 90, 90, 255};
    const Case cases[] = {{twoColours, std::nullopt, Start{}},
                          {five, std::nullopt, colour},
                          {{}, core::AlphaRange{30, 200}, Start{}}};
    for (const Case& c : cases) {
        RunOptions o = primova_test::quickOptions(2);
        o.palette = c.palette;
        o.alphaRange = c.range;
        o.threads = 1;
        std::vector<ShapeResult> refined[2];
        for (std::uint32_t threads : {1u, 4u}) {
            Session session(smoothTarget(48, 36), c.start, o);
            session.run({40});
            const std::vector<ShapeResult> before = session.results();
            const RefineOutcome outcome = session.refine(2, 0, threads, nullptr);
            EXPECT_LE(outcome.score, outcome.before);
            EXPECT_LE(session.score(), outcome.before);
            ASSERT_EQ(session.results().size(), before.size());
            for (std::size_t i = 0; i < before.size(); ++i) {
                const rgba got = session.results()[i].color;
                EXPECT_EQ(got.a, before[i].color.a) << i;
                if (!c.palette.empty()) {
                    EXPECT_TRUE(inPalette(c.palette, got)) << i;
                }
            }
            refined[threads == 1 ? 0 : 1] = session.results();
        }
        primova_test::expectSameResults(refined[0], refined[1]);
    }
}
