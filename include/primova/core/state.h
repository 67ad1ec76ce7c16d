// SPDX-License-Identifier: MIT
// primova/core/state.h - one search candidate: a shape, its alpha, its score.
//
// A State is a value: copying it clones the shape. State(shape, alpha) shares
// the given shape and calls its setup slot once. mutate() returns the undo
// copy, mutates the shape in place and marks the state unscored (-1.0).
#pragma once

#include <cstdint>
#include <memory>

#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

class PRIMOVA_API State {
public:
    State();
    State(std::shared_ptr<Shape> shape, std::uint8_t alpha);
    State(const State& other);
    State& operator=(const State& other);
    ~State();

    State mutate();

    double m_score;
    std::uint8_t m_alpha;
    std::shared_ptr<Shape> m_shape;
};

} // namespace primova
