// SPDX-License-Identifier: MIT
// workerpool.cpp - persistent threads with a fast, bounded hand-off.
//
// A run is open while m_generation is odd. A pool thread that sees a new
// generation announces itself in m_inside and only then checks that the run
// is still open; the caller closes the run and only then waits for m_inside
// to drain. Both pairs are sequentially consistent, so either the thread sees
// the run closed and stays out, or the caller sees it inside and waits.
#include "model/workerpool_p.h"

#include <chrono>

#include "commonutil/wait_p.h"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#endif

namespace primova {
namespace detail {
namespace {

long currentProcess()
{
#if defined(__unix__) || defined(__APPLE__)
    return long(getpid());
#else
    return 0;
#endif
}

// How long an idle pool thread stays awake for the next run: steps of a run
// follow each other within tens of microseconds, and a sleeping thread takes
// about a hundred to wake.
constexpr std::chrono::microseconds idleSpin{400};

// The run a pool thread is in, for napOutside.
thread_local std::uint32_t t_runGeneration = 0;

} // namespace

WorkerPool::WorkerPool(std::uint32_t threads)
    : m_helperOnly(new std::atomic<bool>[threads > 1 ? threads : 1]), m_process(currentProcess())
{
    for (std::uint32_t i = 0; i < (threads > 1 ? threads : 1); ++i)
        m_helperOnly[i].store(false);
    m_threads.reserve(threads > 1 ? threads - 1 : 0);
    try {
        for (std::uint32_t i = 1; i < threads; ++i)
            m_threads.emplace_back([this, i] { threadMain(i); });
    } catch (...) {
        stop();
        throw;
    }
    // A pool is whole once made: a process forked after a step must not copy
    // a thread midway through its start, whose allocator locks (a sanitizer's
    // allocator takes no fork handlers) the child would inherit held.
    waitUntil([&] { return m_started.load() == m_threads.size(); }, std::chrono::microseconds(200));
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::stop()
{
    m_stopping.store(true);
    m_generation.fetch_add(2);
    wakeAll(m_generation);
    m_widened.fetch_add(1);
    wakeAll(m_widened);
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
}

bool WorkerPool::ownedByThisProcess() const
{
    return m_process == currentProcess();
}

void WorkerPool::becomeHelperOnly(std::uint32_t index)
{
#if defined(__linux__)
    if (index == 0 || m_helperOnly[index].exchange(true))
        return;
    // On Linux the nice value belongs to the thread named by its id.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
#else
    // Elsewhere the thread keeps its priority, so it is not marked: it can
    // still run a search, and the pool need not be made anew for one (which
    // in a browser would need workers that start only between tasks).
    (void)index;
#endif
}

bool WorkerPool::napOutside(std::chrono::microseconds timeout)
{
    const std::uint32_t run = t_runGeneration;
    m_inside.fetch_sub(1);
    m_sleepers.fetch_add(1);
    if (m_generation.load() == run)
        sleepWhileFor(m_generation, run, timeout);
    m_sleepers.fetch_sub(1);
    m_inside.fetch_add(1);
    return m_generation.load() == run;
}

bool WorkerPool::anyHelperOnlyBelow(std::uint32_t index) const
{
    for (std::uint32_t i = 1; i < index && i < threads(); ++i)
        if (m_helperOnly[i].load())
            return true;
    return false;
}

void WorkerPool::run(std::uint32_t threads, const std::function<void(std::uint32_t)>& job)
{
    m_job = &job;
    m_runThreads = threads;
    const std::uint32_t before = m_width.exchange(threads);
    if (threads > before) {
        m_widened.fetch_add(1);
        wakeAll(m_widened);
    }
    // Open: generation becomes odd.
    m_generation.fetch_add(1);
    if (threads > 1 && m_sleepers.load() != 0)
        wakeAll(m_generation);

    struct Close {
        WorkerPool& pool;
        ~Close()
        {
            pool.m_generation.fetch_add(1); // even again: closed to newcomers
            if (pool.m_sleepers.load() != 0)
                wakeAll(pool.m_generation); // helpers napping in the run
            waitUntil([&] { return pool.m_inside.load() == 0; }, std::chrono::microseconds(200));
        }
    } close{*this};
    job(0);
}

void WorkerPool::threadMain(std::uint32_t index)
{
    m_started.fetch_add(1);
    // Generation 0 is the pool's start: a thread that starts late still
    // sees every later change, the shutdown included.
    std::uint32_t seen = 0;
    for (;;) {
        // Left out of the runs for now: sleep until one wants this thread.
        const std::uint32_t widened = m_widened.load();
        if (index >= m_width.load() && !m_stopping.load()) {
            sleepWhile(m_widened, widened);
            continue;
        }
        // Wait for a generation other than the one last seen.
        std::uint32_t now = m_generation.load();
        if (now == seen) {
            if (!spinFor([&] { return m_generation.load() != seen || m_stopping.load(); }, idleSpin)) {
                m_sleepers.fetch_add(1);
                while (m_generation.load() == seen)
                    sleepWhile(m_generation, seen);
                m_sleepers.fetch_sub(1);
            }
            now = m_generation.load();
        }
        seen = now;
        if (m_stopping.load())
            return;
        if ((now & 1u) == 0)
            continue; // a run that closed before this thread saw it

        m_inside.fetch_add(1);
        if (m_generation.load() == now && index < m_runThreads) {
            t_runGeneration = now;
            try {
                (*m_job)(index);
            } catch (...) {
                // Jobs report their own failures; nothing may escape a thread.
            }
        }
        m_inside.fetch_sub(1);
    }
}

} // namespace detail
} // namespace primova
