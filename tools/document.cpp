// SPDX-License-Identifier: MIT
// document.cpp - the shape document read from text or a file, its faults
// named as the tool names them.
#include "document.h"

#include "error.h"
#include "input.h"

namespace primova_tool {

Document readDocument(const std::string& text, const std::string& name, std::uint64_t maxPixels)
{
    try {
        return primova::document::readDocument(text, maxPixels);
    } catch (const primova::document::DocumentError& e) {
        throw ToolError(name, e.what());
    }
}

Document loadDocument(const std::string& path, std::uint64_t maxPixels)
{
    return readDocument(readInput(path, "a document"), displayName(path), maxPixels);
}

} // namespace primova_tool
