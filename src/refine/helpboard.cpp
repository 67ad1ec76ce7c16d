// SPDX-License-Identifier: MIT
// helpboard.cpp - posting, claiming and finishing batches of items.
//
// Every operation on a slot is sequentially consistent. A batch is
// published by closing the slot (next = closed), writing its count and
// item, then opening it (next = 0) with a new generation; a claim reads the
// word, then the count, then swaps the word. A claim that read a newer
// count than its word's batch must fail: the slot was closed before that
// count was written, so the swap sees the closed word.
#include "refine/helpboard_p.h"

#include <chrono>

#include "commonutil/wait_p.h"

namespace primova {
namespace refine {
namespace {

constexpr std::uint64_t nextMask = 0xffffffffull;
constexpr std::uint64_t closed = 0xffffffffull;

} // namespace

HelpBoard::HelpBoard(std::uint32_t threads) : m_threads(threads), m_slots(new Slot[threads > 0 ? threads : 1]) {}

bool HelpBoard::claim(Slot& slot, std::uint32_t& index)
{
    std::uint64_t word = slot.word.load();
    for (;;) {
        const std::uint64_t next = word & nextMask;
        if (next == closed || next >= slot.count.load())
            return false;
        if (slot.word.compare_exchange_weak(word, word + 1)) {
            index = std::uint32_t(next);
            return true;
        }
    }
}

void HelpBoard::runBatch(std::uint32_t thread, std::uint32_t count, const std::function<void(std::uint32_t)>& item)
{
    Slot& slot = m_slots[thread];
    const std::uint64_t generation = (slot.word.load() >> 32) + 1;
    slot.word.store(generation << 32 | closed);
    slot.count.store(count);
    slot.item.store(&item);
    slot.finished.store(0);
    slot.word.store(generation << 32);
    m_open.fetch_add(1);
    wake();
    std::uint32_t index = 0;
    while (claim(slot, index)) {
        item(index);
        slot.finished.fetch_add(1);
    }
    // Every item is taken; wait for those others hold, helping elsewhere.
    while (slot.finished.load() != count)
        if (!helpOnce())
            detail::cpuRelax();
    m_open.fetch_sub(1);
}

bool HelpBoard::helpOnce()
{
    if (!anyAvailable())
        return false;
    const std::uint32_t first = m_next.fetch_add(1, std::memory_order_relaxed);
    for (std::uint32_t k = 0; k < m_threads; ++k) {
        Slot& slot = m_slots[(first + k) % m_threads];
        std::uint32_t index = 0;
        if (!claim(slot, index))
            continue;
        (*slot.item.load())(index);
        slot.finished.fetch_add(1);
        return true;
    }
    return false;
}

void HelpBoard::wake()
{
    m_signal.fetch_add(1);
    if (m_sleepers.load() != 0)
        detail::wakeAll(m_signal);
}

void HelpBoard::sleep()
{
    m_sleepers.fetch_add(1);
    const std::uint32_t seen = m_signal.load();
    if (!anyAvailable())
        detail::sleepWhileFor(m_signal, seen, std::chrono::microseconds(200));
    m_sleepers.fetch_sub(1);
}

} // namespace refine
} // namespace primova
