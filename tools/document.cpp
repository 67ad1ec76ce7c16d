// SPDX-License-Identifier: MIT
// document.cpp - the shape document read from text or a file, its faults
// named as the tool names them.
#include "document.h"

#include "error.h"
#include "input.h"

namespace primova_tool {

Document readDocument(const std::string& text, const std::string& name)
{
    try {
        return primova::document::readDocument(text);
    } catch (const primova::document::DocumentError& e) {
        throw ToolError(name, e.what());
    }
}

Document loadDocument(const std::string& path)
{
    return readDocument(readInput(path, "a document"), displayName(path));
}

} // namespace primova_tool
