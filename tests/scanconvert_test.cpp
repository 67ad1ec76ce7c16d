// SPDX-License-Identifier: MIT
// Line walks, polygon scan conversion and the outline points of the rotated kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <primova/primova.h>

using namespace primova;

namespace {

using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;
using FloatPoints = std::vector<std::pair<float, float>>;

// Plain twin of scanlinesForPolygon: gather every outline pixel in an ordered
// map of rows, then one run per row from its smallest to its largest x.
std::vector<Scanline> referencePolygon(const FloatPoints& points)
{
    // Both containers keep their keys sorted, so rows come out in ascending order, and begin and
    // rbegin of a row's set are its smallest and largest x. A row exists only once a pixel is put
    // in it, so both are valid.
    std::map<std::int32_t, std::set<std::int32_t>> rows;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        // The modulo closes the outline. A single vertex gives an edge from the point to itself,
        // whose walk is that one pixel; with no points the loop does not run and the result is
        // empty.
        const auto& b = points[(i + 1) % points.size()];
        // The casts drop the fraction towards zero, so 4.9 becomes 4 and -0.5 becomes 0.
        for (const auto& p : bresenham(std::int32_t(a.first), std::int32_t(a.second), std::int32_t(b.first),
                                       std::int32_t(b.second)))
            rows[p.second].insert(p.first);
    }
    std::vector<Scanline> runs;
    for (const auto& row : rows)
        runs.emplace_back(row.first, *row.second.begin(), *row.second.rbegin());
    return runs;
}

} // namespace

TEST(Bresenham, WalksTheDocumentedPixels)
{
    const struct {
        std::int32_t x1, y1, x2, y2;
        Points expected;
    } cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
        {2, 1, 0, 0, {{2, 1}, {1, 1}, {0, 0}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {5, 5, 5, 5, {{5, 5}}},
        {0, 0, -2, 2, {{0, 0}, {-1, 1}, {-2, 2}}},
        {4, 7, 4, 4, {{4, 7}, {4, 6}, {4, 5}, {4, 4}}},
    };
    // Between 0, 0 and 2, 1 the line passes x = 1 at y = 0.5. Both directions must settle this tie
    // at 1, 1, so an edge's pixels do not depend on which end comes first.
    for (const auto& c : cases)
        EXPECT_EQ(bresenham(c.x1, c.y1, c.x2, c.y2), c.expected)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST(Bresenham, EitherEndGivesTheSameConnectedPath)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> coordinate(-40, 40);
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t x1 = coordinate(random), y1 = coordinate(random);
        const std::int32_t x2 = coordinate(random), y2 = coordinate(random);
        const Points forward = bresenham(x1, y1, x2, y2);
        const Points backward = bresenham(x2, y2, x1, y1);
        // One pixel per step along the longer side, plus the first: 3 across and 1 down give 4.
        // The length is at least 1, so front and back below are valid.
        ASSERT_EQ(forward.size(), std::size_t(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1));
        EXPECT_EQ(forward.front(), std::make_pair(x1, y1));
        EXPECT_EQ(forward.back(), std::make_pair(x2, y2));
        // With the length fixed above, steps of at most 1 must each advance the longer side, so
        // the path has no gap and no pixel twice.
        for (std::size_t k = 1; k < forward.size(); ++k) {
            EXPECT_LE(std::abs(forward[k].first - forward[k - 1].first), 1);
            EXPECT_LE(std::abs(forward[k].second - forward[k - 1].second), 1);
        }
        using PixelSet = std::set<std::pair<std::int32_t, std::int32_t>>;
        EXPECT_EQ(PixelSet(forward.begin(), forward.end()), PixelSet(backward.begin(), backward.end()))
            << x1 << "," << y1 << " -> " << x2 << "," << y2;
    }
}

