// SPDX-License-Identifier: MIT
// options.cpp - the option table and the checks every front end shares.
#include <primova/session/options.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "exporter/numberformat_p.h"

#include <primova/session/palette.h>

#include <primova/session/weights.h>
#include <primova/shape/shapekinds.h>

namespace primova::session {
namespace {

// Keeps the options' names, limits, defaults and help in one table, and derives the rest from it.
// RunOptions takes its starting values from the default texts, and the range checks and their
// messages read the same limits. Front ends can turn text into values, values back into text, and
// call checkOptions on the finished set. Bad values are reported as OptionError with the option's
// name, while an unknown option name is a plain invalid_argument. Limits are doubles, which hold
// every 32-bit whole number exactly.
constexpr double maxUint32 = 4294967295.0;

// docs/defaults.md has the measurements behind the defaults.
const std::vector<OptionInfo> table = {
    {"kinds", OptionType::Kinds, 0, 0, "all", "rotated_rectangle,rotated_ellipse",
     "Shape kinds, comma-separated, or all: {kinds}", true},
    {"alpha", OptionType::Integer, 1, 255, "128", nullptr, "Opacity of every shape, {range}", true},
    // At most what keeps candidates + 2 shapes per search countable.
    {"candidates", OptionType::Integer, 1, maxUint32 - 2, "50", nullptr, "Random shapes tried per step and search", true},
    {"mutations", OptionType::Integer, 0, maxUint32, "100", nullptr, "Failed mutations in a row that end a hill climb",
     true},
    // A fixed number rather than the core count: the same options then give
    // the same pictures on every machine.
    {"workers", OptionType::Integer, 1, 1024, "4", nullptr, "Searches per step, {range} (changes the result)", true},
    {"threads", OptionType::Integer, 0, 1024, "0", nullptr,
     "Threads to run them on, 0 = all cores (never changes the result)", false},
    {"seed", OptionType::Integer, 0, maxUint32, "0", nullptr,
     "Random seed; the same seed and options give the same outputs", true},
    {"bounds", OptionType::Bounds, 0, 100, "", nullptr, "Rectangle the shapes are placed in, in percent of the picture",
     true},
    {"alpha_range", OptionType::Range, 1, 255, "", nullptr,
     "Each shape its own opacity, fitted with its colour within MIN,MAX ({range}), in place of alpha", true},
    // The range is the number of colours.
    {"palette", OptionType::Colors, 1, 256, "", nullptr,
     "Every shape the colour of this list ({range} colours) that lowers the score most, at alpha", true},
    {"weights", OptionType::Mask, 0, 255, "", nullptr,
     "A grey picture of where the picture matters: its white counts weights_scale times as much as its black",
     true, false},
    // Small whole weights keep the weighted sums in the fast kernels' lanes.
    {"weights_scale", OptionType::Integer, 1, 64, "14", nullptr,
     "How many times a white pixel of the weights counts against a black one, {range}", true, false},
    {"focus", OptionType::Choice, 0, 0, "none", nullptr,
     "centre: weights of a soft ellipse on the middle of the picture, in place of weights", true, false},
};

// For rows whose default is a whole number; std::stoul throws on an empty default such as that of
// bounds.
std::uint32_t defaultInteger(const char* name)
{
    return static_cast<std::uint32_t>(std::stoul(optionInfo(name).defaultText));
}

// Two absent ranges are equal, and one absent range differs from any present one. The test of a
// comes before the dereference, and by then both are known to be present or absent together.
bool sameAlphaRange(const std::optional<core::AlphaRange>& a, const std::optional<core::AlphaRange>& b)
{
    return a.has_value() == b.has_value() && (!a || (a->min == b->min && a->max == b->max));
}

// "#rrggbb,...".
std::string colorsText(const std::vector<rgba>& colors)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const rgba& c : colors) {
        text += text.empty() ? "#" : ",#";
        for (std::uint8_t channel : {c.r, c.g, c.b}) {
            // High half first: a channel of 171 gives 10 and 11, so "ab". Small values keep their
            // leading zero.
            text += digits[channel >> 4];
            text += digits[channel & 15];
        }
    }
    return text;
}

} // namespace

const std::vector<OptionInfo>& optionTable()
{
    return table;
}

// Returns a reference into the table, so it stays valid after the call. The search is linear and
// case-sensitive.
const OptionInfo& optionInfo(const std::string& name)
{
    for (const OptionInfo& info : table)
        if (name == info.name)
            return info;
    throw std::invalid_argument("primova::session::optionInfo: no option is named '" + name + "'");
}

