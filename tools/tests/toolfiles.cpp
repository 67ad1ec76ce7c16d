// SPDX-License-Identifier: MIT
// toolfiles.cpp - files, pictures and programs for the tool's tests.
#include "toolfiles.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <primova/core/difference.h>
#include <primova/image/decode.h>

namespace primova_tool_test {

// Binary mode keeps the bytes exactly as stored; a file that can't be opened gives an empty
// string, just as an empty file does.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so a readFile straight afterwards
    // sees the new contents, which replace any old ones.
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
    // Resuming past the whole match counts without overlap: "aa" in "aaaa" is found at 0 and 2,
    // giving 2.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

bool haveProgram(const std::string& name)
{
    // The shell's exit status is the answer, zero meaning found, so its output is discarded.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace primova_tool_test
