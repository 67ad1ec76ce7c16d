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
// comes and goes within a second. Windows with at least `crowded` steps
// whose threads were taken off their cores shed a thread. With helping
// threads beside the carriers a window is longer and two such steps are
// enough (measured with 4 busy processes on 15 cores: the default run went
// from 1.35 to about 1.08 times the best fixed thread count, with no change
// on an idle machine; one step shed about as well and two shed less on an
// idle one).
constexpr std::uint32_t window = 16;
constexpr std::uint32_t crowded = 4;
constexpr std::uint32_t helpersWindow = 32;
constexpr std::uint32_t helpersCrowded = 2;

} // namespace

std::uint32_t ThreadBudget::threads(std::uint32_t limit, std::uint32_t carriers)
{
    if (limit != m_limit || carriers != m_carriers) {
        m_limit = limit;
        m_carriers = carriers;
        m_threads = limit;
        m_steps = m_preempted = m_most = 0;
    }
    return std::max(1u, m_threads);
}

void ThreadBudget::record(std::uint32_t preempted)
{
    m_preempted += preempted != 0 ? 1 : 0;
    m_most = std::max(m_most, preempted);
    const bool helping = m_threads > m_carriers;
    if (++m_steps != (helping ? helpersWindow : window))
        return;
    // Helpers are shed down to the carriers at most, in one window.
    if (m_preempted >= (helping ? helpersCrowded : crowded))
        m_threads -= std::min(helping ? m_threads - m_carriers : m_threads - 1, std::max(1u, m_most / 2));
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
