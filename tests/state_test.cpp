// SPDX-License-Identifier: MIT
// The search candidate: construction runs setup once, copies clone the shape,
// mutate() returns the undo copy.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <primova/core/state.h>
#include <primova/shape/rectangle.h>

using namespace primova;

namespace {

// Held through a shared_ptr that the slots capture, so a cloned shape whose slots are copied still
// counts into the same object.
struct SlotCalls {
    int setup = 0;
    int mutate = 0;
};

// A rectangle whose setup places it at (1, 2)-(3, 4) and whose mutate moves
// x1 by 10; both count their calls.
std::shared_ptr<Rectangle> countedRectangle(const std::shared_ptr<SlotCalls>& calls)
{
    auto shape = std::make_shared<Rectangle>();
    // Capturing the pointer by value keeps the counters alive as long as the slot exists. The
    // downcast holds because the slot is put on a Rectangle only.
    shape->setup = [calls](Shape& s) {
        ++calls->setup;
        auto& r = static_cast<Rectangle&>(s);
        r.x1 = 1;
        r.y1 = 2;
        r.x2 = 3;
        r.y2 = 4;
    };
    shape->mutate = [calls](Shape& s) {
        ++calls->mutate;
        static_cast<Rectangle&>(s).x1 += 10;
    };
    return shape;
}

// Valid only for a state that holds a rectangle; a default-constructed State has no shape to
// dereference. The reference must not outlive that shape.
const Rectangle& rect(const State& state)
{
    return static_cast<const Rectangle&>(*state.m_shape);
}

} // namespace

TEST(State, DefaultConstructedIsUnscoredAndEmpty)
{
    const State state;
    EXPECT_EQ(state.m_score, -1.0);
    EXPECT_EQ(state.m_alpha, 0);
    EXPECT_FALSE(state.m_shape);
}

TEST(State, ConstructionSharesTheShapeAndRunsSetupOnce)
{
    auto calls = std::make_shared<SlotCalls>();
    auto shape = countedRectangle(calls);
    const State state(shape, 128);
    // The constructor keeps the caller's object and does not clone it, which is why the corners
    // placed by setup can be read through `shape` below.
    EXPECT_EQ(state.m_shape.get(), shape.get());
    EXPECT_EQ(state.m_score, -1.0);
    EXPECT_EQ(state.m_alpha, 128);
    EXPECT_EQ(calls->setup, 1);
    EXPECT_EQ(calls->mutate, 0);
    EXPECT_EQ(shape->x1, 1);
    EXPECT_EQ(shape->y2, 4);
}

TEST(State, ConstructionWithAnEmptySetupSlotThrows)
{
    // Nothing fills the setup slot of this rectangle, and calling an empty std::function throws
    // this exception.
    EXPECT_THROW(State(std::make_shared<Rectangle>(), 10), std::bad_function_call);
}

TEST(State, CopiesOwnTheirShape)
{
    auto calls = std::make_shared<SlotCalls>();
    State original(countedRectangle(calls), 77);
    original.m_score = 0.5;

    State copy(original);
    EXPECT_NE(copy.m_shape.get(), original.m_shape.get());
    EXPECT_EQ(copy.m_score, 0.5);
    EXPECT_EQ(copy.m_alpha, 77);
    EXPECT_EQ(rect(copy).x1, 1);
    EXPECT_EQ(calls->setup, 1); // cloning does not place the shape again

    // Moves x1 from 1 to 11 in the copy. The original must still read 1, which a shared shape
    // would break.
    copy.mutate();
    EXPECT_EQ(rect(copy).x1, 11);
    EXPECT_EQ(rect(original).x1, 1);

    // Assignment starts from a state without a shape, so it has to cope with an empty target.
    State assigned;
    assigned = original;
    EXPECT_NE(assigned.m_shape.get(), original.m_shape.get());
    EXPECT_EQ(assigned.m_score, 0.5);
    EXPECT_EQ(assigned.m_alpha, 77);
    EXPECT_EQ(rect(assigned).x2, 3);
    assigned.mutate();
    EXPECT_EQ(rect(original).x1, 1);
}

TEST(State, SelfAssignmentChangesNothing)
{
    State state(countedRectangle(std::make_shared<SlotCalls>()), 5);
    state.m_score = 0.125;
    const Shape* shape = state.m_shape.get();
    // The reference keeps compilers from warning about an obvious self-assignment.
    State& self = state;
    state = self;
    // The same pointer shows that the shape was neither released nor cloned again.
    EXPECT_EQ(state.m_shape.get(), shape);
    EXPECT_EQ(state.m_score, 0.125);
    EXPECT_EQ(state.m_alpha, 5);
}

TEST(State, MutateReturnsTheUndoCopyAndMarksTheStateUnscored)
{
    auto calls = std::make_shared<SlotCalls>();
    State state(countedRectangle(calls), 200);
    state.m_score = 0.25;

    // The returned state keeps the old shape, score and alpha, so a caller can go back if the
    // change does not help.
    const State undo = state.mutate();
    EXPECT_EQ(calls->mutate, 1);
    EXPECT_EQ(undo.m_score, 0.25);
    EXPECT_EQ(undo.m_alpha, 200);
    EXPECT_EQ(rect(undo).x1, 1);
    EXPECT_NE(undo.m_shape.get(), state.m_shape.get());
    // The old score belonged to the old shape, so it is replaced by the unscored mark -1.
    EXPECT_EQ(state.m_score, -1.0);
    EXPECT_EQ(rect(state).x1, 11);

    // Assigning the undo copy restores shape and score.
    state = undo;
    EXPECT_EQ(state.m_score, 0.25);
    EXPECT_EQ(rect(state).x1, 1);
}
