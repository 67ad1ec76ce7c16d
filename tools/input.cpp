// SPDX-License-Identifier: MIT
// input.cpp - whole-file reads with errno reasons, then decoding.
#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <primova/image/decode.h>
#include <primova/session/session.h>

#include "error.h"
#include "resize.h"

namespace primova_tool {

using primova::image::DecodeError;
using primova::image::decodeImage;

namespace {

// Collects everything up to end of file. A short read, usual on a pipe, is appended and the loop
// goes on; only a read of 0 bytes ends it, so an empty file gives an empty string, not an error.
std::string readAll(int fd, const std::string& name)
{
    std::string bytes;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n == 0)
            return bytes;
        if (n < 0) {
            // A signal arrived before any byte was read, so nothing is lost by trying again.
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
    // open succeeds on a folder when only reading is asked for, and the later read would fail with
    // a less helpful reason. If fstat itself fails, the read goes ahead and reports its own error.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw ToolError(path, "cannot read: it is a folder");
    }
    // readAll may throw a ToolError or run out of memory; the descriptor is closed on both ways
    // out and the exception passes on unchanged.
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

namespace {

using primova::session::minSide;

// How to search a long strip that resizing thins below minSide: at full
// size, or at the smallest -r that keeps minSide (empty when the picture
// itself is too thin).
std::string largerResize(Size full, Size work)
{
    const std::uint32_t longer = std::max(full.width, full.height);
    const std::uint32_t shorter = std::min(full.width, full.height);
    // No -r can help a picture that is too thin already, and resizing is not the cause when the
    // working size equals the full size.
    if (shorter < minSide || (work.width == full.width && work.height == full.height))
        return "";
    // round(shorter * r / longer) >= minSide from r = (minSide - 0.5) * longer / shorter on.
    std::uint64_t r = ((2 * std::uint64_t{minSide} - 1) * longer + 2 * shorter - 1) / (2 * shorter);
    // With a minSide of 2, a 3000 x 10 picture starts at r = (3 * 3000 + 19) / 20 = 450, where the
    // short side is 10 * 450 / 3000 = 1.5, rounded to 2. fitLongerSide has the last word, so r
    // moves up until its answer is large enough. If r reaches the longer side, only the full size
    // will do and the -r hint is left out.
    while (r < longer) {
        const Size fitted = fitLongerSide(full, static_cast<std::uint32_t>(r));
        if (std::min(fitted.width, fitted.height) >= minSide)
            break;
        ++r;
    }
    std::string text = " (use -r 0 to search at full size";
    if (r < longer)
        text += ", or -r " + std::to_string(r) + " or more";
    return text + ")";
}

} // namespace

primova::image::WorkingPicture loadWorkingPicture(const std::string& path, std::uint64_t maxPixels,
                                                 std::uint32_t longerSide)
{
    const std::string bytes = readInput(path, "a picture");
    primova::image::WorkingPicture working;
    try {
        working = primova::image::decodeWorkingPicture(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                       bytes.size(), maxPixels, longerSide);
    } catch (const DecodeError& e) {
        throw ToolError(displayName(path), e.what());
    } catch (const std::bad_alloc&) {
        throw ToolError(displayName(path), "not enough memory to decode the picture");
    }
    // Checked on the working copy, since a long strip that is wide enough at full size can fall
    // under minSide once resized.
    const Size work{working.image.width, working.image.height};
    if (work.width < minSide || work.height < minSide)
        throw ToolError(displayName(path), "picture is " + sizeText(work) + " pixels" +
                                               (longerSide > 0 ? " after resizing" : "") + "; at least " +
                                               std::to_string(minSide) + " x " + std::to_string(minSide) +
                                               " are needed" + largerResize(working.fullSize, work));
    return working;
}

RgbaImage loadPicture(const std::string& path, std::uint64_t maxPixels)
{
    const std::string bytes = readInput(path, "a picture");
    // Only the decoding is covered: running out of memory in readInput goes on to the caller
    // without the file's name.
    try {
        return decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), maxPixels);
    } catch (const DecodeError& e) {
        throw ToolError(displayName(path), e.what());
    } catch (const std::bad_alloc&) {
        throw ToolError(displayName(path), "not enough memory to decode the picture");
    }
}

} // namespace primova_tool
