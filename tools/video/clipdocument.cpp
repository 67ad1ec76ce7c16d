// SPDX-License-Identifier: MIT
// video/clipdocument.cpp - the clip document around the frames' shape
// documents, written as text and read with nlohmann/json.
#include "clipdocument.h"

#include <nlohmann/json.hpp>

#include "../error.h"

namespace primova_tool {
namespace {

constexpr const char* clipFormat = "primova-clip";
// The newest version the reader accepts as well as the one written; older ones down to 1 are read,
// newer ones refused.
constexpr int clipVersion = 1;

} // namespace

std::string clipDocumentFrame(const DocumentInfo& info, const std::vector<primova::ShapeResult>& results, bool first)
{
    std::string text = writeDocument(info, results);
    // A shape document ends in a newline. It is dropped here so that the comma of the next entry,
    // or the closing bracket, follows directly.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return (first ? "" : ",\n") + text;
}

std::string clipDocument(Rational rate, const std::string& frames)
{
    // The format must stay the first member and be written without spaces, because isClipDocument
    // compares these very bytes.
    return std::string("{\"format\":\"") + clipFormat + "\",\n\"version\":" + std::to_string(clipVersion) +
           ",\n\"rate\":[" + std::to_string(rate.num) + "," + std::to_string(rate.den) + "],\n\"frames\":\n[" +
           frames + "\n]}\n";
}

bool isClipDocument(const std::string& text)
{
    // The format is the first member that the writer puts down.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    // The text compared is 25 characters long, so the number must change with the format's name.
    // Leading white space is allowed, but from the brace on the match is byte for byte and nothing
    // is parsed.
    return start != std::string::npos && text.compare(start, 25, "{\"format\":\"primova-clip\",") == 0;
}

ClipDocument readClipDocument(const std::string& text, const std::string& name)
{
    using nlohmann::json;
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error&) {
        throw ToolError(name, "document: not valid JSON");
    }
    // The type is tested first because value() works only on an object.
    if (!root.is_object() || root.value("format", std::string()) != clipFormat)
        throw ToolError(name, std::string("format: not \"") + clipFormat + "\"");
    // As for a shape document: a member this tool does not know is refused,
    // not dropped, so nothing in the file is silently lost.
    for (const auto& member : root.items())
        if (member.key() != "format" && member.key() != "version" && member.key() != "rate" && member.key() != "frames")
            throw ToolError(name, member.key() + ": unknown member");
    // Indexing adds a null for a missing member, which then fails the type test, so missing and
    // wrong members share one message. The same goes for rate and frames.
    const json& version = root["version"];
    if (!version.is_number_integer() || version.get<long long>() < 1)
        throw ToolError(name, "version: not a version number");
    if (version.get<long long>() > clipVersion)
        throw ToolError(name, "version: " + version.dump() + " is newer than this tool reads (" +
                                  std::to_string(clipVersion) + ")");
    const json& rate = root["rate"];
    // Types are tested before the values are read, and the range in 64 bits, so the narrowing to
    // 32 bits further down loses nothing. A rate of 30000/1001 is written as [30000,1001].
    if (!rate.is_array() || rate.size() != 2 || !rate[0].is_number_integer() || !rate[1].is_number_integer() ||
        rate[0].get<long long>() < 1 || rate[1].get<long long>() < 1 || rate[0].get<long long>() > 1000000 ||
        rate[1].get<long long>() > 1000000)
        throw ToolError(name, "rate: not [frames, seconds] of two whole numbers from 1 to 1000000");
    const json& frames = root["frames"];
    if (!frames.is_array() || frames.empty())
        throw ToolError(name, "frames: not an array of at least one frame");
    ClipDocument clip{{rate[0].get<std::int32_t>(), rate[1].get<std::int32_t>()}, {}};
    for (std::size_t k = 0; k < frames.size(); ++k) {
        try {
            // Each frame is turned back into text for the photo document's own reader, so both
            // kinds of document pass the same checks.
            clip.frames.push_back(primova::document::readDocument(frames[k].dump()));
        } catch (const primova::document::DocumentError& e) {
            throw ToolError(name, "frames[" + std::to_string(k) + "]." + e.what());
        }
    }
    return clip;
}

} // namespace primova_tool
