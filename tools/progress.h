// SPDX-License-Identifier: MIT
// progress.h - progress on standard error while the search runs.
#pragma once

#include <cstdint>
#include <string>

namespace primova_tool {

enum class ProgressMode { Auto, Bar, Plain, None };

// What ends the run, as far as progress can tell.
struct ProgressGoal {
    std::uint32_t shapes = 0;  // to add; 0: not counted (a time or score budget decides)
    double timeLimit = 0.0;    // 0: none; it shortens the estimate of the time left
    double targetScore = -1.0; // below 0: none
    double startScore = 1.0;   // the score before the first step, for the way to the target
};

class Progress {
public:
    // Auto is a bar when standard error is a terminal and nothing otherwise.
    Progress(ProgressMode mode, const ProgressGoal& goal);

    // After every step.
    void update(std::uint32_t shapes, double score, double elapsed);
    // Removes the bar so the summary line stands alone.
    void finish();

private:
    // Of the time limit or the way to the target score, whichever is further.
    double budgetDone(double score, double elapsed) const;
    void drawBar(std::uint32_t shapes, double score, double elapsed);
    void printLine(std::uint32_t shapes, double score, double elapsed);

    ProgressMode m_mode;
    ProgressGoal m_goal;
    std::uint32_t m_total;
    double m_lastDraw = -1.0;
    std::uint32_t m_nextTenth = 1;      // of the shapes
    std::uint32_t m_nextTimeTenth = 1;  // of the time limit
    std::uint32_t m_nextScoreTenth = 1; // of the way to the target score, when the shapes are not counted
    bool m_drawn = false;
};

ProgressMode resolveProgressMode(ProgressMode mode);

// "300 shapes, score 0.041234, 3.21 s, 93.5 shapes/s"; a resumed run that
// added fewer than it holds says so, "1010 shapes (10 added), ...", and the
// speed is that of the shapes added.
std::string formatSummary(std::uint32_t shapes, std::uint32_t added, double score, double seconds);

} // namespace primova_tool
