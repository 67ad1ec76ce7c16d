// SPDX-License-Identifier: MIT
// progress.cpp - the in-place bar, the plain lines and the summary.
#include "progress.h"

#include <algorithm>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace primova_tool {
namespace {

// Reports a running search on standard error, as a bar redrawn in place or as plain lines, and
// words the summary. Progress settles its mode once when constructed; update then runs after every
// step and decides whether anything is due, leaving the text to drawBar or printLine. A goal of 0
// shapes means uncounted, and budgetDone then measures the way by time or score. finish must come
// before other output to the terminal, or that would start on the bar's line. The width is asked
// anew at each redraw, so resizing the window works; 80 columns are assumed if it is unknown.
int terminalWidth()
{
    struct winsize size;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::string formatSeconds(double seconds)
{
    char text[32];
    // From a minute on, fractions are dropped and minutes are not turned into hours: 75.9 gives
    // "1:15" and 3700 gives "61:40".
    if (seconds < 60.0)
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    else
        std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60);
    return text;
}

} // namespace

ProgressMode resolveProgressMode(ProgressMode mode)
{
    if (mode != ProgressMode::Auto)
        return mode;
    // Redirected to a file, Auto writes nothing, which keeps the bar's control codes out of logs.
    return ::isatty(STDERR_FILENO) ? ProgressMode::Bar : ProgressMode::None;
}

// m_total is at least 1 so that drawBar can divide by it; whether shapes are counted is still read
// from m_goal.shapes, which stays 0.
Progress::Progress(ProgressMode mode, const ProgressGoal& goal)
    : m_mode(resolveProgressMode(mode)), m_goal(goal), m_total(std::max<std::uint32_t>(goal.shapes, 1))
{
}

double Progress::budgetDone(double score, double elapsed) const
{
    double done = 0.0;
    if (m_goal.timeLimit > 0.0)
        done = elapsed / m_goal.timeLimit;
    // Scores fall towards the target. From 0.20 to 0.05, a score of 0.08 is 0.12 / 0.15 = 0.8 of
    // the way, and with 30 of 60 s gone the result is 0.8. A start at or below the target is left
    // out, which also avoids dividing by zero.
    if (m_goal.targetScore >= 0.0 && m_goal.startScore > m_goal.targetScore)
        done = std::max(done, (m_goal.startScore - score) / (m_goal.startScore - m_goal.targetScore));
    return std::min(1.0, std::max(0.0, done));
}

void Progress::update(std::uint32_t shapes, double score, double elapsed)
{
    const bool counted = m_goal.shapes > 0;
    if (m_mode == ProgressMode::Bar) {
        // About ten redraws a second are enough to look live.
        if (elapsed - m_lastDraw >= 0.1 || (counted && shapes >= m_total)) {
            // m_lastDraw starts at -1, so the first call draws even at 0 s. Reaching the full
            // count skips the wait, so the bar does not stop short of its end.
            m_lastDraw = elapsed;
            drawBar(shapes, score, elapsed);
        }
    } else if (m_mode == ProgressMode::Plain) {
        // A line at each tenth of the shapes, and with a time limit at each
        // tenth of the time too: a timed run may end far short of its shapes.
        // Uncounted, a run that only has a target score reports at each
        // tenth of the way there.
        bool printed = false;
        // Whole-number products avoid rounding, and 64 bits keep them from wrapping. With 300
        // shapes the first line comes at 30.
        while (counted && m_nextTenth <= 10 && std::uint64_t{shapes} * 10 >= std::uint64_t{m_total} * m_nextTenth) {
            printLine(shapes, score, elapsed);
            printed = true;
            ++m_nextTenth;
        }
        bool due = false;
        // One slow step may pass several tenths but gives one line: with a 60 s limit, a first
        // call at 25 s moves the next tenth from 1 to 5.
        while (m_goal.timeLimit > 0.0 && m_nextTimeTenth <= 10 &&
               elapsed * 10.0 >= m_goal.timeLimit * m_nextTimeTenth) {
            due = true;
            ++m_nextTimeTenth;
        }
        while (!counted && m_goal.timeLimit <= 0.0 && m_nextScoreTenth <= 10 &&
               budgetDone(score, elapsed) * 10.0 >= m_nextScoreTenth) {
            due = true;
            ++m_nextScoreTenth;
        }
        // A line already printed for the shapes holds the same figures, so it is not repeated.
        if (due && !printed)
            printLine(shapes, score, elapsed);
    }
}

