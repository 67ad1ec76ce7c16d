// SPDX-License-Identifier: MIT
// threadbudget_p.h - how many threads a step uses on a busy machine.
//
// A thread the system takes off its core during a step holds the step up
// until it comes back, often for longer than the whole step takes, whatever
// the other threads do. So steps use only about as many threads as the
// machine has cores free: after a window of steps in which threads were
// often taken off their cores (involuntary context switches), fewer
// threads, about half as many fewer as were seen taken off in one step at
// most (at least one: a step sees only the switches that fell inside it);
// after a window in which none was, one more, up to the limit. Threads
// beyond those that carry searches only help score, and a run misses one
// little: while there are such threads, a longer window in which threads
// were taken off their cores in two steps sheds, since on a machine where
// other work takes cores that happens in nearly every window, and on an
// idle one in few. Threads that carry searches are shed
// only when it happens often, as taking one away makes another carry two
// searches. Threads never change a result, so this changes only the speed.
#pragma once

#include <cstdint>

namespace primova {
namespace detail {

class ThreadBudget {
public:
    // How many of `limit` threads the next step uses (at least 1), when
    // the first `carriers` of them carry searches and the rest only help.
    std::uint32_t threads(std::uint32_t limit, std::uint32_t carriers);
    // After each step that used threads(limit): how many of its threads
    // the system took off their cores.
    void record(std::uint32_t preempted);

private:
    std::uint32_t m_limit = 0;
    std::uint32_t m_carriers = 0;
    std::uint32_t m_threads = 0;
    std::uint32_t m_steps = 0;
    std::uint32_t m_preempted = 0; // steps with threads taken off
    std::uint32_t m_most = 0;      // the most threads taken off in one step
};

// How often the system has taken the calling thread off its core so far;
// always 0 where that is not known.
std::uint64_t involuntarySwitches();

} // namespace detail
} // namespace primova
