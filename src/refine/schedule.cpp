// SPDX-License-Identifier: MIT
// schedule.cpp - the links between tasks over a grid of cells, and running
// the tasks as the links allow.
#include "refine/schedule_p.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <queue>

#include "fatal_p.h"

namespace primova {
namespace refine {

// With no readers every task is a writer, so any two tasks that share a cell run in index order.
Schedule::Schedule(const std::vector<std::vector<std::uint32_t>>& cells, std::uint32_t gridCells)
    : Schedule(cells, gridCells, std::vector<std::uint8_t>(cells.size(), 0))
{
}

// Builds links from earlier to later tasks; a nonzero entry in readers marks a task that can share
// its cells with other readers. With one cell, writer 0, readers 1 and 2 and writer 3, the links
// are 0-1, 0-2, 1-3 and 2-3, and the wait counts 0, 1, 1, 2. Cell numbers must be below gridCells,
// and a writer must list a cell once, or it would wait for itself.
Schedule::Schedule(const std::vector<std::vector<std::uint32_t>>& cells, std::uint32_t gridCells,
                   const std::vector<std::uint8_t>& readers)
{
    PRIMOVA_CHECK(readers.size() == cells.size());
    const std::uint32_t n = std::uint32_t(cells.size());
    constexpr std::uint32_t none = 0xffffffffu;
    // The last writer of each cell and the readers since; a task waits for
    // each distinct one it must come after.
    std::vector<std::uint32_t> last(gridCells, none);
    std::vector<std::vector<std::uint32_t>> readersSince(gridCells);
    // seen[e] is the latest task linked after e. Tasks are handled in rising order, so this one
    // value is enough to keep two tasks sharing several cells from being linked, and counted,
    // twice.
    std::vector<std::uint32_t> seen(n, none);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links; // (earlier, later)
    m_waits.assign(n, 0);
    const auto link = [&](std::uint32_t earlier, std::uint32_t later) {
        if (earlier != none && seen[earlier] != later) {
            seen[earlier] = later;
            links.emplace_back(earlier, later);
            ++m_waits[later];
        }
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        for (const std::uint32_t cell : cells[i]) {
            std::vector<std::uint32_t>& since = readersSince[cell];
            // The readers since the last writer each wait for it already.
            if (readers[i] || since.empty())
                link(last[cell], i);
            // A reader leaves the last writer in place, so further readers wait for that writer
            // and not for each other.
            if (readers[i]) {
                since.push_back(i);
                continue;
            }
            for (const std::uint32_t reader : since)
                link(reader, i);
            // From here on, waiting for this writer implies waiting for those readers, so the list
            // starts afresh.
            since.clear();
            last[cell] = i;
        }
    }
    // Counts are stored one place up and then summed, so the followers of task i lie in m_next
    // from m_firstNext[i] up to m_firstNext[i + 1]. The four links above give 0, 2, 3, 4, 4.
    m_firstNext.assign(n + 1, 0);
    for (const auto& link : links)
        ++m_firstNext[link.first + 1];
    for (std::uint32_t i = 0; i < n; ++i)
        m_firstNext[i + 1] += m_firstNext[i];
    m_next.resize(links.size());
    // A copy serves as write positions, because m_firstNext itself must keep the range starts.
    std::vector<std::uint32_t> fill(m_firstNext.begin(), m_firstNext.end() - 1);
    for (const auto& link : links)
        m_next[fill[link.first]++] = link.second;
}

void Schedule::run(Team& team, const std::function<void(std::uint32_t, std::uint32_t, HelpBoard*)>& work) const
{
    const std::uint32_t n = std::uint32_t(m_waits.size());
    Failures failures;
    // Plain index order satisfies every link, as links run from lower to higher indices. The work
    // gets a null board here and must cope with it.
    if (team.size() <= 1) {
        for (std::uint32_t i = 0; i < n; ++i) {
            try {
                work(i, 0, nullptr);
            } catch (...) {
                failures.record(i, std::current_exception());
            }
        }
        failures.rethrow();
        return;
    }
    // Counted down during the run; working on a copy leaves the schedule ready to run again.
    std::vector<std::uint32_t> waiting(m_waits);
    // Ready tasks, lowest first: the plain order's front keeps moving.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<std::uint32_t>> ready;
    for (std::uint32_t i = 0; i < n; ++i)
        if (waiting[i] == 0)
            ready.push(i);
    std::mutex lock;
    // Read without the lock by threads that wait.
    std::atomic<std::uint32_t> readyCount{std::uint32_t(ready.size())};
    std::atomic<std::uint32_t> done{0};
    HelpBoard board(team.size());
    team.together([&](std::uint32_t thread) {
        std::uint32_t spins = 0;
        const auto moreWork = [&] {
            return readyCount.load(std::memory_order_acquire) != 0 || done.load(std::memory_order_acquire) == n;
        };
        for (;;) {
            std::uint32_t task = n;
            if (readyCount.load(std::memory_order_acquire) != 0) {
                std::lock_guard<std::mutex> guard(lock);
                // The count was read without the lock, so another thread may have taken the last
                // task meanwhile.
                if (!ready.empty()) {
                    task = ready.top();
                    ready.pop();
                    readyCount.fetch_sub(1, std::memory_order_relaxed);
                }
            }
            // Without a task the thread leaves only once all are done, since a running task may
            // still release others. Until then it helps on the board or idles.
            if (task == n) {
                if (done.load(std::memory_order_acquire) == n)
                    return;
                if (board.helpOnce())
                    spins = 0;
                else
                    board.idle(spins, moreWork);
                continue;
            }
            spins = 0;
            // A failure is recorded and the thread carries on to release the followers; otherwise
            // they would never become ready and done would never reach n.
            try {
                work(task, thread, &board);
            } catch (...) {
                failures.record(task, std::current_exception());
            }
            bool released = false;
            {
                std::lock_guard<std::mutex> guard(lock);
                // The lock guards both waiting and the queue. A count reaches zero once, so a task
                // is queued once: in the example, 3 is queued by whichever of 1 and 2 finishes
                // last.
                for (std::uint32_t k = m_firstNext[task]; k < m_firstNext[task + 1]; ++k)
                    if (--waiting[m_next[k]] == 0) {
                        ready.push(m_next[k]);
                        readyCount.fetch_add(1, std::memory_order_release);
                        released = true;
                    }
            }
            // The last task lets the sleepers go home too.
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == n || released)
                board.wake();
        }
    });
    // Reached after every task has run, so a failure does not cut the others short.
    failures.rethrow();
}

} // namespace refine
} // namespace primova