// The command line may start from other kinds than a library caller; the numeric defaults are the
// same for both. The default texts go through the same parser as a user's text.
RunOptions::RunOptions(bool commandLine)
    : kinds(kindsOfText(commandLine ? optionInfo("kinds").commandDefault : optionInfo("kinds").defaultText)),
      alpha(defaultInteger("alpha")), candidates(defaultInteger("candidates")),
      mutations(defaultInteger("mutations")), workers(defaultInteger("workers")), threads(defaultInteger("threads")),
      seed(defaultInteger("seed")), weightsScale(defaultInteger("weights_scale"))
{
}

// Tells whether two option sets ask for the same shapes. threads is left out because it never
// changes the result, and weightsName because it is just a label. A new option that affects the
// shapes has to be compared here as well.
bool RunOptions::sameShapes(const RunOptions& o) const
{
    return kinds == o.kinds && alpha == o.alpha && candidates == o.candidates && mutations == o.mutations &&
           workers == o.workers && seed == o.seed && bounds == o.bounds && sameAlphaRange(alphaRange, o.alphaRange) &&
           palette == o.palette && weights == o.weights && weightsScale == o.weightsScale && focus == o.focus;
}

OptionError::OptionError(const std::string& member, const std::string& why)
    : std::invalid_argument(member + ": " + why), m_member(member)
{
}

// Cuts the name and the two characters ": " off the message: for alpha that is 5 + 2 = 7
// characters. It depends on the constructor's format.
std::string OptionError::why() const
{
    return std::string(what()).substr(m_member.size() + 2);
}

// The writers' own number text, locale-free and without printf, which a
// build that counts its bytes (WebAssembly) would pay for: whole numbers in
// full, others as %g.
std::string numberText(double value)
{
    std::string text;
    // Below 2^53 in size a whole double converts to int64 exactly. The finite test comes first, as
    // converting infinity or NaN to an integer is undefined. So 100.0 gives "100", while 12.5
    // takes the general form.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9007199254740992.0)
        exporter::detail::appendSigned(text, static_cast<std::int64_t>(value));
    else
        exporter::detail::appendGeneral(text, value);
    return text;
}

std::string rangeText(const OptionInfo& info)
{
    return numberText(info.min) + " to " + numberText(info.max);
}

std::string helpText(const OptionInfo& info)
{
    std::string text = info.help;
    // Replaces the first occurrence of a key and leaves a text without the key as it is.
    const auto put = [&](const std::string& key, const std::string& value) {
        const std::size_t at = text.find(key);
        if (at != std::string::npos)
            text.replace(at, key.size(), value);
    };
    put("{range}", rangeText(info));
    put("{kinds}", shapeKindNameList());
    return text;
}

std::uint32_t checkedInteger(const std::string& name, long long value)
{
    const OptionInfo& info = optionInfo(name);
    // Compares before narrowing, so a negative or too large value is refused instead of wrapping:
    // 4294967296 would otherwise become 0.
    if (static_cast<double>(value) < info.min || static_cast<double>(value) > info.max)
        throw OptionError(name, std::to_string(value) + " is out of range: give " + rangeText(info));
    return static_cast<std::uint32_t>(value);
}

ShapeTypes kindsOfText(const std::string& text)
{
    try {
        const ShapeTypes kinds = parseShapeKinds(text);
        if (kinds == 0)
            throw OptionError("kinds", "name at least one kind");
        return kinds;
    } catch (const OptionError&) {
        // OptionError is itself an invalid_argument, so it needs this earlier handler; the next
        // one would wrap it again and put "kinds: " in front twice.
        throw;
    } catch (const std::invalid_argument& e) {
        throw OptionError("kinds", e.what());
    }
}

// Names come in table order, whatever order the user typed, so equal sets give equal text. No
// kinds give an empty text.
std::string kindsText(ShapeTypes kinds)
{
    std::string text;
    for (const ShapeKindInfo& info : shapeKindTable())
        if (kinds & info.kind)
            text += (text.empty() ? "" : ",") + std::string(info.name);
    return text;
}