TEST(ScanlinesForPolygon, FillsEachRowBetweenItsOutermostOutlinePixels)
{
    const std::vector<Scanline> triangle = {{0, 0, 4}, {1, 0, 3}, {2, 0, 2}, {3, 0, 1}, {4, 0, 0}};
    const std::vector<Scanline> square = {{0, 0, 6}, {1, 0, 6}, {2, 0, 6}, {3, 0, 6}, {4, 0, 6}, {5, 0, 6}, {6, 0, 6}};
    // In the truncated triangle, 4.9, 0.2 becomes 4, 0 and 0.5, 4.99 becomes 0, 4, so its rows are
    // the plain triangle's. The notch's point 3, 2 lies between the edges at x = 0 and x = 6, so
    // it changes no row.
    const struct {
        const char* name;
        FloatPoints points;
        std::vector<Scanline> expected;
    } cases[] = {
        {"triangle", {{0, 0}, {4, 0}, {0, 4}}, triangle},
        {"truncated triangle", {{0.9f, 0.9f}, {4.9f, 0.2f}, {0.5f, 4.99f}}, triangle},
        {"concave notch is filled", {{0, 0}, {6, 0}, {6, 6}, {3, 2}, {0, 6}}, square},
        {"single vertex", {{3.7f, 2.2f}}, {{2, 3, 3}}},
        {"two vertices, -0.5 truncates to 0", {{-0.5f, 0}, {2, 0}}, {{0, 0, 2}}},
        {"empty", {}, {}},
        {"negative rows", {{-3, -5}, {2, -3}}, {{-5, -3, -2}, {-4, -1, 0}, {-3, 1, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scanlinesForPolygon(c.points), c.expected) << c.name;
}

TEST(ScanlinesForPolygon, AgreesWithPlainRowCollection)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-60.0f, 160.0f);
    std::uniform_int_distribution<int> vertexCount(1, 9);
    for (int i = 0; i < 3000; ++i) {
        FloatPoints points(std::size_t(vertexCount(random)));
        for (auto& point : points)
            point = {coordinate(random), coordinate(random)};
        ASSERT_EQ(scanlinesForPolygon(points), referencePolygon(points)) << "case " << i;
    }
}

// Long, shallow edges that enter and leave the bounds' rows part way: each
// row's pixels are found from the row before, not walked, and must still be
// the walk's.
TEST(ScanlinesForPolygon, LongShallowEdgesClippedToTheBoundsAreTheWalksRows)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(-5000.0f, 5000.0f);
    std::uniform_real_distribution<float> y(-60.0f, 100.0f);
    const std::int32_t windows[][4] = {{0, 0, 40, 32}, {-7, 13, 3, 14}, {100, -20, 4000, 90}};
    for (int i = 0; i < 100; ++i) {
        const FloatPoints points = {{x(random), y(random)}, {x(random), y(random)}, {x(random), y(random)}};
        // The reference walks the whole edges and is cut afterwards. Clipping must not restart an
        // edge at the window's border, as a line from there could round to other pixels.
        const std::vector<Scanline> whole = referencePolygon(points);
        for (const auto& w : windows)
            ASSERT_EQ(scanlinesForPolygon(points, w[0], w[1], w[2], w[3]), trimScanlines(whole, w[0], w[1], w[2], w[3]))
                << "case " << i << ", window from " << w[0] << ", " << w[1];
    }
}

TEST(GetCornerPoints, TurnsTheCornersAboutTheCentre)
{
    const FloatPoints flat = getCornerPoints(RotatedRectangle(30, 40, 10, 20, 0));
    EXPECT_EQ(flat, (FloatPoints{{10, 20}, {30, 20}, {30, 40}, {10, 40}}));

    // 3.141 instead of pi leaves the quarter turn a few thousandths short.
    const FloatPoints quarter = getCornerPoints(RotatedRectangle(30, 40, 10, 20, 90));
    // The corner 10, 20 lies at -10, -10 from the centre 20, 30 and turns to about 10, -10, which
    // is 30, 20. Half of 3.141 has a cosine of about 0.0003, and 10 times that is the 0.003 seen
    // here.
    const FloatPoints expected = {{29.997f, 19.997f}, {30.003f, 39.997f}, {10.003f, 40.003f}, {9.997f, 20.003f}};
    ASSERT_EQ(quarter.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The tolerance is below that 0.003, so a turn by the exact pi would fail.
        EXPECT_NEAR(quarter[i].first, expected[i].first, 5e-4) << i;
        EXPECT_NEAR(quarter[i].second, expected[i].second, 5e-4) << i;
    }
}

TEST(GetPointsOnRotatedEllipse, SamplesOnceAroundFromTheXRadius)
{
    const RotatedEllipse ellipse(50, 50, 10, 5, 0);
    const FloatPoints points = getPointsOnRotatedEllipse(ellipse, 4);
    // The quarter steps fall slightly short and the shortfall adds up, so the fourth point is
    // about 0.009 off in x, against 0.003 at the second.
    const FloatPoints expected = {{60, 50}, {50.003f, 55}, {40, 50.003f}, {49.99f, 45}};
    ASSERT_EQ(points.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(points[i].first, expected[i].first, 2e-3) << i;
        EXPECT_NEAR(points[i].second, expected[i].second, 2e-3) << i;
    }
    EXPECT_TRUE(getPointsOnRotatedEllipse(ellipse, 0).empty());
    EXPECT_EQ(getPointsOnRotatedEllipse(ellipse, 20).size(), 20u);

    // A quarter turn (in 0.01745 per degree) swaps the radii's directions.
    const FloatPoints turned = getPointsOnRotatedEllipse(RotatedEllipse(50, 50, 10, 5, 90), 4);
    // The first sample's offset 10, 0 turns to 0, 10 and the second's 0, 5 to -5, 0, giving 50, 60
    // and 45, 50.
    EXPECT_NEAR(turned[0].first, 50, 5e-3);
    EXPECT_NEAR(turned[0].second, 60, 5e-3);
    EXPECT_NEAR(turned[1].first, 45, 5e-3);
    EXPECT_NEAR(turned[1].second, 50, 5e-3);
}
