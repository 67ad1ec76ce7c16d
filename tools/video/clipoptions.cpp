// SPDX-License-Identifier: MIT
// video/clipoptions.cpp - --fps, --duration and --independent.
#include "clipoptions.h"

#include <cmath>
#include <cstdlib>

#include "../error.h"

namespace primova_tool {
namespace {

// Makes a check for a number above least, itself excluded, up to and including 1000000. The text
// in what is the unit added to the error message. An empty result means the value is accepted.
CLI::Validator secondsAbove(double least, const std::string& what)
{
    return CLI::Validator(
        [least, what](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // The number must use up the whole text, so 30fps is refused. strtod also reads inf
            // and nan, which isfinite turns away.
            if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
                return "'" + text + "' is not a number";
            if (!(value > least) || value > 1e6)
                return text + " is out of range: give more than " + std::to_string(static_cast<int>(least)) +
                       " to 1000000" + what;
            return {};
        },
        "");
}

} // namespace

// The options are bound to fields of o, which must therefore still exist when the command line is
// parsed.
void addClipOptions(CLI::App& app, Options& o)
{
    app.add_option("--fps", o.fps, "A clip's frames per second (default: the clip's own rate)")
        ->type_name("RATE")
        ->check(secondsAbove(0.0, " frames per second"));
    app.add_option("--duration", o.duration, "Seconds of a clip to approximate (default: to its end)")
        ->type_name("SECONDS")
        ->check(secondsAbove(0.0, " seconds"));
    app.add_flag("--independent", o.independent,
                 "Search every frame of a clip on its own, instead of from the frame before's shapes");
}

void noteClipOptions(const CLI::App& app, Options& o)
{
    // Names are noted in this order, not in that of the command line; the first is the one an
    // error about a photo input names.
    for (const char* name : {"--fps", "--duration", "--independent"})
        if (app.count(name) != 0)
            o.clipGiven.push_back(name);
}

double parseClipTime(const std::string& text, const std::string& option)
{
    // Seconds, or up to two "N:" before them.
    double seconds = 0.0;
    // Each round takes the part up to the next colon, multiplies the sum so far by 60 and adds the
    // part. 1:02:03.5 gives 1, then 62, then 3723.5 seconds.
    std::size_t from = 0;
    int parts = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        const std::string part = text.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        char* end = nullptr;
        const double value = std::strtod(part.c_str(), &end);
        // The empty part is ruled out before its first character is read. Signs are refused even
        // where strtod would take them, as in -0. The count rises only for a part that passed so
        // far, and a fourth is refused; only the last part may have a fraction.
        if (part.empty() || end != part.c_str() + part.size() || !std::isfinite(value) || value < 0.0 ||
            part[0] == '+' || part[0] == '-' || ++parts > 3 || (colon != std::string::npos && value != std::floor(value)))
            throw ToolError(option, "'" + text + "' is not a time in the clip: give seconds or [HH:]MM:SS",
                            exitUsage);
        seconds = seconds * 60.0 + value;
        if (colon == std::string::npos)
            return seconds;
        from = colon + 1;
    }
}

} // namespace primova_tool