// Options with a form of their own are handled first, then the whole numbers by name. A new table
// row needs a branch or an entry here, or asking for its value throws.
std::string valueText(const RunOptions& o, const std::string& name)
{
    if (name == "kinds")
        return kindsText(o.kinds);
    if (name == "bounds") {
        if (o.bounds.empty())
            return "none";
        std::string text;
        for (double edge : o.bounds)
            text += (text.empty() ? "" : ",") + numberText(edge);
        return text;
    }
    if (name == "alpha_range")
        return o.alphaRange ? std::to_string(o.alphaRange->min) + "," + std::to_string(o.alphaRange->max) : "none";
    if (name == "palette")
        return o.palette.empty() ? "none" : colorsText(o.palette);
    if (name == "weights")
        return o.weights.empty() ? "none" : o.weightsName.empty() ? "a mask" : o.weightsName;
    if (name == "focus")
        return focusText(o.focus);
    const std::pair<const char*, std::uint32_t> integers[] = {
        {"alpha", o.alpha},     {"candidates", o.candidates}, {"mutations", o.mutations},      {"workers", o.workers},
        {"threads", o.threads}, {"seed", o.seed},             {"weights_scale", o.weightsScale}};
    for (const auto& entry : integers)
        if (name == entry.first)
            return std::to_string(entry.second);
    throw std::invalid_argument("primova::session::valueText: no option is named '" + name + "'");
}

// An explicit count wins. Otherwise a WebAssembly build takes one thread per search, and other
// builds take the machine's count, which the standard library may report as 0, hence the floor of
// 1.
std::uint32_t stepThreads(const RunOptions& options)
{
    if (options.threads != 0)
        return options.threads;
#if defined(__EMSCRIPTEN__)
    return std::max(1u, options.workers);
#else
    // Asked once: a step is made of them.
    static const std::uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
    return cores;
#endif
}

// A number sets one fixed opacity and drops the range; no number means a fitted opacity over the
// full range of the alpha_range row.
void setAlpha(RunOptions& options, std::optional<std::uint32_t> alpha)
{
    if (alpha) {
        // Checked before anything is assigned, so a refused value leaves the options as they were.
        options.alpha = checkedInteger("alpha", *alpha);
        options.alphaRange.reset();
        return;
    }
    const OptionInfo& range = optionInfo("alpha_range");
    // sameShapes compares alpha even when a range is set, so going back to the default keeps an
    // earlier fixed opacity from making equal settings differ.
    options.alpha = defaultInteger("alpha");
    options.alphaRange = core::AlphaRange{static_cast<std::uint8_t>(range.min), static_cast<std::uint8_t>(range.max)};
}

// Changes nothing and throws at the first rule broken, so the order of the tests decides which
// error a user sees when several apply.
void checkOptions(const RunOptions& o)
{
    // The second test refuses bits that belong to no known kind, even beside valid ones.
    if (o.kinds == 0 || (o.kinds & ~allShapeKinds) != 0)
        throw OptionError("kinds", "name at least one of " + shapeKindNameList());
    const std::pair<const char*, std::uint32_t> integers[] = {{"alpha", o.alpha},         {"candidates", o.candidates},
                                                              {"mutations", o.mutations}, {"workers", o.workers},
                                                              {"threads", o.threads},     {"seed", o.seed}};
    for (const auto& entry : integers)
        checkedInteger(entry.first, entry.second);
    checkedInteger("weights_scale", o.weightsScale);
    if (!o.weights.empty() && o.focus != Focus::None)
        throw OptionError("focus", "a focus is a mask of its own: give weights or a focus, not both");
    // Equal ends are allowed, so 90,90 passes; 0 is refused because the row starts at 1.
    if (o.alphaRange && (o.alphaRange->min == 0 || o.alphaRange->min > o.alphaRange->max))
        throw OptionError("alpha_range", "give two opacities MIN,MAX within " + rangeText(optionInfo("alpha_range")) +
                                             ", MIN at most MAX");
    if (o.alphaRange && !o.palette.empty())
        throw OptionError("palette", "palette colours take one alpha: leave out alpha auto and the alpha range");
    if (o.palette.size() > maxPaletteColours)
        throw OptionError("palette", "more than " + std::to_string(maxPaletteColours) + " colours");
    // Empty bounds mean no rectangle was given. This return ends the whole check, so tests of
    // other options belong above it.
    if (o.bounds.empty())
        return;
    const OptionInfo& info = optionInfo("bounds");
    if (o.bounds.size() != 4)
        throw OptionError("bounds", "give four numbers X1,Y1,X2,Y2");
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused too.
    for (double edge : o.bounds)
        if (!(edge >= info.min && edge <= info.max))
            throw OptionError("bounds", numberText(edge) + " is out of range: give " + rangeText(info));
    // Equal edges pass, so 10,10,10,50 is accepted as a rectangle without width.
    if (o.bounds[0] > o.bounds[2] || o.bounds[1] > o.bounds[3])
        throw OptionError("bounds", "X1 is more than X2 or Y1 more than Y2 (give the left, top, right and bottom "
                                    "edges, in that order)");
}

} // namespace primova::session
