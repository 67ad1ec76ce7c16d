// SPDX-License-Identifier: MIT
// wait_p.h - how the step's threads wait for each other.
//
// Work inside a step comes in microseconds, so a waiting thread first spins
// (cpuRelax), but never for long: a wait that lasts naps, inside a step, or
// sleeps on a word between steps (sleepWhile / wakeAll: a futex on Linux, a
// condition variable elsewhere). Spinning on would take the cores that the
// threads being waited for, or other programs, need.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace primova {
namespace detail {

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

// Spins until ready() holds or `patience` has passed; returns the last value
// of ready(). The clock is read only every so often.
template <typename Ready>
bool spinFor(Ready&& ready, std::chrono::microseconds patience)
{
    for (int i = 0; i < 64; ++i) {
        if (ready())
            return true;
        cpuRelax();
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        for (int i = 0; i < 128; ++i) {
            if (ready())
                return true;
            cpuRelax();
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return ready();
    }
}

// Waits until ready() holds: spins for `spin`, then naps between checks, so
// a wait that lasts (for a thread the system has paused) costs little.
template <typename Ready>
void waitUntil(Ready&& ready, std::chrono::microseconds spin)
{
    if (spinFor(ready, spin))
        return;
    // Sleeping gives the core away: the operating system (or, in a virtual
    // machine, the host) can run whatever the waiter waits for on it.
    while (!ready())
        std::this_thread::sleep_for(std::chrono::microseconds(20));
}

// Blocks while word == value (it may return early: callers re-check).
void sleepWhile(const std::atomic<std::uint32_t>& word, std::uint32_t value);
// The same, for at most `timeout`.
void sleepWhileFor(const std::atomic<std::uint32_t>& word, std::uint32_t value, std::chrono::microseconds timeout);
// Wakes every thread blocked in sleepWhile on word.
void wakeAll(std::atomic<std::uint32_t>& word);

} // namespace detail
} // namespace primova
