// wait.h - how the step's threads wait for each other.
//
// Work inside a step comes in microseconds, so a waiting thread first spins
// (cpuRelax); a wait that lasts gives the core away (std::this_thread::yield)
// and, between steps, ends in sleeping on a word (sleepWhile / wakeAll: a
// futex on Linux, a condition variable elsewhere).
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

// Spins, then yields, until ready() holds or `patience` has passed; returns
// the last value of ready(). The clock is read only every so often.
template <typename Ready>
bool spinUntil(Ready&& ready, std::chrono::microseconds patience)
{
    for (int i = 0; i < 64; ++i) {
        if (ready())
            return true;
        cpuRelax();
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        for (int i = 0; i < 256; ++i) {
            if (ready())
                return true;
            cpuRelax();
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return ready();
        std::this_thread::yield();
    }
}

// Blocks while word == value (it may return early: callers re-check).
void sleepWhile(const std::atomic<std::uint32_t>& word, std::uint32_t value);
// Wakes every thread blocked in sleepWhile on word.
void wakeAll(std::atomic<std::uint32_t>& word);

} // namespace detail
} // namespace primova
