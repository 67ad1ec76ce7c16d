// SPDX-License-Identifier: MIT
// workerpool_p.h - the threads a model keeps from step to step.
//
// run(threads, job) calls job(0) on the calling thread and job(i) on pool
// threads 1 .. threads - 1 that arrive in time, and returns once job(0) has
// returned and every pool thread that entered the job has left it. A thread
// that arrives after job(0) returned does not enter at all, so the job and
// everything it points to may live on the caller's stack. The job decides
// who does what: nothing depends on which threads took part.
//
// Between runs the threads spin for a short while (steps follow each other
// within microseconds), then sleep until the next run. Threads a run leaves
// out sleep at once, until a run wants them again, so that a pool run
// narrower than it is takes no core with threads that have nothing to do.
// The destructor wakes and joins them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace primova {
namespace detail {

class WorkerPool {
public:
    // Starts threads - 1 pool threads and returns once each has started.
    explicit WorkerPool(std::uint32_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The most threads a run can use, the caller's included.
    std::uint32_t threads() const { return std::uint32_t(m_threads.size()) + 1; }
    // True in the process that made the pool; false in a child forked from
    // it, where the pool's threads do not exist.
    bool ownedByThisProcess() const;

    void run(std::uint32_t threads, const std::function<void(std::uint32_t)>& job);

    // Called by pool thread `index` inside a run when all it will do is help:
    // it then gives way to every other thread of the machine (on Linux, nice
    // 19), so that helping never takes a core from a search or from another
    // program. The change lasts: an unprivileged thread cannot undo it.
    // Where there is no such change (not Linux), nothing happens.
    void becomeHelperOnly(std::uint32_t index);
    // Called by a pool thread inside a run that has nothing to do for a
    // while: leaves the run, sleeps for at most `timeout` or until the run
    // ends, and comes back in. Returns false when the run ended meanwhile;
    // the job must then return at once, touching nothing of the run. A
    // sleeping helper thus never holds up the end of a run.
    bool napOutside(std::chrono::microseconds timeout);
    // True when a thread below `index` has given way as above.
    bool anyHelperOnlyBelow(std::uint32_t index) const;

private:
    void threadMain(std::uint32_t index);
    void stop();

    std::vector<std::thread> m_threads;
    std::unique_ptr<std::atomic<bool>[]> m_helperOnly;
    long m_process;
    // Changed (+2) for every run; odd while a run is open to newcomers, and
    // bumped for the shutdown too, so sleepers wake for both.
    alignas(64) std::atomic<std::uint32_t> m_generation{0};
    std::atomic<std::uint32_t> m_sleepers{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_started{0};
    alignas(64) std::atomic<std::uint32_t> m_inside{0};
    // How many threads the last run wanted, and a word that changes when a
    // run wants more than the one before.
    alignas(64) std::atomic<std::uint32_t> m_width{0};
    std::atomic<std::uint32_t> m_widened{0};
    // Written before the generation opens a run, read only inside it.
    const std::function<void(std::uint32_t)>* m_job = nullptr;
    std::uint32_t m_runThreads = 0;
};

} // namespace detail
} // namespace primova
