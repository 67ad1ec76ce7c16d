// SPDX-License-Identifier: MIT
// searchqueue_p.h - the searches of one step, taken up by threads batch by
// batch.
//
// A search waits, is taken by one thread, or is over. A thread takes the
// waiting search that has had the fewest batches, so that when there are
// more searches than threads they all move on at about the same pace and
// the step ends about when the last batch does. Which thread takes which
// search never changes a result (search_p.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace primova {
namespace detail {

class SearchQueue {
public:
    explicit SearchQueue(std::uint32_t count);

    // Takes a waiting search; false when none waits.
    bool take(std::uint32_t& index);
    // Puts a search this thread took back, to wait for the next thread.
    void putBack(std::uint32_t index);
    // Marks a search this thread took over; true for the last one.
    bool finish(std::uint32_t index);

    bool allFinished() const { return m_finished.load(std::memory_order_acquire) == m_count; }
    // How many searches wait for a thread.
    const std::atomic<std::uint32_t>& waiting() const { return m_waiting; }
    // Changes as searches end: a word to sleep on until the step is over.
    std::atomic<std::uint32_t>& finished() { return m_finished; }

private:
    enum : std::uint32_t { waitingState, takenState, overState };
    struct Entry {
        std::atomic<std::uint32_t> state{waitingState};
        std::atomic<std::uint32_t> batches{0};
    };
    std::uint32_t m_count;
    std::unique_ptr<Entry[]> m_entries;
    alignas(64) std::atomic<std::uint32_t> m_waiting;
    alignas(64) std::atomic<std::uint32_t> m_finished{0};
};

} // namespace detail
} // namespace primova
