// SPDX-License-Identifier: MIT
// document.cpp - the shape document read from text or a file, its faults
// named as the tool names them.
#include "document.h"

#include <fstream>
#include <sstream>

#include "error.h"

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
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ToolError(path, "cannot open the document");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw ToolError(path, "cannot read the document");
    return readDocument(text.str(), path);
}

} // namespace primova_tool
