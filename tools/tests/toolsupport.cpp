// SPDX-License-Identifier: MIT
// toolsupport.cpp - what the tool's tests share.
#include "toolsupport.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <primova/core/difference.h>
#include <primova/image/decode.h>

namespace primova_tool_test {

// Helpers for whole files and pictures, and the fixture that runs the built tool as a child
// process. SetUp makes two temporary folders. start forks the tool inside m_dir, with its output
// and error sent to files in m_io, and finish waits for it and reads those files back into a
// Result. Each start truncates the same two files, so a run must be finished before the next one
// starts.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

primova::image::RgbaImage decodeFile(const std::string& path)
{
    const std::string bytes = readFile(path);
    return primova::image::decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 1u << 30);
}

double difference(primova::image::RgbaImage& a, primova::image::RgbaImage& b)
{
    return primova::core::differenceFull(a.bitmap(), b.bitmap());
}

std::size_t count(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    // The search resumes after the whole match, so "aaaa" holds "aa" twice, not three times.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

bool haveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

void ToolTest::SetUp()
{
    // mkdtemp writes the chosen name over the X's, so these must be writable arrays, not pointers
    // to literals.
    char work[] = "/tmp/primova-tool-XXXXXX";
    char io[] = "/tmp/primova-tool-io-XXXXXX";
    ASSERT_NE(::mkdtemp(work), nullptr);
    ASSERT_NE(::mkdtemp(io), nullptr);
    m_dir = work;
    m_io = io;
}

void ToolTest::TearDown()
{
    std::filesystem::remove_all(m_dir);
    std::filesystem::remove_all(m_io);
}

std::set<std::string> ToolTest::files() const
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        names.insert(entry.path().filename().string());
    return names;
}

pid_t ToolTest::start(const std::vector<std::string>& args, const std::string& input,
                      const std::vector<int>& ignored) const
{
    const std::string tool = PRIMOVA_CLI_PATH;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened before the chdir below, so a relative input is resolved against the test's own
        // folder, not the work folder.
        const int in = ::open(input.c_str(), O_RDONLY);
        const int out = ::open(io("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(io("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
        std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // _exit ends the forked copy without running the test program's exit handlers or flushing
        // its buffers a second time.
        if (::chdir(m_dir.c_str()) != 0)
            ::_exit(127);
        // Ignored dispositions survive exec.
        for (const int signal : ignored)
            ::signal(signal, SIG_IGN);
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

Result ToolTest::finish(pid_t pid) const
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result result;
    // A tool ended by SIGTERM (15) gives 143, as a shell would report it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(io("out"));
    result.err = readFile(io("err"));
    return result;
}

} // namespace primova_tool_test
