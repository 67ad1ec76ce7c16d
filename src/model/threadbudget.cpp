// SPDX-License-Identifier: MIT
// threadbudget.cpp - fewer threads while they are taken off their cores.
#include "model/threadbudget_p.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace primova {
namespace detail {
namespace {

// Steps per window: long enough to tell a busy machine from one switch
// (a step takes about a millisecond), short enough to follow a load that
// comes and goes within a second.
constexpr std::uint32_t window = 16;
// Windows with at least this many steps whose threads were taken off their
// cores shed a thread.
constexpr std::uint32_t crowded = 4;

} // namespace

std::uint32_t ThreadBudget::threads(std::uint32_t limit)
{
    if (limit != m_limit) {
        m_limit = limit;
        m_threads = limit;
        m_steps = m_preempted = m_most = 0;
    }
    return std::max(1u, m_threads);
}

void ThreadBudget::record(std::uint32_t preempted)
{
    m_preempted += preempted != 0 ? 1 : 0;
    m_most = std::max(m_most, preempted);
    if (++m_steps != window)
        return;
    if (m_preempted >= crowded)
        m_threads -= std::min(m_threads - 1, std::max(1u, m_most / 2));
    else if (m_preempted == 0 && m_threads < m_limit)
        ++m_threads;
    m_steps = m_preempted = m_most = 0;
}

std::uint64_t involuntarySwitches()
{
#if defined(__linux__) && defined(RUSAGE_THREAD)
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) == 0)
        return std::uint64_t(usage.ru_nivcsw);
#endif
    return 0;
}

} // namespace detail
} // namespace primova
