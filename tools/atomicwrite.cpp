// SPDX-License-Identifier: MIT
// atomicwrite.cpp - temporary file, fsync, rename.
#include "atomicwrite.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "error.h"
#include "interrupt.h"

namespace primova_tool {
namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t newFileMode(const std::string& path)
{
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

struct TempFile {
    std::string path;
    int slot = -1;
};

void removeTemp(TempFile& temp)
{
    if (!temp.path.empty())
        ::unlink(temp.path.c_str());
    unregisterTempFile(temp.slot);
    temp.path.clear();
}

TempFile writeTemp(const OutputFile& file)
{
    TempFile temp;
    std::string pattern = folderOf(file.path) + "/." + nameOf(file.path) + ".primova-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Interrupts wait until the new file is registered for removal, so a
    // second one cannot strike between creating and registering it. The
    // search threads are gone by now; this is the only thread.
    sigset_t interrupts, previous;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
    const int fd = ::mkstemp(name.data());
    const int createError = errno;
    if (fd >= 0) {
        temp.path = name.data();
        temp.slot = registerTempFile(temp.path);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0)
        throw ToolError(file.path, std::string("cannot write: ") + std::strerror(createError));

    const char* data = file.bytes.data();
    std::size_t left = file.bytes.size();
    int error = 0;
    while (left > 0 && error == 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fchmod(fd, newFileMode(file.path)) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        removeTemp(temp);
        throw ToolError(file.path, std::string("cannot write: ") + std::strerror(error));
    }
    return temp;
}

} // namespace

void writeFilesAtomically(const std::vector<OutputFile>& files)
{
    std::vector<TempFile> temps;
    try {
        for (const OutputFile& file : files)
            temps.push_back(writeTemp(file));
    } catch (...) {
        for (TempFile& temp : temps)
            removeTemp(temp);
        throw;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(temps[i].path.c_str(), files[i].path.c_str()) != 0) {
            const int error = errno;
            for (std::size_t j = i; j < temps.size(); ++j)
                removeTemp(temps[j]);
            throw ToolError(files[i].path, std::string("cannot write: ") + std::strerror(error));
        }
        // Renamed: the temporary name no longer exists.
        unregisterTempFile(temps[i].slot);
    }
}

void checkWritable(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw ToolError(path, "cannot write: it is a folder");
    const std::string folder = folderOf(path);
    if (::stat(folder.c_str(), &info) != 0)
        throw ToolError(path, "cannot write: folder " + folder + " does not exist");
    if (!S_ISDIR(info.st_mode))
        throw ToolError(path, "cannot write: " + folder + " is not a folder");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw ToolError(path, "cannot write: folder " + folder + " is not writable");
}

} // namespace primova_tool
