// SPDX-License-Identifier: MIT
// readdocument.cpp - reading the shape document with nlohmann/json.
#include <primova/document/shapedocument.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include <primova/session/options.h>
#include <primova/shape/shapekinds.h>

// Reading. Every member is checked before anything is drawn from it, and a
// fault is named by its place in the document ("shapes[3].data").
namespace primova::document {
namespace {

using nlohmann::json;

// Carries a member's place and what is wrong with it from the helpers below up to readDocument,
// whose catch turns it into a DocumentError. It does not derive from std::exception, so a call to
// these helpers from outside that try block would let it pass a handler for std::exception.
struct Fault {
    std::string member;
    std::string why;
};

// The [[noreturn]] matters to the callers: they use a value straight after its check with no else
// branch, and kindOfName ends on this call without a return.
[[noreturn]] void fault(const std::string& member, const std::string& why)
{
    throw Fault{member, why};
}

std::string joined(const std::string& where, const std::string& key)
{
    // An empty where stands for the top level, so "format" stays "format", while "options" with
    // "alpha" gives "options.alpha".
    return where.empty() ? key : where + "." + key;
}

const json& member(const json& object, const std::string& key, const std::string& where)
{
    // The result is a reference into the parsed tree, not a copy. It holds as long as the json
    // value in readDocument lives, which covers the whole of readMembers.
    const auto it = object.find(key);
    if (it == object.end())
        fault(joined(where, key), "missing");
    return *it;
}

// What the writer writes and nothing else: a member it never writes could
// not be written back.
void onlyMembers(const json& object, std::initializer_list<const char*> names, const std::string& where)
{
    // The map itself: an iterator's key() would bring in code for
    // iterators of arrays that the WebAssembly module pays for.
    for (const auto& entry : *object.get_ptr<const json::object_t*>()) {
        // A plain scan over a short list; the comparison is of the text, as entry.first is a
        // std::string. Member order in the document plays no part, and a missing name is not
        // noticed here but by member() or a count check in the caller.
        bool known = false;
        for (const char* name : names)
            known = known || entry.first == name;
        if (!known)
            fault(joined(where, entry.first), "unknown member");
    }
}

std::string numberText(double value)
{
    // Six significant digits serve a message, not a round trip: 16777217 comes out as 1.67772e+07.
    // No %g result of a double comes near 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

const json& objectAt(const json& object, const std::string& key, const std::string& where = "")
{
    // An absent member is reported as "missing" before its type is looked at. Callers may hand the
    // result to onlyMembers, which needs a real object.
    const json& value = member(object, key, where);
    if (!value.is_object())
        fault(joined(where, key), "not an object");
    return value;
}

std::uint64_t wholeNumber(const json& value, const std::string& name, std::uint64_t min, std::uint64_t max)
{
    // The JSON text decides the type: 5 is a whole number, while 5.0 and 5e0 are parsed as
    // floating point and refused even though their value is whole.
    if (!value.is_number_unsigned() && !value.is_number_integer())
        fault(name, "not a whole number");
    // The parser stores numbers without a minus sign as unsigned, so what is signed here was
    // written with one. It is refused before the unsigned read below, which would turn -1 into
    // 18446744073709551615, and the message can still show the number as given.
    if (value.is_number_integer() && !value.is_number_unsigned())
        fault(name, std::to_string(value.get<std::int64_t>()) + " is out of range: give " + std::to_string(min) +
                        " to " + std::to_string(max));
    // Both ends of the range are allowed. Callers that narrow the result rely on max for it:
    // 0xffffffff for a 32-bit member, 255 for a channel.
    const std::uint64_t number = value.get<std::uint64_t>();
    if (number < min || number > max)
        fault(name, std::to_string(number) + " is out of range: give " + std::to_string(min) + " to " +
                        std::to_string(max));
    return number;
}

double realNumber(const json& value, const std::string& name)
{
    // Whole numbers pass too, so 3 and 3.0 read alike here, unlike in wholeNumber.
    if (!value.is_number())
        fault(name, "not a number");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        fault(name, "not a finite number");
    return number;
}

Size readSize(const json& document, const std::string& key)
{
    const json& size = objectAt(document, key);
    onlyMembers(size, {"width", "height"}, key);
    // onlyMembers has refused other names, so a count of two means that width and height are both
    // there. The minimum of 1 below keeps the later divisions by a side, and by a side less 0.5,
    // away from zero.
    if (size.size() != 2)
        fault(key, "give width and height only");
    return {static_cast<std::uint32_t>(wholeNumber(member(size, "width", key), key + ".width", 1, 0xffffffffu)),
            static_cast<std::uint32_t>(wholeNumber(member(size, "height", key), key + ".height", 1, 0xffffffffu))};
}

primova::rgba readColor(const json& value, const std::string& name)
{
    // The length is checked before the loop indexes the array. A bad channel is then named by its
    // position, e.g. "start.color[3]" for the alpha.
    if (!value.is_array() || value.size() != 4)
        fault(name, "not four channels [r, g, b, a]");
    std::uint8_t c[4];
    for (std::size_t i = 0; i < 4; ++i)
        c[i] = static_cast<std::uint8_t>(wholeNumber(value[i], name + "[" + std::to_string(i) + "]", 0, 255));
    return {c[0], c[1], c[2], c[3]};
}

primova::ShapeTypes kindOfName(const json& value, const std::string& name)
{
    // A value that is not a string matches no entry and falls through to the fault, which then
    // tells a wrong type from an unknown name.
    for (const auto& entry : primova::shapeTypeNames)
        if (value.is_string() && value.get<std::string>() == entry.second)
            return entry.first;
    fault(name, value.is_string() ? "unknown kind '" + value.get<std::string>() + "'" : "not a kind name");
}

// Members that later runs added; a document without them has neither.
void readColourOptions(const json& options, DocumentInfo& info)
{
    // Clearing both first makes absence in the document mean "not set", whatever info held before.
    // The contains() tests that follow are needed as well: operator[] on a const json must not be
    // given a key that is absent.
    info.alphaRange.reset();
    info.palette.clear();
    if (options.contains("alphaRange")) {
        const json& range = options["alphaRange"];
        // The limits come from the option table under its own spelling, "alpha_range", not the
        // document's "alphaRange".
        const primova::session::OptionInfo& limits = primova::session::optionInfo("alpha_range");
        if (!range.is_array() || range.size() != 2)
            fault("options.alphaRange", "not two opacities [min, max]");
        std::uint8_t ends[2];
        for (std::size_t i = 0; i < 2; ++i)
            ends[i] = static_cast<std::uint8_t>(wholeNumber(range[i], "options.alphaRange[" + std::to_string(i) + "]",
                                                            static_cast<std::uint64_t>(limits.min),
                                                            static_cast<std::uint64_t>(limits.max)));
        // Equal ends are allowed: [128, 128] is a range of one opacity, while [129, 128] is
        // refused.
        if (ends[0] > ends[1])
            fault("options.alphaRange", "min is more than max");
        info.alphaRange = primova::core::AlphaRange{ends[0], ends[1]};
    }
    if (options.contains("palette")) {
        const json& palette = options["palette"];
        // An empty list is refused rather than read as no palette, since an empty info.palette
        // already means that the member was absent.
        if (!palette.is_array() || palette.empty() || palette.size() > 256)
            fault("options.palette", "not a list of 1 to 256 colours [r, g, b]");
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const std::string name = "options.palette[" + std::to_string(i) + "]";
            if (!palette[i].is_array() || palette[i].size() != 3)
                fault(name, "not three channels [r, g, b]");
            std::uint8_t c[3];
            for (std::size_t k = 0; k < 3; ++k)
                c[k] = static_cast<std::uint8_t>(
                    wholeNumber(palette[i][k], name + "[" + std::to_string(k) + "]", 0, 255));
            // The document gives three channels per colour; the alpha is filled in as opaque and
            // carries nothing read from the file.
            info.palette.push_back({c[0], c[1], c[2], 255});
        }
    }
    // Runs after both members are read, so the result does not depend on their order in the
    // document. Testing for a non-empty palette is enough because an empty one was refused above.
    if (info.alphaRange && !info.palette.empty())
        fault("options.palette", "a palette takes one alpha: not with options.alphaRange");
}

// A mask's hash: 16 lower-case hex digits.
bool isHash(const std::string& text)
{
    // Upper-case digits are refused, so a hash has a single spelling and two of them can be
    // compared as text.
    if (text.size() != 16)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// options.weights: {"focus": name, "scale": K} or {"mask": name, "fnv1a64":
// hash, "scale": K}; a document without it has no weights.
void readWeights(const json& options, DocumentInfo& info)
{
    // Back to the unweighted state first, so that an early return leaves weighted() false and the
    // scale at its default.
    info.focus = primova::session::Focus::None;
    info.weightsMask.clear();
    info.weightsHash.clear();
    info.weightsScale = primova::session::RunOptions().weightsScale;
    if (!options.contains("weights"))
        return;
    const std::string key = "options.weights";
    const json& weights = objectAt(options, "weights", "options");
    onlyMembers(weights, {"focus", "mask", "fnv1a64", "scale"}, key);
    const primova::session::OptionInfo& scale = primova::session::optionInfo("weights_scale");
    // Read before the two forms part, so a focus and a mask both need a scale.
    info.weightsScale = static_cast<std::uint32_t>(wholeNumber(member(weights, "scale", key), key + ".scale",
                                                               static_cast<std::uint64_t>(scale.min),
                                                               static_cast<std::uint64_t>(scale.max)));
    // The focus form ends here with the mask's name and hash still empty. A document therefore
    // never leaves this function with both a focus and a hash.
    if (weights.contains("focus")) {
        if (weights.contains("mask") || weights.contains("fnv1a64"))
            fault(key, "a focus or a mask, not both");
        const json& focus = weights["focus"];
        if (!focus.is_string() || focus.get<std::string>() != "centre")
            fault(key + ".focus", "not \"centre\"");
        info.focus = primova::session::Focus::Centre;
        return;
    }
    // With no focus, both mask members are required; weights holding a scale alone fail here as
    // "options.weights.mask: missing".
    const json& mask = member(weights, "mask", key);
    const json& hash = member(weights, "fnv1a64", key);
    if (!mask.is_string() || mask.get<std::string>().empty())
        fault(key + ".mask", "not the mask's name");
    if (!hash.is_string() || !isHash(hash.get<std::string>()))
        fault(key + ".fnv1a64", "not 16 lower-case hex digits");
    // The hash, not the name, is what weighted() looks at, and isHash has made sure that it is not
    // empty.
    info.weightsMask = mask.get<std::string>();
    info.weightsHash = hash.get<std::string>();
}

void readOptions(const json& document, DocumentInfo& info)
{
    // Of the names listed below, refine, alphaRange, palette and weights may be absent; the others
    // must be there, bounds included, which is null when not set.
    const json& options = objectAt(document, "options");
    onlyMembers(options,
                {"kinds", "alpha", "candidates", "mutations", "workers", "bounds", "seed", "refine", "alphaRange",
                 "palette", "weights"},
                "options");
    const json& kinds = member(options, "kinds", "options");
    if (kinds.is_string() && kinds.get<std::string>() == "all") {
        info.kinds = primova::allShapeKinds;
    } else {
        if (!kinds.is_array() || kinds.empty())
            fault("options.kinds", "not \"all\" or a list of kind names");
        // The names are folded into a bit set. Because each code must exceed the one before, a
        // repeat fails as surely as a wrong order: codes 1 then 4 give the set 5, while 4 then 1,
        // or 4 then 4, is refused. Starting last at 0 lets any non-zero code come first.
        std::uint32_t set = 0;
        std::uint32_t last = 0;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const std::uint32_t kind = kindOfName(kinds[i], "options.kinds[" + std::to_string(i) + "]");
            if (kind <= last)
                fault("options.kinds", "names not in ascending code or repeated");
            last = kind;
            set |= kind;
        }
        info.kinds = static_cast<primova::ShapeTypes>(set);
    }
    // The ranges of the option table, which every front end checks with.
    const auto option = [&](const char* name) {
        // The one name is used both as the document's member and as the key in the option table,
        // so this helper suits only options spelled alike in the two.
        const primova::session::OptionInfo& range = primova::session::optionInfo(name);
        return static_cast<std::uint32_t>(wholeNumber(member(options, name, "options"), std::string("options.") + name,
                                                      static_cast<std::uint64_t>(range.min),
                                                      static_cast<std::uint64_t>(range.max)));
    };
    info.alpha = option("alpha");
    info.candidates = option("candidates");
    info.mutations = option("mutations");
    info.workers = option("workers");
    const json& bounds = member(options, "bounds", "options");
    // Null leaves the list empty, which stands for no bounds. Otherwise exactly four values are
    // pushed, so the checks below can index them without a further test.
    info.bounds.clear();
    if (!bounds.is_null()) {
        if (!bounds.is_array() || bounds.size() != 4)
            fault("options.bounds", "not null or four numbers [x1, y1, x2, y2]");
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string name = "options.bounds[" + std::to_string(i) + "]";
            const double value = realNumber(bounds[i], name);
            if (value < 0.0 || value > 100.0)
                fault(name, "out of range: give 0 to 100 (percent)");
            info.bounds.push_back(value);
        }
        // Compared after all four are in. A box of no width or height passes: [50, 0, 50, 100] is
        // accepted and [75, 0, 25, 100] is not.
        if (info.bounds[0] > info.bounds[2] || info.bounds[1] > info.bounds[3])
            fault("options.bounds", "x1 is more than x2 or y1 more than y2");
    }
    info.seed = option("seed");
    readColourOptions(options, info);
    readWeights(options, info);
    // -1 lies outside the range that can be read, so a recorded 0 (a pass of no rounds) stays
    // distinct from no refine member at all.
    info.refine = -1;
    if (options.contains("refine"))
        info.refine = static_cast<std::int32_t>(
            wholeNumber(options["refine"], "options.refine", 0, primova::session::maxRefineRounds));
}

std::shared_ptr<primova::Shape> readShape(const json& shape, const std::string& where, primova::ShapeTypes kinds)
{
    // Returns the geometry alone. The colour and score are allowed as members here but are read by
    // readMembers, which relies on this function having shown that the entry is an object.
    if (!shape.is_object())
        fault(where, "not an object");
    onlyMembers(shape, {"type", "data", "color", "score"}, where);
    const json& type = member(shape, "type", where);
    const auto kind = static_cast<primova::ShapeTypes>(wholeNumber(type, where + ".type", 1, 256));
    // The range check above only bounds the number; the lookup decides whether it is a code. A
    // type of 3 lies within 1 to 256 and is still refused here.
    const primova::ShapeKindInfo* info = primova::findShapeKind(kind);
    if (!info)
        fault(where + ".type", std::to_string(kind) + " is not a kind code");
    // Needs the kinds from options, which is why readMembers reads the options before the shapes.
    if (!(kinds & kind))
        fault(where + ".type", std::string(info->name) + " is not among options.kinds");
    const json& data = member(shape, "data", where);
    if (!data.is_array())
        fault(where + ".data", "not an array");
    std::vector<float> values;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::string name = where + ".data[" + std::to_string(i) + "]";
        const double value = realNumber(data[i], name);
        // Checked as a double, before narrowing, so a number too large for a float never reaches
        // the cast. This call throws DocumentError itself, which passes the catch for Fault in
        // readDocument unchanged.
        checkShapeValue(value, name);
        values.push_back(static_cast<float>(value));
    }
    // A point list takes any even, non-zero count, being x, y pairs; other kinds take exactly one
    // number per field. For the curve, this count must be settled before the reordering below
    // indexes its six values.
    if (info->pointList ? (values.empty() || values.size() % 2 != 0) : values.size() != info->fields.size())
        fault(where + ".data", std::to_string(values.size()) + " numbers do not make a " + info->name);
    // The raw data is in field order but for the curve, which is written as
    // it is drawn: start, control, end.
    if (kind == primova::QUADRATIC_BEZIER)
        values = {values[2], values[3], values[0], values[1], values[4], values[5]};
    // From here on the values are in field order. A curve written as 1, 2, 3, 4, 5, 6 arrives as
    // 3, 4, 1, 2, 5, 6, its control point first.
    return primova::shapeFromFieldValues(kind, values);
}

