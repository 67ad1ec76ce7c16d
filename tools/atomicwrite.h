// SPDX-License-Identifier: MIT
// atomicwrite.h - writing output files all or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace primova_tool {

struct OutputFile {
    std::string path;
    std::string bytes;
};

// A temporary file beside the file its final name writes to (see
// outputTarget), written piece by piece (an encoder streams into it, so the
// file need never be held whole).
class TempStream {
public:
    explicit TempStream(std::string path);
    TempStream(const TempStream&) = delete;
    TempStream& operator=(const TempStream&) = delete;
    ~TempStream();
    void write(const void* data, std::size_t size);
    // Flushes, gives the final mode and syncs; then only rename is left.
    void close();
    const std::string& path() const { return m_path; }
    std::uint64_t size() const { return m_size; }

private:
    friend class PendingOutputs;
    void flush();
    std::uint64_t m_size = 0;
    std::string m_path;   // as given, for messages
    std::string m_target; // what the rename replaces
    std::string m_temp;
    int m_fd = -1;
    int m_slot = -1;
    bool m_closed = false;
    std::string m_buffer;
};

// Whole files that go to names made from a number, written one by one into
// a hidden folder beside them as 0, 1, 2 ... and moved to their names last.
class TempSequence {
public:
    TempSequence(std::string folder, std::function<std::string(std::size_t)> nameOf);
    TempSequence(const TempSequence&) = delete;
    TempSequence& operator=(const TempSequence&) = delete;
    ~TempSequence();
    // Writes file number size() whole.
    void add(const std::string& bytes);
    std::size_t size() const { return m_count; }
    std::uint64_t bytes() const { return m_bytes; }

private:
    friend class PendingOutputs;
    std::string member(std::size_t n) const { return m_temp + "/" + std::to_string(n); }
    std::function<std::string(std::size_t)> m_nameOf;
    std::string m_temp;
    int m_slot = -1;
    std::size_t m_count = 0;
    std::size_t m_moved = 0;
    std::uint64_t m_bytes = 0;
};

// Outputs written to temporary files, then renamed over their final names
// together by commit(), only when every one is complete. Whatever is not
// committed is removed when this ends (and by a second interrupt), so an
// existing file is either replaced whole or left as it was. A name that is a
// symbolic link replaces the file the link leads to, and leaves the link. A
// new file gets the usual permissions (0666 less the umask); a replaced file
// keeps its mode. Failures throw a ToolError naming the file.
class PendingOutputs {
public:
    void add(const OutputFile& file);
    TempStream& openStream(const std::string& path);
    // folder: where the files go; nameOf(n): the name of file n in it.
    TempSequence& openSequence(const std::string& folder, std::function<std::string(std::size_t)> nameOf);
    void commit();

private:
    std::list<TempStream> m_streams;
    std::list<TempSequence> m_sequences;
};

// All files at once, as above.
void writeFilesAtomically(const std::vector<OutputFile>& files);

// The file an output name writes to: the name itself, or for a symbolic link
// the end of its chain, which a dangling link creates (each relative link
// read from its own folder). Throws a ToolError for a chain that loops.
std::string outputTarget(const std::string& path);

// The folder an output will be written into must exist and be writable, and
// the file it replaces must be a regular file, writable unless force (as cp
// refuses without -f; the mode bits too, which root's access() ignores).
// Checked before the search so that no run is wasted.
void checkWritable(const std::string& path, bool force);

} // namespace primova_tool
