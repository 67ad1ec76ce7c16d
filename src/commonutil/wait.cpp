// SPDX-License-Identifier: MIT
// wait.cpp - sleeping on a word: a futex on Linux, a condition variable
// elsewhere.
#include "commonutil/wait_p.h"

#if defined(__linux__)
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <condition_variable>
#include <mutex>
#endif

namespace primova {
namespace detail {

#if defined(__linux__)

// std::atomic<std::uint32_t> is a plain 32-bit word here, which is what the
// kernel compares.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t), "futex word");

void sleepWhile(const std::atomic<std::uint32_t>& word, std::uint32_t value)
{
    syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void sleepWhileFor(const std::atomic<std::uint32_t>& word, std::uint32_t value, std::chrono::microseconds timeout)
{
    const long long us = timeout.count();
    timespec relative{time_t(us / 1000000), long(us % 1000000) * 1000};
    syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, &relative, nullptr,
            0);
}

void wakeAll(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

#else

namespace {

// One parking place for every word: waking is rare (once per step at most)
// and sleepers re-check their own word.
std::mutex& parkingMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& parkingCondition()
{
    static std::condition_variable condition;
    return condition;
}

} // namespace

void sleepWhile(const std::atomic<std::uint32_t>& word, std::uint32_t value)
{
    std::unique_lock<std::mutex> lock(parkingMutex());
    parkingCondition().wait(lock, [&] { return word.load() != value; });
}

void sleepWhileFor(const std::atomic<std::uint32_t>& word, std::uint32_t value, std::chrono::microseconds timeout)
{
    std::unique_lock<std::mutex> lock(parkingMutex());
    parkingCondition().wait_for(lock, timeout, [&] { return word.load() != value; });
}

void wakeAll(std::atomic<std::uint32_t>&)
{
    // Taking the mutex orders the waker's change of the word before any
    // sleeper's check, so no wake-up is lost.
    { std::lock_guard<std::mutex> lock(parkingMutex()); }
    parkingCondition().notify_all();
}

#endif

} // namespace detail
} // namespace primova