// Whether one scale factor f shrinks the input to the working size on both
// axes, each side rounded to the nearest pixel: working side s then lies
// within input side / f +- 0.5, so f within input / (s + 0.5) .. input / (s - 0.5).
bool scalesAlike(Size input, Size working)
{
    // Adding a double lifts the sum out of 32-bit arithmetic, so a side near the top of the range
    // does not wrap.
    const auto low = [](std::uint32_t in, std::uint32_t side) { return in / (side + 0.5); };
    const auto high = [](std::uint32_t in, std::uint32_t side) { return in / (side - 0.5); };
    // The factors that suit both axes are the overlap of two intervals. For 1000 x 667 to 256 x
    // 171, the width allows 3.8986 to 3.9139 and the height 3.8892 to 3.9120, leaving 3.8986 to
    // 3.9120. With a working height of 160 the height needs at least 4.1558, above the width's
    // 3.9139, so no factor fits.
    const double from = std::max(low(input.width, working.width), low(input.height, working.height));
    const double to = std::min(high(input.width, working.width), high(input.height, working.height));
    // Within a rounding of the divisions.
    return from <= to * (1.0 + 1e-12);
}

Document readMembers(const json& d, std::uint64_t maxPixels)
{
    // Must come before onlyMembers, which dereferences the object's map and would get a null
    // pointer from an array or a number.
    if (!d.is_object())
        fault("document", "not a JSON object");
    onlyMembers(d,
                {"format", "version", "input", "working", "scale", "start", "kindNames", "options", "seedCounter",
                 "score", "shapes"},
                "");
    const json& format = member(d, "format", "");
    if (!format.is_string() || format.get<std::string>() != "primova-shapes")
        fault("format", "not \"primova-shapes\"");
    // The wide range lets a later version through this check, so that it gets the message about
    // being newer rather than one about the range.
    const std::uint64_t version = wholeNumber(member(d, "version", ""), "version", 1, 0xffffffffu);
    if (version > 1)
        fault("version", std::to_string(version) + " is newer than this tool reads (1)");
    Document document;
    DocumentInfo& info = document.info;
    info.input = readSize(d, "input");
    info.working = readSize(d, "working");
    if (info.working.width < 2 || info.working.height < 2)
        fault("working", "under 2 x 2 pixels");
    // Widened before multiplying: 65536 x 65536 in 32 bits would wrap to 0 and pass the limit.
    const std::uint64_t pixels = std::uint64_t{info.working.width} * info.working.height;
    if (pixels > maxPixels)
        fault("working", std::to_string(info.working.width) + " x " + std::to_string(info.working.height) +
                             " pixels are more than the limit of " + std::to_string(maxPixels));
    const double scale = realNumber(member(d, "scale", ""), "scale");
    // Compared exactly, against the same division in double. For 1000 over 300 the text must hold
    // enough digits to read back as that very double; 3.3333 is refused.
    if (scale != static_cast<double>(info.input.width) / info.working.width)
        fault("scale", "is not input.width / working.width");
    if (!scalesAlike(info.input, info.working))
        fault("scale", "input " + std::to_string(info.input.width) + " x " + std::to_string(info.input.height) +
                           " does not shrink to working " + std::to_string(info.working.width) + " x " +
                           std::to_string(info.working.height) + " by one factor on both axes");
    const json& start = objectAt(d, "start");
    onlyMembers(start, {"color", "image"}, "start");
    // Together with onlyMembers this means exactly one of the two: an empty object and one with
    // both members are refused alike.
    if (start.size() != 1)
        fault("start", "give one of color and image");
    if (start.contains("color")) {
        info.startColor = readColor(start["color"], "start.color");
    } else if (start.contains("image")) {
        const json& image = start["image"];
        if (!image.is_null() && !image.is_string())
            fault("start.image", "not a file name or null");
        // A null image still marks the start as a picture, but one whose name is not known;
        // startImage is then empty. startColor keeps its default in both cases.
        info.startIsImage = true;
        info.startNameKnown = image.is_string();
        info.startImage = image.is_string() ? image.get<std::string>() : "";
    } else {
        fault("start", "give one of color and image");
    }
    const json& names = objectAt(d, "kindNames");
    // The table must match shapeTypeNames exactly, in three steps: no code outside it, the same
    // count, then the right name under each code. Keys are the codes in decimal, as JSON member
    // names are strings.
    for (const auto& name : *names.get_ptr<const json::object_t*>()) {
        bool known = false;
        for (const auto& entry : primova::shapeTypeNames)
            known = known || name.first == std::to_string(entry.first);
        if (!known)
            fault("kindNames." + name.first, "unknown member");
    }
    if (names.size() != primova::shapeTypeNames.size())
        fault("kindNames", "not the nine kinds");
    for (const auto& entry : primova::shapeTypeNames) {
        const std::string code = std::to_string(entry.first);
        const json& name = member(names, code, "kindNames");
        if (!name.is_string() || name.get<std::string>() != entry.second)
            fault("kindNames." + code, "not \"" + entry.second + "\"");
    }
    // Fills info.kinds, which the shape loop below checks each shape against.
    readOptions(d, info);
    info.seedCounter = static_cast<std::uint32_t>(wholeNumber(member(d, "seedCounter", ""), "seedCounter", 0, 0xffffffffu));
    info.score = realNumber(member(d, "score", ""), "score");
    if (info.score < 0.0)
        fault("score", "below 0");
    const json& shapes = member(d, "shapes", "");
    if (!shapes.is_array())
        fault("shapes", "not an array");
    // An empty list is a valid document. The shapes keep their order in the file, and the first
    // fault ends the read, so no partly filled document is returned.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const std::string where = "shapes[" + std::to_string(i) + "]";
        std::shared_ptr<primova::Shape> shape = readShape(shapes[i], where, info.kinds);
        const primova::rgba color = readColor(member(shapes[i], "color", where), where + ".color");
        const double score = realNumber(member(shapes[i], "score", where), where + ".score");
        document.shapes.push_back({score, color, std::move(shape)});
    }
    return document;
}