void Progress::printLine(std::uint32_t shapes, double score, double elapsed)
{
    char count[48];
    if (m_goal.shapes > 0)
        std::snprintf(count, sizeof count, "%u/%u shapes", shapes, m_total);
    else
        std::snprintf(count, sizeof count, "%u shapes", shapes);
    char target[48] = "";
    if (m_goal.shapes == 0 && m_goal.targetScore >= 0.0)
        std::snprintf(target, sizeof target, " (target %g)", m_goal.targetScore);
    if (m_goal.timeLimit > 0.0)
        std::fprintf(stderr, "primova: %s, score %.6f%s, %s of %s\n", count, score, target,
                     formatSeconds(elapsed).c_str(), formatSeconds(m_goal.timeLimit).c_str());
    else
        std::fprintf(stderr, "primova: %s, score %.6f%s, %s\n", count, score, target, formatSeconds(elapsed).c_str());
}

void Progress::drawBar(std::uint32_t shapes, double score, double elapsed)
{
    const bool counted = m_goal.shapes > 0;
    std::string eta = "--";
    if (counted && shapes > 0) {
        // Average time per shape times the shapes left: 100 of 300 in 20 s leaves 40 s, cut to 30
        // s by a 50 s limit. The min keeps the unsigned subtraction from wrapping.
        double left = elapsed / shapes * (m_total - std::min(shapes, m_total));
        if (m_goal.timeLimit > 0.0)
            left = std::min(left, std::max(0.0, m_goal.timeLimit - elapsed));
        eta = formatSeconds(left);
    } else if (!counted && m_goal.timeLimit > 0.0) {
        // With a target score alone there is no estimate, and "--" stays.
        eta = formatSeconds(std::max(0.0, m_goal.timeLimit - elapsed));
    }
    char info[160];
    if (counted)
        std::snprintf(info, sizeof info, " %u/%u shapes  score %.5f  %s  ETA %s", shapes, m_total, score,
                      formatSeconds(elapsed).c_str(), eta.c_str());
    else
        std::snprintf(info, sizeof info, " %u shapes  score %.5f  %s  ETA %s", shapes, score,
                      formatSeconds(elapsed).c_str(), eta.c_str());
    const std::string text = info;
    // One column stays free so the line does not wrap; the redraw clears only the row the cursor
    // is on.
    const int width = terminalWidth() - 1;
    // The 2 is for the brackets. With 79 columns and 50 characters of text the bar gets 27; below
    // 10 it is left out.
    const int barWidth = std::min(40, width - static_cast<int>(text.size()) - 2);
    std::string line;
    if (barWidth >= 10) {
        // 100 of 300 shapes fill 13 of 40 places. Both ways are capped at the full width, so the
        // count of dots cannot go negative.
        const int filled =
            counted ? static_cast<int>(static_cast<std::uint64_t>(barWidth) * std::min(shapes, m_total) / m_total)
                    : static_cast<int>(barWidth * budgetDone(score, elapsed));
        line = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]";
    }
    line += text;
    if (static_cast<int>(line.size()) > width)
        line.resize(std::max(0, width));
    // Back to the first column, clear to the end of the line, then write without a newline so that
    // the next redraw lands on the same row.
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

void Progress::finish()
{
    // Does nothing if no bar is showing, so plain runs and repeated calls print no control codes.
    if (m_drawn) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        m_drawn = false;
    }
}

std::string formatSummary(std::uint32_t shapes, std::uint32_t added, double score, double seconds)
{
    char count[64];
    if (added == shapes)
        std::snprintf(count, sizeof count, "%u shapes", shapes);
    else
        std::snprintf(count, sizeof count, "%u shapes (%u added)", shapes, added);
    char text[192];
    // A run that took no measurable time reports 0.0 instead of dividing by zero.
    const double rate = seconds > 0.0 ? added / seconds : 0.0;
    std::snprintf(text, sizeof text, "%s, score %.6f, %.2f s, %.1f shapes/s", count, score, seconds, rate);
    return text;
}

} // namespace primova_tool
