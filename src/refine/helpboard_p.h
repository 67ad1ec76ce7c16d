// SPDX-License-Identifier: MIT
// helpboard_p.h - items a running task hands out to threads that have
// nothing else to do.
//
// Each thread has one slot. A task posts a batch of items in its thread's
// slot, takes items of it itself, and returns from runBatch once every item
// is done; idle threads take items meanwhile. Who does an item never
// matters: items only read what the task holds still and write their own
// results. Items are claimed without a lock: a slot's word holds the
// batch's generation and its next item, and a claim is a compare-and-swap
// of that word, which fails once the slot has moved on to another batch.
//
// Idle threads wait on the board's signal, which every batch posted and
// every task made ready (wake) moves on, so that help arrives within
// microseconds, not at the end of a nap.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace primova {
namespace refine {

class HelpBoard {
public:
    explicit HelpBoard(std::uint32_t threads);

    // On thread `thread`: runs item(0 .. count - 1) with whatever help comes
    // and returns when all are done. The item must not throw.
    void runBatch(std::uint32_t thread, std::uint32_t count, const std::function<void(std::uint32_t)>& item);

    // Does one item of some batch; false when there was none.
    bool helpOnce();
    bool anyAvailable() const { return m_open.load(std::memory_order_relaxed) != 0; }

    // For a thread with nothing to do: returns after new work may have come
    // (or after a while), spinning first, then sleeping on the signal.
    // `moreWork` tells whether there is work already.
    template <typename MoreWork>
    void idle(std::uint32_t& spins, MoreWork&& moreWork);
    // Moves the signal on, waking the threads that sleep on it.
    void wake();

private:
    struct alignas(64) Slot {
        std::atomic<std::uint64_t> word{0}; // generation << 32 | next item
        std::atomic<std::uint32_t> count{0};
        std::atomic<const std::function<void(std::uint32_t)>*> item{nullptr};
        std::atomic<std::uint32_t> finished{0};
    };

    // Claims the next item of the slot's batch; false when none is left.
    static bool claim(Slot& slot, std::uint32_t& index);
    void sleep();

    std::uint32_t m_threads;
    std::unique_ptr<Slot[]> m_slots;
    std::atomic<std::uint32_t> m_open{0};
    std::atomic<std::uint32_t> m_next{0};
    std::atomic<std::uint32_t> m_signal{0};
    std::atomic<std::uint32_t> m_sleepers{0};
};

template <typename MoreWork>
void HelpBoard::idle(std::uint32_t& spins, MoreWork&& moreWork)
{
    // A few hundred pauses cover the gaps between tasks of a chain; a longer
    // wait gives the core away.
    if (++spins < 256 || moreWork() || anyAvailable())
        return;
    sleep();
    spins = 0;
}

} // namespace refine
} // namespace primova