// The depth of the deepest array or object, counted without parsing, so
// that a document nested a million deep is refused before anything recurses.
int nestingDepth(const std::string& text)
{
    // For {"a": [1, 2]} the depth goes 1, 2, 1, 0 and the result is 2. Brackets within strings do
    // not count, which is what quoted is for.
    int depth = 0;
    int deepest = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Skips the character after a backslash, so that an escaped quote does not end the
            // string. A backslash as the last character just takes i past the end and stops the
            // loop.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{') {
            // The count stops at the first bracket beyond the limit, so the result is at most
            // maxNesting + 1: enough for the caller's comparison, not the true depth of a deeper
            // text.
            deepest = std::max(deepest, ++depth);
            if (deepest > maxNesting)
                break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

void checkShapeValue(double value, const std::string& name)
{
    // NaN has to be caught here, since it compares false with the limit below and would pass.
    if (!std::isfinite(value))
        throw DocumentError(name, "not a finite number");
    if (std::fabs(value) > coordinateLimit)
        throw DocumentError(name, numberText(value) + " is beyond the limit of -16777216 to 16777216");
}

Document readDocument(const std::string& text, std::uint64_t maxPixels)
{
    // The JSON reader takes a NUL for the end of the text: what comes
    // before one is read as the document, and refused if it is one.
    const std::size_t nul = text.find('\0');
    // The conditional makes a new string in either case, and binding it to a const reference keeps
    // it alive to the end of the function.
    const std::string& before = nul == std::string::npos ? text : text.substr(0, nul);
    if (nestingDepth(before) > maxNesting)
        throw DocumentError("document", "nested more than " + std::to_string(maxNesting) + " deep");
    // The false turns off the parser's exceptions: bad text gives a discarded value, tested next,
    // so nlohmann's own error type does not reach the caller.
    const json d = json::parse(before, nullptr, false);
    if (d.is_discarded())
        throw DocumentError("document", "not valid JSON");
    // Tested after the parse, so text that is already broken before the NUL is reported as not
    // valid JSON, and this message means that a whole JSON value stood before it.
    if (nul != std::string::npos)
        throw DocumentError("document", "bytes after the end, from a NUL byte at offset " + std::to_string(nul));
    try {
        // What goes into the Document is copied out of the tree, so the result does not depend on
        // d, which ends with this function.
        return readMembers(d, maxPixels);
    } catch (const Fault& f) {
        throw DocumentError(f.member, f.why);
    }
}

} // namespace primova::document
