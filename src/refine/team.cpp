// SPDX-License-Identifier: MIT
// team.cpp - a pool of threads for one refine pass, and its failure record.
#include "refine/team_p.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace primova {
namespace refine {
Team::Team(std::uint32_t threads, detail::StopFlag stop)
    : m_threads(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())), m_stop(stop)
{
    if (m_threads > 1)
        m_pool = std::make_unique<detail::WorkerPool>(m_threads);
}

Team::~Team() = default;

void Team::together(const std::function<void(std::uint32_t)>& job)
{
    if (!m_pool) {
        job(0);
        return;
    }
    // A pool thread that comes late never enters; the caller's job(0) waits
    // for all the work, so nothing is left undone.
    m_pool->run(m_threads, job);
}

void Team::forEach(std::uint32_t count, const std::function<void(std::uint32_t, std::uint32_t)>& work)
{
    Failures failures;
    if (!m_pool || count <= 1) {
        for (std::uint32_t i = 0; i < count; ++i) {
            try {
                work(i, 0);
            } catch (...) {
                failures.record(i, std::current_exception());
            }
        }
        failures.rethrow();
        return;
    }
    std::atomic<std::uint32_t> next{0};
    std::atomic<std::uint32_t> done{0};
    together([&](std::uint32_t thread) {
        for (;;) {
            const std::uint32_t i = next.fetch_add(1);
            if (i >= count)
                break;
            try {
                work(i, thread);
            } catch (...) {
                failures.record(i, std::current_exception());
            }
            done.fetch_add(1, std::memory_order_acq_rel);
        }
        // The caller's return ends the run: it waits for the items others
        // still hold.
        if (thread == 0)
            while (done.load(std::memory_order_acquire) != count)
                std::this_thread::yield();
    });
    failures.rethrow();
}

void Failures::record(std::uint32_t item, std::exception_ptr error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_error || item < m_item) {
        m_error = error;
        m_item = item;
    }
}

void Failures::rethrow()
{
    if (m_error)
        std::rethrow_exception(m_error);
}

} // namespace refine
} // namespace primova
