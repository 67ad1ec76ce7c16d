// SPDX-License-Identifier: MIT
// searchqueue.cpp - taking, putting back and ending the searches of a step.
#include "model/searchqueue_p.h"

namespace primova {
namespace detail {

SearchQueue::SearchQueue(std::uint32_t count) : m_count(count), m_entries(new Entry[count]), m_waiting(count) {}

bool SearchQueue::take(std::uint32_t& index)
{
    while (m_waiting.load(std::memory_order_acquire) != 0) {
        std::uint32_t best = m_count;
        std::uint32_t fewest = 0;
        for (std::uint32_t i = 0; i < m_count; ++i) {
            if (m_entries[i].state.load(std::memory_order_relaxed) != waitingState)
                continue;
            const std::uint32_t batches = m_entries[i].batches.load(std::memory_order_relaxed);
            if (best == m_count || batches < fewest) {
                best = i;
                fewest = batches;
            }
        }
        if (best == m_count)
            continue; // all taken meanwhile, or one being put back
        std::uint32_t expected = waitingState;
        // Acquire: the search's state as the thread that put it back left it.
        if (m_entries[best].state.compare_exchange_strong(expected, takenState, std::memory_order_acq_rel)) {
            m_waiting.fetch_sub(1, std::memory_order_acq_rel);
            index = best;
            return true;
        }
    }
    return false;
}

void SearchQueue::putBack(std::uint32_t index)
{
    Entry& entry = m_entries[index];
    entry.batches.store(entry.batches.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // Counted first, so that a thread that sees none waiting and goes to
    // help cannot miss this search for good: the thread putting it back
    // looks for a search again itself.
    m_waiting.fetch_add(1, std::memory_order_acq_rel);
    entry.state.store(waitingState, std::memory_order_release);
}

bool SearchQueue::finish(std::uint32_t index)
{
    m_entries[index].state.store(overState, std::memory_order_relaxed);
    return m_finished.fetch_add(1, std::memory_order_acq_rel) + 1 == m_count;
}

} // namespace detail
} // namespace primova
