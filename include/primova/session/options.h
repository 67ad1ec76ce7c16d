// SPDX-License-Identifier: MIT
// primova/session/options.h - the options of a run, in one table.
//
// Every front end (the tool, the Python module, the WebAssembly package)
// reads its option names, ranges, defaults and help from optionTable(), and
// every check of a value goes through checkOptions, so a value one front end
// refuses is refused by all, with the same member named and the same range.
//
//   primova::session::RunOptions options;           // the table's defaults
//   options.candidates = 200;
//   primova::session::checkOptions(options);         // throws OptionError
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/core/colorfit.h>
#include <primova/export.h>
#include <primova/shape/shapetypes.h>

namespace primova::session {

enum class OptionType : std::uint8_t {
    Integer, // a whole number within min .. max
    Kinds,   // "all", or kind names separated by commas
    Bounds,  // none, or x1, y1, x2, y2 in percent, each within min .. max
    Range,   // none, or a pair MIN, MAX within min .. max with MIN at most MAX
    Colors,  // none, or a list of colours
    Mask,    // none, or a grey picture at the working size (a file, an array)
    Choice,  // one of the names the help lists
};

// A built-in mask of where the picture matters (primova/session/weights.h).
enum class Focus : std::uint8_t { None, Centre };

struct OptionInfo {
    const char* name; // as Python and JavaScript spell it; the tool adds "--"
    OptionType type;
    double min;
    double max;
    // The default, as text ("" for none: no bounds). commandDefault is what a
    // whole run from the command line or the batch starts from, where it
    // differs (kinds: the two kinds that give the best picture of a photo
    // per second, docs/defaults.md); nullptr where it is the same.
    const char* defaultText;
    const char* commandDefault;
    const char* help; // "{range}" and "{kinds}" stand for them (helpText)
    // False only for what merely decides how fast a run goes (threads):
    // documents and pickles record every option that changes the shapes.
    bool changesShapes;
    // False for what the Python module's and the web package's step
    // options leave out and refuse as an unknown argument: the weights,
    // which their Runners take when they are made.
    bool everyFrontEnd = true;
};

// The options of a run, in the table's order.
PRIMOVA_API const std::vector<OptionInfo>& optionTable();
// The entry of a name; throws std::invalid_argument for an unknown one.
PRIMOVA_API const OptionInfo& optionInfo(const std::string& name);

// The rounds of a refine pass given without a number, and at most.
constexpr std::uint32_t defaultRefineRounds = 2;
constexpr std::uint32_t maxRefineRounds = 100;
// The refine pass ends a re-climb after this many times the search's
// failed mutations in a row.
constexpr std::uint32_t refineMutationFactor = 3;

struct PRIMOVA_API RunOptions {
    ShapeTypes kinds;
    std::uint32_t alpha;
    std::uint32_t candidates;
    std::uint32_t mutations;
    std::uint32_t workers;
    std::uint32_t threads;
    std::uint32_t seed;
    std::vector<double> bounds; // empty, or x1, y1, x2, y2 in percent
    // Each shape its own alpha in this range, fitted with its colour, in
    // place of `alpha` (nullopt: every shape `alpha`).
    std::optional<core::AlphaRange> alphaRange;
    // Every shape the colour of the palette that lowers the score most, at
    // `alpha` (empty: any colour). It excludes alphaRange.
    std::vector<rgba> palette;
    // Where the picture matters: a grey mask at the working size, one byte
    // a pixel, rows top first (empty: none), whose white counts weightsScale
    // times as much as its black (primova/session/weights.h); weightsName
    // is what documents call it (a file name). Or, in its place, a built-in
    // focus.
    std::vector<std::uint8_t> weights;
    std::string weightsName;
    std::uint32_t weightsScale;
    Focus focus = Focus::None;

    // True with weights or a focus.
    bool weighted() const { return !weights.empty() || focus != Focus::None; }
    // The table's defaults; commandLine: those of a whole run from the
    // command line or the batch.
    explicit RunOptions(bool commandLine = false);
    // The options that change the shapes are equal (threads aside).
    bool sameShapes(const RunOptions& other) const;
};

// A value outside its range or otherwise not accepted; member() is the
// option's name in the table ("candidates"), what() says what is wrong and
// gives the range, as "candidates: 0 is out of range: give 1 to 100000".
class PRIMOVA_API OptionError : public std::invalid_argument {
public:
    OptionError(const std::string& member, const std::string& why);
    const std::string& member() const { return m_member; }
    // what() without the leading "<member>: ".
    std::string why() const;

private:
    std::string m_member;
};

// Throws OptionError naming the first bad member.
PRIMOVA_API void checkOptions(const RunOptions& options);
// The threads a step of a run with these options takes: its threads, or for
// 0 every core (threads beyond the searches score drafts for them), except
// in WebAssembly, whose helper threads made steps slower than fewer threads
// would: there one per search. Never changes the shapes.
PRIMOVA_API std::uint32_t stepThreads(const RunOptions& options);
// A front end's alpha argument: a number is every shape's alpha and ends an
// alpha range; nullopt ("auto") gives each shape its own over the table's
// whole alpha range, alpha at its default (as the tool's -a auto records
// it). An alpha range given with it goes in afterwards.
PRIMOVA_API void setAlpha(RunOptions& options, std::optional<std::uint32_t> alpha);
// A whole number for one entry of the table, checked against its range.
PRIMOVA_API std::uint32_t checkedInteger(const std::string& name, long long value);
// "all", a name or names separated by commas; never 0 (an empty list must
// not silently mean all); OptionError("kinds", ...) otherwise.
PRIMOVA_API ShapeTypes kindsOfText(const std::string& text);
// "all" for every kind, else the names joined by commas.
PRIMOVA_API std::string kindsText(ShapeTypes kinds);
// The table's range in words, as the messages give it: "1 to 100000".
PRIMOVA_API std::string rangeText(const OptionInfo& info);
// The value of one member as the messages write it: kind names, "none" or
// "x1,y1,x2,y2" for bounds, "none" or "min,max" for the alpha range, "none"
// or "#rrggbb,..." for the palette, "none" or the name of the weights, the
// focus's name, a whole number.
PRIMOVA_API std::string valueText(const RunOptions& options, const std::string& name);
// The help of an entry, its range and the kind names written in.
PRIMOVA_API std::string helpText(const OptionInfo& info);
// A number as the messages and the help write it (%g).
PRIMOVA_API std::string numberText(double value);

} // namespace primova::session
