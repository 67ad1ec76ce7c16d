// SPDX-License-Identifier: MIT
// state.cpp - one search candidate, handled by value.
//
// Copies clone the shape so that no two states ever share a shape object;
// mutate() hands back the unmutated copy as the undo record.
#include <primova/core/state.h>

#include <utility>

namespace primova {
namespace {

// A state without a shape is never copied by the library; copying it just
// gives another empty state.
std::shared_ptr<Shape> cloneOf(const std::shared_ptr<Shape>& shape)
{
    return shape ? shape->clone() : std::shared_ptr<Shape>();
}

} // namespace

State::State() : m_score(-1.0), m_alpha(0), m_shape() {}

State::State(std::shared_ptr<Shape> shape, std::uint8_t alpha)
    : m_score(-1.0), m_alpha(alpha), m_shape(std::move(shape))
{
    m_shape->setup(*m_shape);
}

State::State(const State& other) : m_score(other.m_score), m_alpha(other.m_alpha), m_shape(cloneOf(other.m_shape))
{
}

State& State::operator=(const State& other)
{
    if (this == &other)
        return *this;
    // Clone first: if it throws, this state is left untouched.
    std::shared_ptr<Shape> shape = cloneOf(other.m_shape);
    m_score = other.m_score;
    m_alpha = other.m_alpha;
    m_shape = std::move(shape);
    return *this;
}

State::~State() = default;

State State::mutate()
{
    State undo(*this);
    m_shape->mutate(*m_shape);
    m_score = -1.0;
    return undo;
}

} // namespace primova
