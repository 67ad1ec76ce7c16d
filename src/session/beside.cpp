// SPDX-License-Identifier: MIT
// beside.cpp - the kept helper thread and the caller's wait.
#include <primova/session/beside.h>

#include <atomic>
#include <cstdint>
#include <exception>

#include "commonutil/wait_p.h"
#include "model/workerpool_p.h"

namespace primova::session {
namespace {

// One thread beside the caller. Never destroyed, so nothing joins at exit;
// a forked child, which has no such thread, makes its own.
detail::WorkerPool& helper()
{
    static detail::WorkerPool* pool = nullptr;
    if (pool == nullptr || !pool->ownedByThisProcess())
        pool = new detail::WorkerPool(2);
    return *pool;
}

} // namespace

void runBeside(const std::function<void()>& work, const std::function<void()>& watch,
               std::chrono::milliseconds interval)
{
    static std::chrono::steady_clock::duration lastCall{};
    std::atomic<std::uint32_t> done{0};
    std::exception_ptr failure;
    const std::function<void(std::uint32_t)> job = [&](std::uint32_t thread) {
        if (thread == 1) {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done.store(1, std::memory_order_release);
            detail::wakeAll(done);
            return;
        }
        const auto finished = [&] { return done.load(std::memory_order_acquire) != 0; };
        const auto spin = lastCall < std::chrono::milliseconds(1) ? std::chrono::microseconds(1000)
                                                                  : std::chrono::microseconds(20);
        if (detail::spinFor(finished, spin))
            return;
        for (;;) {
            detail::sleepWhileFor(done, 0, interval);
            if (finished())
                return;
            watch();
        }
    };
    const auto started = std::chrono::steady_clock::now();
    helper().run(2, job);
    lastCall = std::chrono::steady_clock::now() - started;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace primova::session
