// SPDX-License-Identifier: MIT
// progress.cpp - the in-place bar, the plain lines and the summary.
#include "progress.h"

#include <algorithm>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace primova_tool {
namespace {

// Reports a run on standard error, as a bar redrawn in place or as plain lines, and formats the
// closing summary. The constructor settles Auto into Bar or None, depending on whether standard
// error is a terminal. update then takes running totals, with elapsed in seconds, and remembers
// the last redraw and the next tenths due, which keeps the output sparse. finish erases a drawn
// bar, so it belongs before other text on the same terminal.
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
    return ::isatty(STDERR_FILENO) ? ProgressMode::Bar : ProgressMode::None;
}

// The total is at least 1 because drawBar divides by it.
Progress::Progress(ProgressMode mode, std::uint32_t totalShapes, double timeLimit)
    : m_mode(resolveProgressMode(mode)), m_total(std::max<std::uint32_t>(totalShapes, 1)), m_timeLimit(timeLimit)
{
}

void Progress::update(std::uint32_t shapes, double score, double elapsed)
{
    if (m_mode == ProgressMode::Bar) {
        // About ten redraws a second are enough to look live.
        if (elapsed - m_lastDraw >= 0.1 || shapes >= m_total) {
            m_lastDraw = elapsed;
            drawBar(shapes, score, elapsed);
        }
    } else if (m_mode == ProgressMode::Plain) {
        // A line at each tenth of the shapes, and with a time limit at each
        // tenth of the time too: a timed run may end far short of its shapes.
        bool printed = false;
        // The products are 64-bit because ten times a large shape count would overflow 32 bits.
        // With 1000 shapes the first line comes at 100.
        while (m_nextTenth <= 10 && std::uint64_t{shapes} * 10 >= std::uint64_t{m_total} * m_nextTenth) {
            printLine(shapes, score, elapsed);
            printed = true;
            ++m_nextTenth;
        }
        bool due = false;
        // Time tenths are used up even when a shape line was just printed, so the next update
        // doesn't report them again.
        while (m_timeLimit > 0.0 && m_nextTimeTenth <= 10 && elapsed * 10.0 >= m_timeLimit * m_nextTimeTenth) {
            due = true;
            ++m_nextTimeTenth;
        }
        if (due && !printed)
            printLine(shapes, score, elapsed);
    }
}

void Progress::printLine(std::uint32_t shapes, double score, double elapsed)
{
    if (m_timeLimit > 0.0)
        std::fprintf(stderr, "primova: %u/%u shapes, score %.6f, %s of %s\n", shapes, m_total, score,
                     formatSeconds(elapsed).c_str(), formatSeconds(m_timeLimit).c_str());
    else
        std::fprintf(stderr, "primova: %u/%u shapes, score %.6f, %s\n", shapes, m_total, score,
                     formatSeconds(elapsed).c_str());
}

void Progress::drawBar(std::uint32_t shapes, double score, double elapsed)
{
    std::string eta = "--";
    if (shapes > 0) {
        // 200 of 1000 shapes in 10 s leave 40 s, cut to 20 s by a 30 s limit. The inner min keeps
        // the unsigned subtraction from wrapping.
        double left = elapsed / shapes * (m_total - std::min(shapes, m_total));
        if (m_timeLimit > 0.0)
            left = std::min(left, std::max(0.0, m_timeLimit - elapsed));
        eta = formatSeconds(left);
    }
    char info[160];
    std::snprintf(info, sizeof info, " %u/%u shapes  score %.5f  %s  ETA %s", shapes, m_total, score,
                  formatSeconds(elapsed).c_str(), eta.c_str());
    const std::string text = info;
    // One column stays free so that the cursor doesn't wrap to a new line, where the carriage
    // return couldn't reach the old one.
    const int width = terminalWidth() - 1;
    // The 2 is for the brackets: 80 columns and 50 characters of text leave a bar of 27. Below 10
    // the bar is dropped and the text stands alone.
    const int barWidth = std::min(40, width - static_cast<int>(text.size()) - 2);
    std::string line;
    if (barWidth >= 10) {
        const int filled = static_cast<int>(static_cast<std::uint64_t>(barWidth) * std::min(shapes, m_total) / m_total);
        line = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]";
    }
    line += text;
    if (static_cast<int>(line.size()) > width)
        line.resize(std::max(0, width));
    // Clearing to the end of the line removes what a longer earlier line left behind.
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

void Progress::finish()
{
    // Without a drawn bar no escape codes are written, and a second call does nothing.
    if (m_drawn) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        m_drawn = false;
    }
}

std::string formatSummary(std::uint32_t shapes, double score, double seconds)
{
    char text[160];
    const double rate = seconds > 0.0 ? shapes / seconds : 0.0;
    std::snprintf(text, sizeof text, "%u shapes, score %.6f, %.2f s, %.1f shapes/s", shapes, score, seconds, rate);
    return text;
}

} // namespace primova_tool
