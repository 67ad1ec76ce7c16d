// SPDX-License-Identifier: MIT
// sameresults.h - two runs' shapes compared field by field, for the tests
// that check a step or a run against another way of making it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <primova/primova.h>

namespace primova_test {

// Equal results: same score, colour, kind and geometry.
inline void expectSameResults(const std::vector<primova::ShapeResult>& a, const std::vector<primova::ShapeResult>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].score, b[i].score);
        EXPECT_EQ(a[i].color.r, b[i].color.r);
        EXPECT_EQ(a[i].color.g, b[i].color.g);
        EXPECT_EQ(a[i].color.b, b[i].color.b);
        EXPECT_EQ(a[i].color.a, b[i].color.a);
        EXPECT_EQ(a[i].shape->getType(), b[i].shape->getType());
        EXPECT_EQ(primova::getRawShapeData(*a[i].shape), primova::getRawShapeData(*b[i].shape));
    }
}

} // namespace primova_test
