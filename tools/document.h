// SPDX-License-Identifier: MIT
// document.h - the tool's .json output, the shape document (docs/document.md),
// and reading it back with the tool's messages.
#pragma once

#include <string>

#include <primova/document/shapedocument.h>

#include "resize.h"

namespace primova_tool {

using primova::document::Document;
using primova::document::DocumentInfo;
using primova::document::writeDocument;

// Reads and checks every member; throws ToolError(name, "<member>: <what is
// wrong>") for a damaged document, another format or a newer version.
Document readDocument(const std::string& text, const std::string& name);
// The same from a file, or standard input for "-".
Document loadDocument(const std::string& path);

} // namespace primova_tool
