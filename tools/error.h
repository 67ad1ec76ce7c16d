// SPDX-License-Identifier: MIT
// error.h - failures the tool reports as "primova: <what>: <why>" and the
// exit statuses it uses.
#pragma once

#include <stdexcept>
#include <string>

namespace primova_tool {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr int exitInterrupted = 130;

class ToolError : public std::runtime_error {
public:
    // what names the file or option, why says what is wrong with it.
    ToolError(const std::string& what, const std::string& why, int status = exitFailure)
        : std::runtime_error(what + ": " + why), m_status(status)
    {
    }
    int status() const { return m_status; }

private:
    int m_status;
};

} // namespace primova_tool
