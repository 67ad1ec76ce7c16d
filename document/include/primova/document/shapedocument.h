// SPDX-License-Identifier: MIT
// primova/document/shapedocument.h - the shape document (docs/document.md):
// the library's shape list with everything needed to carry the run on or
// draw it again, as the tool and the WebAssembly module write and read it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include <primova/bitmap/rgba.h>
#include <primova/image/resize.h>
#include <primova/model/model.h>
#include <primova/session/options.h>
#include <primova/shape/shapetypes.h>

namespace primova::document {

using primova::image::Size;

// Every member but "shapes".
struct DocumentInfo {
    Size input{0, 0};
    Size working{0, 0};
    bool startIsImage = false;
    bool startNameKnown = true; // false: "image" is null
    std::string startImage;     // the start picture's name
    primova::rgba startColor{0, 0, 0, 255}; // straight, unless startIsImage
    // The run's options, the option table's defaults unless read.
    primova::ShapeTypes kinds = primova::session::RunOptions().kinds;
    std::uint32_t alpha = primova::session::RunOptions().alpha;
    std::uint32_t candidates = primova::session::RunOptions().candidates;
    std::uint32_t mutations = primova::session::RunOptions().mutations;
    std::uint32_t workers = primova::session::RunOptions().workers;
    std::vector<double> bounds; // empty or x1, y1, x2, y2 in percent
    std::uint32_t seed = primova::session::RunOptions().seed;
    // options.alphaRange and options.palette, left out when not set so that
    // other documents keep their bytes, and older ones read as without them.
    std::optional<primova::core::AlphaRange> alphaRange;
    std::vector<primova::rgba> palette;
    // options.weights, left out without weights: the focus, or the mask's
    // name and the hash of its greys at the working size
    // (primova::session::maskHash), with the scale.
    primova::session::Focus focus = primova::session::Focus::None;
    std::string weightsMask;
    std::string weightsHash; // empty: no mask
    std::uint32_t weightsScale = primova::session::RunOptions().weightsScale;
    bool weighted() const { return focus != primova::session::Focus::None || !weightsHash.empty(); }
    // Rounds of the refine pass the shapes went through, -1 for none
    // (options.refine, left out then).
    std::int32_t refine = -1;
    std::uint32_t seedCounter = 0;
    double score = 0.0;
};

struct Document {
    DocumentInfo info;
    std::vector<primova::ShapeResult> shapes; // bare shapes: geometry, no slots
};

// A damaged document, another format or a newer version; what() is
// "<member>: <what is wrong>", e.g. "shapes[3].data: 4 numbers do not make a
// triangle" ("document: not valid JSON" for text that is not JSON).
class DocumentError : public std::runtime_error {
public:
    DocumentError(const std::string& member, const std::string& why)
        : std::runtime_error(member + ": " + why), m_member(member)
    {
    }
    const std::string& member() const { return m_member; }

private:
    std::string m_member;
};

// What a reader takes: a working size of at most this many pixels (the
// tool's --max-pixels default, as for input pictures), shape data within
// +-coordinateLimit (2^24: every whole number up to it is a float, and a
// search never places a shape anywhere near it), JSON nested at most
// maxNesting deep (a document itself needs 4).
constexpr std::uint64_t defaultMaxPixels = 100000000;
constexpr double coordinateLimit = 16777216.0;
constexpr int maxNesting = 16;

// The document, ending in a newline. Throws std::invalid_argument for one
// that readDocument would refuse (e.g. an input size that the working size
// does not scale from, options beyond a document's ranges).
std::string writeDocument(const DocumentInfo& info, const std::vector<primova::ShapeResult>& results);
// The "options" member as writeDocument writes it: a JSON object, which is
// also how the front ends show a run's options.
std::string optionsMember(const DocumentInfo& info);

// Reads and checks every member, refusing anything writeDocument could not
// write back: unknown members, bytes after the document, numbers out of
// range, a working size over maxPixels or one that input and scale do not
// give; throws DocumentError.
Document readDocument(const std::string& text, std::uint64_t maxPixels = defaultMaxPixels);

// Throws DocumentError (name: why) unless value is a finite number within
// +-coordinateLimit, as every value of a shape's data must be.
void checkShapeValue(double value, const std::string& name);

} // namespace primova::document
