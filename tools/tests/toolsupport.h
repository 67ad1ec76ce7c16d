// SPDX-License-Identifier: MIT
// toolsupport.h - what the tool's tests share: reading and writing whole
// files, decoding a written picture, comparing two, asking whether a program
// (xmllint, rsvg-convert, chromium) is on PATH, and ToolTest, a fixture that
// runs the tool in a fresh folder with its standard output and error kept
// in another.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include <gtest/gtest.h>
#include <primova/image/image.h>

namespace primova_tool_test {

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
primova::image::RgbaImage decodeFile(const std::string& path);
// The library's full difference of two pictures of one size.
double difference(primova::image::RgbaImage& a, primova::image::RgbaImage& b);
// How many times piece stands in text, not overlapping.
std::size_t count(const std::string& text, const std::string& piece);
bool haveProgram(const std::string& name);

struct Result {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file of the work folder, where the tool runs.
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    // A file of the other folder, which holds the tool's standard output and error.
    std::string io(const std::string& name) const { return m_io + "/" + name; }
    // The names in the work folder.
    std::set<std::string> files() const;

    // Starts the tool in the work folder, input on its standard input, with
    // the signals ignored set to SIG_IGN (as a shell's background job or
    // trap '' starts it).
    pid_t start(const std::vector<std::string>& args, const std::string& input = "/dev/null",
                const std::vector<int>& ignored = {}) const;
    Result finish(pid_t pid) const;
    Result run(const std::vector<std::string>& args, const std::string& input = "/dev/null") const
    {
        return finish(start(args, input));
    }

    static std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
    {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    std::string m_dir;
    std::string m_io;
};

} // namespace primova_tool_test
