// SPDX-License-Identifier: MIT
// arguments.cpp - converting and checking what a JavaScript caller passes in.
#include "arguments.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include <primova/image/targetpalette.h>
#include <primova/session/palette.h>
#include <primova/shape/shapekinds.h>

namespace primovaweb {
namespace {

// Turns JavaScript values into the library's types and refuses bad ones with an ArgumentError,
// named TypeError for a wrong kind of value and RangeError for a wrong number, length or text.
// typeError and rangeError always throw, so the code after a check relies on it having passed.
// Options take one of two paths: runOptions reads them member by member, while stepOptions first
// tries the cheaper plainRunOptions and falls back to the full path, which also words the errors.
// Both paths start from options already in force and change only what was given.
std::string withArticle(const std::string& noun)
{
    const bool vowel = !noun.empty() && std::string("AEIOUaeiou").find(noun[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + noun;
}

// Numbers as JavaScript prints them, so that messages quote what was given.
std::string numberText(double number)
{
    return val(number).call<std::string>("toString");
}

} // namespace

// The parser's invalid_argument becomes a RangeError that starts with "kinds: ". No return follows
// the catch because rangeError throws.
std::uint32_t kindsOfText(const std::string& text)
{
    try {
        return primova::parseShapeKinds(text);
    } catch (const std::invalid_argument& error) {
        rangeError(std::string("kinds: ") + error.what());
    }
}

// Both types hold one byte per element, which lets pixelsArgument copy either without conversion.
// instanceof compares with this page's own globals, so an array made in another frame is not
// recognised.
bool isUint8Array(const val& value)
{
    return value.instanceof(val::global("Uint8Array")) || value.instanceof(val::global("Uint8ClampedArray"));
}

void typeError(const std::string& message)
{
    throw ArgumentError{"TypeError", message};
}

void rangeError(const std::string& message)
{
    throw ArgumentError{"RangeError", message};
}

bool isAbsent(const val& value)
{
    return value.isUndefined() || value.isNull();
}

// Names a value for an error message: "x" gives "a string", [1] gives "an Array" and {} gives "an
// object". Null is tested before typeOf, which would call it "object".
std::string describe(const val& value)
{
    if (value.isUndefined())
        return "undefined";
    if (value.isNull())
        return "null";
    const std::string type = value.typeOf().as<std::string>();
    if (type != "object")
        return withArticle(type);
    // An object made without a prototype has no constructor, so the type is checked before the
    // name is read.
    const val constructor = value["constructor"];
    if (constructor.typeOf().as<std::string>() == "function") {
        const std::string name = constructor["name"].as<std::string>();
        if (!name.empty() && name != "Object")
            return withArticle(name);
    }
    return "an object";
}

// Accepts only real numbers: with limits 0 to 255, 3 passes, 2.5 and 256 are a RangeError, and the
// string "3" is a TypeError. The result stays a double, and callers pick limits that make their
// cast exact.
double integerArgument(const val& value, const std::string& name, double low, double high)
{
    if (!value.isNumber())
        typeError(name + " must be a whole number, got " + describe(value));
    const double number = value.as<double>();
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(number >= low && number <= high) || std::floor(number) != number)
        rangeError(name + " must be a whole number from " + numberText(low) + " to " + numberText(high) + ", got " +
                   numberText(number));
    return number;
}

void sizeArguments(const val& width, const val& height, std::uint32_t minimumSide, std::uint32_t& w,
                   std::uint32_t& h)
{
    w = static_cast<std::uint32_t>(integerArgument(width, "width", minimumSide, 0xFFFFFFFFu));
    h = static_cast<std::uint32_t>(integerArgument(height, "height", minimumSide, 0xFFFFFFFFu));
    // The library indexes pixel bytes in 32 bits.
    if (std::uint64_t{w} * h * 4u > 0xFFFFFFFFu)
        rangeError("width * height * 4 must fit in 32 bits, got " + std::to_string(w) + " x " + std::to_string(h));
}

// Undefined leaves width and height as the caller set them. Null is refused here, unlike in
// arguments that go through isAbsent.
void inputArgument(const val& input, std::uint32_t& width, std::uint32_t& height)
{
    if (input.isUndefined())
        return;
    // typeof also answers "object" for null and for arrays, so both need their own test.
    if (input.typeOf().as<std::string>() != "object" || input.isNull() || input.isArray())
        typeError("input must be a {width, height} object, got " + describe(input));
    width = static_cast<std::uint32_t>(integerArgument(input["width"], "input.width", 1, 0xFFFFFFFFu));
    height = static_cast<std::uint32_t>(integerArgument(input["height"], "input.height", 1, 0xFFFFFFFFu));
}

Image pixelsArgument(const val& pixels, const std::string& name, std::uint32_t width, std::uint32_t height)
{
    if (!isUint8Array(pixels))
        typeError(name + " must be a Uint8Array or Uint8ClampedArray of RGBA bytes, got " + describe(pixels));
    const std::size_t bytes = std::size_t{width} * height * 4u;
    const double length = pixels["length"].as<double>();
    // The length must match exactly, because set copies as many bytes as the source holds: 2 x 2
    // pixels need 16, and a longer array would not fit the view.
    if (length != static_cast<double>(bytes))
        rangeError(name + " must hold width * height * 4 = " + std::to_string(bytes) + " bytes for " +
                   std::to_string(width) + " x " + std::to_string(height) + " pixels, got " + numberText(length));
    Image image;
    image.width = width;
    image.height = height;
    // The buffer gets its full size before the view is made; a later resize could move it or grow
    // the module's memory, and the view would no longer be valid.
    image.pixels.resize(bytes);
    // One copy straight into the module's memory.
    val(emscripten::typed_memory_view(bytes, image.pixels.data())).call<void>("set", pixels);
    return image;
}

val bytesToArray(const std::vector<std::uint8_t>& bytes)
{
    // slice() copies out of the module's memory, which may move as it grows.
    return val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<val>("slice");
}

// An array of exactly `count` channels 0 to 255 into out; `which` names
// them in the message (" (r, g, b)").
void channelsArgument(const val& value, const std::string& name, int count, const char* which, std::uint8_t* out)
{
    const double length = value["length"].as<double>();
    if (length != count)
        rangeError(name + " must hold " + std::to_string(count) + " channels" + which + ", got " + numberText(length));
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(integerArgument(value[i], name + "[" + std::to_string(i) + "]", 0, 255));
}

primova::rgba colorArgument(const val& value, const std::string& name)
{
    if (!value.isArray())
        typeError(name + " must be an [r, g, b, a] array, got " + describe(value));
    std::uint8_t channels[4];
    channelsArgument(value, name, 4, "", channels);
    return {channels[0], channels[1], channels[2], channels[3]};
}

// Gives the union of the named kinds as a bit mask; naming one twice changes nothing, since the
// bits are joined with OR.
primova::ShapeTypes kindsArgument(const val& kinds)
{
    std::uint32_t bits = 0;
    if (kinds.isString()) {
        bits = kindsOfText(kinds.as<std::string>());
    } else if (kinds.isArray()) {
        const std::uint32_t length = kinds["length"].as<std::uint32_t>();
        for (std::uint32_t i = 0; i < length; ++i) {
            const val item = kinds[i];
            if (!item.isString())
                typeError("kinds must hold kind names (strings), got " + describe(item));
            bits |= kindsOfText(item.as<std::string>());
        }
        // An empty array leaves no bit set and is refused here, so it can't stand for "all" or for
        // the default.
        if (bits == 0)
            rangeError("kinds must name at least one kind");
    } else {
        typeError("kinds must be a kind name, an array of kind names or \"all\", got " + describe(kinds));
    }
    return static_cast<primova::ShapeTypes>(bits);
}

// An empty vector stands for no bounds. Only the count and the type of the values are checked
// here; runOptions passes the numbers on to checkOptions.
std::vector<double> boundsArgument(const val& bounds)
{
    if (isAbsent(bounds))
        return {};
    if (!bounds.isArray())
        typeError("bounds must be null or an [x1, y1, x2, y2] array of percentages, got " + describe(bounds));
    const double length = bounds["length"].as<double>();
    if (length != 4)
        rangeError("bounds must hold 4 values (x1, y1, x2, y2), got " + numberText(length));
    std::vector<double> values(4);
    for (int i = 0; i < 4; ++i) {
        const val item = bounds[i];
        if (!item.isNumber())
            typeError("bounds must hold numbers, got " + describe(item));
        values[i] = item.as<double>();
    }
    return values;
}

// For options put together without runOptions: gives an OptionError the same RangeError form that
// runOptions gives it.
void checkedOptions(const primova::session::RunOptions& options)
{
    try {
        primova::session::checkOptions(options);
    } catch (const primova::session::OptionError& e) {
        rangeError(e.what());
    }
}

namespace {

// null, or [min, max]: each shape its own alpha within it.
std::optional<primova::core::AlphaRange> alphaRangeArgument(const val& range)
{
    if (isAbsent(range))
        return std::nullopt;
    if (!range.isArray())
        typeError("alphaRange must be null or a [min, max] array, got " + describe(range));
    const double length = range["length"].as<double>();
    if (length != 2)
        rangeError("alphaRange must hold 2 values (min, max), got " + numberText(length));
    const primova::session::OptionInfo& info = primova::session::optionInfo("alpha_range");
    const auto end = [&](int i) {
        return static_cast<std::uint8_t>(
            integerArgument(range[i], "alphaRange[" + std::to_string(i) + "]", info.min, info.max));
    };
    // Braces evaluate from left to right, so when both ends are bad the message names
    // alphaRange[0].
    return primova::core::AlphaRange{end(0), end(1)};
}

// "#rrggbb" or [r, g, b].
primova::rgba paletteColourArgument(const val& colour, const std::string& name)
{
    if (colour.isString())
        return primova::session::paletteColourOfText(colour.as<std::string>());
    if (!colour.isArray())
        typeError(name + " must be a '#rrggbb' string or an [r, g, b] array, got " + describe(colour));
    std::uint8_t c[3];
    channelsArgument(colour, name, 3, " (r, g, b)", c);
    // A palette colour has three channels and is made opaque, whereas colorArgument asks for the
    // alpha as a fourth.
    return primova::rgba{c[0], c[1], c[2], 255};
}

// null, a number of colours taken from the target, a string of colours
// separated by commas, or an array of colours.
std::vector<primova::rgba> paletteArgument(const val& palette, const primova::Bitmap& target)
{
    namespace session = primova::session;
    if (isAbsent(palette))
        return {};
    // A number asks for colours picked from the target image. The wide limits only keep the cast
    // to long long exact; how many colours make sense is left to targetPalette.
    if (palette.isNumber())
        return primova::image::targetPalette(target.data(), target.pixels(),
                                             static_cast<long long>(integerArgument(palette, "palette", -1e9, 1e9)));
    if (palette.isString())
        return session::checkedPalette(session::paletteOfText(palette.as<std::string>()));
    if (!palette.isArray())
        typeError("palette must be null, a number of colours, or an array of colours, got " + describe(palette));
    std::vector<primova::rgba> colours;
    const std::uint32_t length = palette["length"].as<std::uint32_t>();
    // Reads at most one colour more than the maximum: enough for checkedPalette to be given a list
    // that is too long, without converting a huge array first.
    for (std::uint32_t i = 0; i < length && i <= session::maxPaletteColours; ++i)
        colours.push_back(paletteColourArgument(palette[i], "palette[" + std::to_string(i) + "]"));
    return session::checkedPalette(std::move(colours));
}

} // namespace

// Works on its own copy of the options, so a throw leaves the caller's untouched. A member that is
// undefined keeps its present value, while null clears bounds, alphaRange and palette and is a
// TypeError for the others. The handler covers the whole body, so an OptionError from any helper
// called here also becomes a RangeError.
primova::session::RunOptions runOptions(primova::session::RunOptions options, const val& given,
                                        const primova::Bitmap& target)
try {
    const auto value = [&](const char* name) { return member(given, name); };
    if (!value("kinds").isUndefined())
        options.kinds = kindsArgument(value("kinds"));
    const val alpha = value("alpha");
    // "auto" is the one string allowed. Other strings are refused here, with a message that
    // mentions "auto", which integerArgument's would not.
    if (alpha.isString() && alpha.as<std::string>() == "auto")
        primova::session::setAlpha(options, std::nullopt);
    else if (alpha.isString())
        typeError("alpha must be a whole number or \"auto\", got a string");
    else if (!alpha.isUndefined())
        primova::session::setAlpha(options, static_cast<std::uint32_t>(integerArgument(
                                                 alpha, "alpha", primova::session::optionInfo("alpha").min,
                                                 primova::session::optionInfo("alpha").max)));
    // The pointers lead into the local copy of the options, so the loop writes straight into what
    // is returned.
    const std::pair<const char*, std::uint32_t*> integers[] = {{"candidates", &options.candidates},
                                                               {"mutations", &options.mutations},
                                                               {"workers", &options.workers},
                                                               {"threads", &options.threads}};
    for (const auto& entry : integers) {
        const val item = value(entry.first);
        if (item.isUndefined())
            continue;
        const primova::session::OptionInfo& info = primova::session::optionInfo(entry.first);
        *entry.second = static_cast<std::uint32_t>(integerArgument(item, entry.first, info.min, info.max));
    }
    if (!value("bounds").isUndefined())
        options.bounds = boundsArgument(value("bounds"));
    // Must come after alpha: setAlpha ends an alpha range, so in this order a range given together
    // with an alpha stays in force.
    if (!value("alphaRange").isUndefined())
        options.alphaRange = alphaRangeArgument(value("alphaRange"));
    if (!value("palette").isUndefined())
        options.palette = paletteArgument(value("palette"), target);
    // Runs once all members are in place, so the options are checked as they will be used together
    // and not halfway through a change.
    primova::session::checkOptions(options);
    return options;
} catch (const primova::session::OptionError& e) {
    rangeError(e.what());
}

// The quick path, on values already read out of JavaScript. False means that the full path must
// decide; by then some fields may have been overwritten, so the caller has to discard options.
bool plainRunOptions(const PlainStepOptions& plain, primova::session::RunOptions& options, KindsMemo& memo)
{
    // The table's entries once: looking them up by name costs string
    // comparisons every step.
    static const primova::session::OptionInfo* const infos[5] = {
        &primova::session::optionInfo(integerNames[0]), &primova::session::optionInfo(integerNames[1]),
        &primova::session::optionInfo(integerNames[2]), &primova::session::optionInfo(integerNames[3]),
        &primova::session::optionInfo(integerNames[4])};
    std::uint32_t* const fields[5] = {&options.alpha, &options.candidates, &options.mutations, &options.workers,
                                      &options.threads};
    for (int i = 0; i < 5; ++i) {
        // The integers' bits start at 4 and follow the order of fields: alpha is 4, candidates 8,
        // mutations 16, workers 32 and threads 64. The order of integerNames, infos and fields
        // must stay the same.
        if (!(plain.given & (4u << i)))
            continue;
        const double number = plain.integers[i];
        // Out of range: the full checks say so in their words.
        if (!(number >= infos[i]->min && number <= infos[i]->max) || std::floor(number) != number)
            return false;
        *fields[i] = static_cast<std::uint32_t>(number);
    }
    // A number for alpha ends an alpha range, as setAlpha does.
    if (plain.given & 4u)
        options.alphaRange.reset();
    if (plain.given & PlainStepOptions::kinds) {
        // The text is parsed again only when it differs from the last one; parsed tells a filled
        // memo from an unused one.
        if (!memo.parsed || plain.kindsText != memo.text) {
            // Parsing comes first because it may throw, and then the memo still holds its earlier
            // text and kinds as a matching pair.
            memo.kinds = static_cast<primova::ShapeTypes>(kindsOfText(plain.kindsText));
            memo.text = plain.kindsText;
            memo.parsed = true;
        }
        options.kinds = memo.kinds;
    }
    // The bit carries no value: it sets the bounds to empty, the result boundsArgument gives for
    // null.
    if (plain.given & PlainStepOptions::bounds)
        options.bounds.clear();
    return true;
}

// Gives the options for one step: those in asked, changed by what the step passes. The memo
// outlives the call, so steps that repeat the same kinds text skip the parsing.
primova::session::RunOptions stepOptions(const primova::session::RunOptions& asked, const val& options,
                                         const primova::Bitmap& target, KindsMemo& memo)
{
    static const std::vector<std::string> names = {"kinds",   "alpha",  "candidates", "mutations", "workers",
                                                   "threads", "bounds", "alphaRange", "palette"};
    PlainStepOptions plain;
    primova::session::RunOptions given = asked;
    // When the quick path gives up, given may be half changed, so the full path starts again from
    // asked. Unknown names are looked for first, since runOptions would ignore them.
    if (!readPlainStepOptions(options, plain) || !plainRunOptions(plain, given, memo)) {
        optionsObject(options, "options", names);
        return runOptions(asked, options, target);
    }
    // The full check is skipped when sameShapes holds and threads is unchanged, which spares steps
    // that change nothing the cost.
    if (!(given.sameShapes(asked) && given.threads == asked.threads))
        checkedOptions(given);
    return given;
}

// Refuses names that are not in known, so a misspelt option is an error and not silently ignored.
// Absent options pass.
void optionsObject(const val& options, const std::string& name, const std::vector<std::string>& known)
{
    if (isAbsent(options))
        return;
    if (options.typeOf().as<std::string>() != "object" || options.isArray())
        typeError(name + " must be an object, got " + describe(options));
    // Object.keys lists own enumerable names only, so inherited members are not looked at; a key
    // set to undefined still counts as given.
    const val keys = val::global("Object").call<val>("keys", options);
    const std::uint32_t count = keys["length"].as<std::uint32_t>();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string key = keys[i].as<std::string>();
        bool found = false;
        for (const std::string& k : known)
            found = found || k == key;
        if (!found) {
            std::string list;
            for (const std::string& k : known)
                list += (list.empty() ? "" : ", ") + k;
            typeError(name + " has no option '" + key + "' (it takes " + list + ")");
        }
    }
}

// Absent options read as undefined for any name, which lets runOptions treat a missing object like
// one without members.
val member(const val& options, const char* name)
{
    return isAbsent(options) ? val::undefined() : options[name];
}

} // namespace primovaweb
