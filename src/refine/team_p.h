// SPDX-License-Identifier: MIT
// team_p.h - the threads of one refine pass.
//
// Work is split into items whose results never depend on which thread ran
// them, so the thread count only changes the speed. An exception thrown by
// an item is rethrown on the calling thread once every thread has stopped;
// of several, the one of the lowest item. The team also holds the pass's
// stop flag, which the work reads between shapes (checkStop throws
// Cancelled once it is set).
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "commonutil/stop_p.h"
#include "model/workerpool_p.h"

namespace primova {
namespace refine {

class Team {
public:
    // threads: 0 = every hardware thread.
    explicit Team(std::uint32_t threads, detail::StopFlag stop = {});
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    std::uint32_t size() const { return m_threads; }
    const detail::StopFlag& stop() const { return m_stop; }
    void checkStop() const { m_stop.check(); }

    // work(item, thread) for every item in 0 .. count - 1, in any order and
    // on any thread; returns when all are done.
    void forEach(std::uint32_t count, const std::function<void(std::uint32_t, std::uint32_t)>& work);

    // job(thread) on every thread at once; returns when all have returned.
    // The job must not throw.
    void together(const std::function<void(std::uint32_t)>& job);

private:
    std::uint32_t m_threads;
    detail::StopFlag m_stop;
    std::unique_ptr<detail::WorkerPool> m_pool;
};

// Rows of a picture cut into bands for the team: work on pixels that does
// not depend on how the rows are cut.
struct Bands {
    std::uint32_t count;
    std::uint32_t rows;
    std::uint32_t height;
    std::int32_t first(std::uint32_t band) const { return std::int32_t(std::min(height, band * rows)); }
    std::int32_t last(std::uint32_t band) const { return std::int32_t(std::min(height, (band + 1) * rows)); }
};

// Two bands a thread, so that a slow thread holds up little.
inline Bands bandsOf(std::uint32_t height, const Team& team)
{
    const std::uint32_t count = std::max(1u, std::min(height, team.size() * 2));
    return {count, (height + count - 1) / count, height};
}

// Keeps the first failure by item number.
class Failures {
public:
    void record(std::uint32_t item, std::exception_ptr error);
    void rethrow();

private:
    std::exception_ptr m_error;
    std::uint32_t m_item = 0;
    std::mutex m_lock;
};

} // namespace refine
} // namespace primova
