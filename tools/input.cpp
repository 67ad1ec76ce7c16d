// SPDX-License-Identifier: MIT
// input.cpp - whole-file reads with errno reasons, then decoding.
#include "input.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <primova/image/decode.h>

#include "error.h"

namespace primova_tool {

using primova::image::DecodeError;
using primova::image::decodeImage;

namespace {

std::string readAll(int fd, const std::string& name)
{
    std::string bytes;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n == 0)
            return bytes;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ToolError(name, std::string("cannot read: ") + std::strerror(errno));
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

} // namespace

std::string readInput(const std::string& path, const std::string& what)
{
    if (path == "-") {
        if (::isatty(STDIN_FILENO))
            throw ToolError("standard input", "is a terminal; pipe " + what + " in or name a file");
        return readAll(STDIN_FILENO, "standard input");
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ToolError(path, std::string("cannot open: ") + std::strerror(errno));
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw ToolError(path, "cannot read: it is a folder");
    }
    try {
        std::string bytes = readAll(fd, path);
        ::close(fd);
        return bytes;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

std::string displayName(const std::string& path)
{
    return path == "-" ? "standard input" : path;
}

primova::image::WorkingPicture loadWorkingPicture(const std::string& path, std::uint64_t maxPixels,
                                                 std::uint32_t longerSide)
{
    const std::string bytes = readInput(path, "a picture");
    try {
        return primova::image::decodeWorkingPicture(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                                    maxPixels, longerSide);
    } catch (const DecodeError& e) {
        throw ToolError(displayName(path), e.what());
    } catch (const std::bad_alloc&) {
        throw ToolError(displayName(path), "not enough memory to decode the picture");
    }
}

RgbaImage loadPicture(const std::string& path, std::uint64_t maxPixels)
{
    const std::string bytes = readInput(path, "a picture");
    try {
        return decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), maxPixels);
    } catch (const DecodeError& e) {
        throw ToolError(displayName(path), e.what());
    } catch (const std::bad_alloc&) {
        throw ToolError(displayName(path), "not enough memory to decode the picture");
    }
}

} // namespace primova_tool
