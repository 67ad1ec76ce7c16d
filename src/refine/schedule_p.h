// SPDX-License-Identifier: MIT
// schedule_p.h - running tasks of a fixed order on many threads with the
// result of running them one by one.
//
// Each task reads and writes only the pixels of its own set of cells. A
// task waits for every earlier task whose set shares a cell with its own;
// tasks with no such link touch different pixels and commute, so any order
// the links allow gives exactly what the plain order gives, whatever the
// number of threads. Tasks marked as readers only read their cells: readers
// between the same two writers of a cell do not wait for each other.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "refine/helpboard_p.h"
#include "refine/pieces_p.h"
#include "refine/team_p.h"

namespace primova {
namespace refine {

class Schedule {
public:
    // Each task's cells, as indices below gridCells (a task may have none).
    Schedule(const std::vector<std::vector<std::uint32_t>>& cells, std::uint32_t gridCells);
    // The same, with readers[task] nonzero for each task that only reads.
    Schedule(const std::vector<std::vector<std::uint32_t>>& cells, std::uint32_t gridCells,
             const std::vector<std::uint8_t>& readers);

    // work(task, thread, board) for every task; a task that throws still
    // releases those waiting for it, and the error of the lowest task is
    // rethrown. Threads with no task ready help with the board's items; the
    // board is null when the team has one thread. A schedule may be run
    // again.
    void run(Team& team, const std::function<void(std::uint32_t, std::uint32_t, HelpBoard*)>& work) const;

    // The tasks each task must wait for (direct links only).
    std::uint32_t waitsFor(std::uint32_t task) const { return m_waits[task]; }

private:
    std::vector<std::uint32_t> m_waits;
    std::vector<std::uint32_t> m_firstNext; // n + 1
    std::vector<std::uint32_t> m_next;
};

} // namespace refine
} // namespace primova
