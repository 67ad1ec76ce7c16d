// SPDX-License-Identifier: MIT
// atomicwrite.cpp - temporary files and folders, fsync, rename.
#include "atomicwrite.h"

#include <cerrno>
#include <climits>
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

// Writes smaller than this are gathered in memory; larger ones go straight to the file.
constexpr std::size_t streamBuffer = 1 << 16;

// Always gives a folder that can be put before "/name": "a.png" gives ".", "/a.png" gives "/" and
// "out/a.png" gives "out".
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

// A relative link's target, read from the folder of the link.
std::string besideLink(const std::string& link, const std::string& target)
{
    // An absolute target needs no folder, and a link without a slash in its name lies in the
    // current folder, where its target already reads correctly. Otherwise the link "out/a" to "b"
    // gives "out/b".
    if (target[0] == '/' || link.find('/') == std::string::npos)
        return target;
    const std::string folder = folderOf(link);
    return folder == "/" ? "/" + target : folder + "/" + target;
}

// Temporary files are created private to the user, so the mode the final file should have is
// worked out here.
mode_t newFileMode(const std::string& path)
{
    struct stat existing;
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    // umask can only be read by setting it, hence the second call to put it back. A mask of 022
    // gives a new file 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

[[noreturn]] void fail(const std::string& path, int error)
{
    throw ToolError(path, std::string("cannot write: ") + std::strerror(error));
}

// Interrupts wait until a new temporary file or folder is registered for
// removal, so a second one cannot strike between creating and registering
// it. The search threads are gone by now; this is the only thread.
class InterruptsHeld {
public:
    // SIGINT and SIGTERM that arrive while blocked stay pending and are delivered once the
    // destructor restores the mask.
    InterruptsHeld()
    {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        sigaddset(&interrupts, SIGINT);
        sigaddset(&interrupts, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &interrupts, &m_previous);
    }
    // Restores the earlier mask instead of unblocking, so signals that were blocked before stay
    // blocked.
    ~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous;
};

// 0 or the error number.
int writeAll(int fd, const char* data, std::size_t left)
{
    // write may take only part of the data: if 4 of 10 bytes go out, the loop carries on with the
    // other 6. An interrupted call is simply repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno != EINTR)
                return errno;
            continue;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Mode, sync and close; 0 or the first error number.
int finishFile(int fd, const std::string& finalPath, int error)
{
    // Each step runs only if nothing has failed so far, but the descriptor is closed in any case.
    // A late error from close does not hide an earlier one.
    if (error == 0 && ::fchmod(fd, newFileMode(finalPath)) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace

// m_target is computed from m_path, not from the moved-from argument, so m_path must stay declared
// before it.
TempStream::TempStream(std::string path) : m_path(std::move(path)), m_target(outputTarget(m_path))
{
    // Beside the file replaced, so that the rename stays in its folder.
    const std::string pattern = folderOf(m_target) + "/." + nameOf(m_target) + ".primova-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable buffer that ends in a
    // null character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int createError = 0;
    {
        InterruptsHeld held;
        m_fd = ::mkstemp(name.data());
        // Saved at once, because later calls may change errno before the failure is reported.
        createError = errno;
        if (m_fd >= 0) {
            m_temp = name.data();
            m_slot = registerTempFile(m_temp);
        }
    }
    if (m_fd < 0)
        fail(m_path, createError);
    m_buffer.reserve(streamBuffer);
}

TempStream::~TempStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // m_temp is empty once commit() has renamed the file; otherwise the output was abandoned and
    // its temporary file goes.
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    unregisterTempFile(m_slot);
}

void TempStream::flush()
{
    const int error = writeAll(m_fd, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    if (error != 0)
        fail(m_path, error);
}

void TempStream::write(const void* data, std::size_t size)
{
    if (m_closed)
        throw ToolError(m_path, "cannot write: already closed");
    m_size += size;
    // With 60000 bytes waiting, 10000 more would pass 65536, so the 60000 are written first. A
    // block too large for the buffer also gets here whenever anything is waiting, which keeps the
    // bytes in order.
    if (m_buffer.size() + size > streamBuffer)
        flush();
    if (size >= streamBuffer) {
        const int error = writeAll(m_fd, static_cast<const char*>(data), size);
        if (error != 0)
            fail(m_path, error);
        return;
    }
    m_buffer.append(static_cast<const char*>(data), size);
}

void TempStream::close()
{
    if (m_closed)
        return;
    int error = writeAll(m_fd, m_buffer.data(), m_buffer.size());
    // Frees the memory now, since a closed stream may wait a long time for commit().
    m_buffer = std::string();
    error = finishFile(m_fd, m_target, error);
    // Set before any failure is thrown, so that the destructor does not close the same descriptor
    // number again.
    m_fd = -1;
    m_closed = true;
    if (error != 0)
        fail(m_path, error);
}

TempSequence::TempSequence(std::string folder, std::function<std::string(std::size_t)> nameOf)
    : m_nameOf(std::move(nameOf))
{
    // The hidden folder lies inside the destination folder, which lets commit() move the files out
    // with a plain rename.
    const std::string pattern = folder + "/.frames.primova-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int createError = 0;
    bool made = false;
    {
        InterruptsHeld held;
        made = ::mkdtemp(name.data()) != nullptr;
        createError = errno;
        if (made) {
            m_temp = name.data();
            m_slot = registerTempFolder(m_temp);
        }
    }
    if (!made)
        fail(m_nameOf(0), createError);
}

TempSequence::~TempSequence()
{
    if (m_temp.empty())
        return;
    // Files before m_moved have already left for their final names. The rest must be removed
    // first, as rmdir only takes an empty folder.
    for (std::size_t n = m_moved; n < m_count; ++n)
        ::unlink(member(n).c_str());
    ::rmdir(m_temp.c_str());
    unregisterTempFolder(m_slot);
}

void TempSequence::add(const std::string& bytes)
{
    const std::string finalPath = m_nameOf(m_count);
    // Counted first, so that a second interrupt removes it however far the
    // writing got.
    setTempFolderFiles(m_slot, m_count + 1);
    const std::string path = member(m_count);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(finalPath, errno);
    // Counted as soon as the file exists, so the destructor removes it even if writing it fails.
    ++m_count;
    // The write runs first, as an argument, and finishFile closes the descriptor whether or not it
    // succeeded.
    const int error = finishFile(fd, finalPath, writeAll(fd, bytes.data(), bytes.size()));
    if (error != 0)
        fail(finalPath, error);
    m_bytes += bytes.size();
}

void PendingOutputs::add(const OutputFile& file)
{
    // Closing straight away releases the descriptor and buffer of each finished file; commit()
    // then finds the stream closed and skips it.
    TempStream& stream = openStream(file.path);
    stream.write(file.bytes.data(), file.bytes.size());
    stream.close();
}

TempStream& PendingOutputs::openStream(const std::string& path)
{
    // A list, because callers keep the returned reference while more streams are opened.
    m_streams.emplace_back(path);
    return m_streams.back();
}

TempSequence& PendingOutputs::openSequence(const std::string& folder, std::function<std::string(std::size_t)> nameOf)
{
    m_sequences.emplace_back(folder, std::move(nameOf));
    return m_sequences.back();
}

void PendingOutputs::commit()
{
    // Every stream is completed before the first rename, so a failed write or sync leaves all the
    // final names untouched.
    for (TempStream& stream : m_streams)
        stream.close();
    for (TempStream& stream : m_streams) {
        if (::rename(stream.m_temp.c_str(), stream.m_target.c_str()) != 0)
            fail(stream.m_path, errno);
        // Renamed: the temporary name no longer exists.
        stream.m_temp.clear();
        unregisterTempFile(stream.m_slot);
        stream.m_slot = -1;
    }
    for (TempSequence& sequence : m_sequences) {
        // m_moved advances only after a rename has succeeded, so after a failure the destructor
        // knows which files are still in the folder.
        for (; sequence.m_moved < sequence.m_count; ++sequence.m_moved) {
            const std::string finalPath = sequence.m_nameOf(sequence.m_moved);
            if (::rename(sequence.member(sequence.m_moved).c_str(), finalPath.c_str()) != 0)
                fail(finalPath, errno);
        }
    }
    m_streams.clear();
    // Destroying the sequences removes their folders, which are empty by now.
    m_sequences.clear();
}

void writeFilesAtomically(const std::vector<OutputFile>& files)
{
    PendingOutputs pending;
    for (const OutputFile& file : files)
        pending.add(file);
    pending.commit();
}

std::string outputTarget(const std::string& path)
{
    // As many as the kernel follows in one lookup.
    constexpr int maxLinks = 40;
    std::string target = path;
    for (int followed = 0;; ++followed) {
        struct stat info;
        // A name that does not exist ends the chain too, so a dangling link yields the file it
        // would create.
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        if (followed == maxLinks)
            throw ToolError(path, std::string("cannot write: ") + std::strerror(ELOOP));
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
        if (length < 0)
            throw ToolError(path, std::string("cannot write: ") + std::strerror(errno));
        // readlink cuts a long target off without an error, so a completely filled buffer counts
        // as too long.
        if (length == 0 || static_cast<std::size_t>(length) == sizeof link)
            throw ToolError(path, std::string("cannot write: ") + std::strerror(ENAMETOOLONG));
        target = besideLink(target, std::string(link, static_cast<std::size_t>(length)));
    }
}

void checkWritable(const std::string& path, bool force)
{
    // The checks look at the end of the link chain, because that is the file replaced and its
    // folder receives the temporary file.
    const std::string target = outputTarget(path);
    struct stat info;
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        throw ToolError(path, "cannot write: it is a folder");
    // A device or pipe reached by a link is not for replacing with a file.
    if (exists && !S_ISREG(info.st_mode))
        throw ToolError(path, "cannot write: it is not a regular file");
    const std::string folder = folderOf(target);
    struct stat folderInfo;
    if (::stat(folder.c_str(), &folderInfo) != 0)
        throw ToolError(path, "cannot write: folder " + folder + " does not exist");
    if (!S_ISDIR(folderInfo.st_mode))
        throw ToolError(path, "cannot write: " + folder + " is not a folder");
    // Creating and renaming files needs write and search permission on the folder, not on the file
    // replaced. That is why --force can replace a read-only file but does not skip this check.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw ToolError(path, "cannot write: folder " + folder + " is not writable");
    // access() lets root write anything, so a file nobody may write is
    // read-only whoever runs the tool.
    if (exists && !force && ((info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        throw ToolError(path, std::string("is read-only") + (target != path ? " (it links to " + target + ")" : "") +
                                  "; use --force to replace it",
                        exitUsage);
}

} // namespace primova_tool
