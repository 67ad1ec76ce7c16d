// SPDX-License-Identifier: MIT
// atomicwrite.h - writing output files all or nothing.
#pragma once

#include <string>
#include <vector>

namespace primova_tool {

struct OutputFile {
    std::string path;
    std::string bytes;
};

// Writes each file to a temporary file in the same folder, and only when all
// of them are complete renames them over their final names. A failure removes
// the temporary files and throws a ToolError naming the file, so an existing
// file is either replaced whole or left as it was. A new file gets the usual
// permissions (0666 less the umask); a replaced file keeps its mode.
void writeFilesAtomically(const std::vector<OutputFile>& files);

// The folder an output path will be written into must exist and be
// writable; checked before the search so that no run is wasted.
void checkWritable(const std::string& path);

} // namespace primova_tool
