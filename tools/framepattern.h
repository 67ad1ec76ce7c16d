// SPDX-License-Identifier: MIT
// framepattern.h - the file names of --frames: a name with one frame
// number in it, as in printf.
#pragma once

#include <cstddef>
#include <string>

namespace primova_tool {

class FramePattern {
public:
    // One %d or %0Nd (N up to 19) in the file name, %% for a %, and the
    // extension .png, .jpg or .jpeg. Throws ToolError (status 2) naming
    // --frames otherwise.
    explicit FramePattern(const std::string& pattern);

    std::string name(std::size_t frame) const;
    // The folder the files go into.
    std::string folder() const;
    bool jpeg() const { return m_jpeg; }
    // True when path is name(n) for some n.
    bool names(const std::string& path) const;

private:
    std::string m_prefix, m_suffix;
    std::size_t m_width = 0;
    bool m_jpeg = false;
};

} // namespace primova_tool
