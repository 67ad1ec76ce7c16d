// SPDX-License-Identifier: MIT
// progress.h - progress on standard error while the search runs.
#pragma once

#include <cstdint>
#include <string>

namespace primova_tool {

enum class ProgressMode { Auto, Bar, Plain, None };

class Progress {
public:
    // Auto is a bar when standard error is a terminal and nothing otherwise.
    // timeLimit 0 means none; it shortens the estimate of the time left.
    Progress(ProgressMode mode, std::uint32_t totalShapes, double timeLimit);

    // After every step.
    void update(std::uint32_t shapes, double score, double elapsed);
    // Removes the bar so the summary line stands alone.
    void finish();

private:
    void drawBar(std::uint32_t shapes, double score, double elapsed);
    void printLine(std::uint32_t shapes, double score, double elapsed);

    ProgressMode m_mode;
    std::uint32_t m_total;
    double m_timeLimit;
    double m_lastDraw = -1.0;
    std::uint32_t m_nextTenth = 1;     // of the shapes
    std::uint32_t m_nextTimeTenth = 1; // of the time limit
    bool m_drawn = false;
};

ProgressMode resolveProgressMode(ProgressMode mode);

// "300 shapes, score 0.041234, 3.21 s, 93.5 shapes/s"
std::string formatSummary(std::uint32_t shapes, double score, double seconds);

} // namespace primova_tool
