// SPDX-License-Identifier: MIT
// options.cpp - parsing the command line with CLI11.
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <type_traits>

#include <CLI/CLI.hpp>

#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgplaceholder.h>
#include <primova/session/options.h>
#include <primova/session/weights.h>
#include <primova/shape/shapekinds.h>
#include <primova/version.h>

#include "error.h"
#include "video/clipoptions.h"

namespace primova_tool {
namespace {

// A raw string, shown as typed: line breaks and the alignment of the columns are part of the text.
// The sequence of a closing bracket and a double quote would end it early. The exit statuses
// listed here have to agree with the constants the code returns.
const char* footer = R"(Outputs, chosen by extension (each -o may be repeated):
  .svg   the shapes as SVG, shown at --output-size
  .png .jpg .bmp .rgba   the final picture (.rgba: raw 8-bit RGBA bytes)
  .gif .webp .mp4 .webm   the picture building up, a frame every --frame-every shapes
  .json  the shape document: the shapes with the run's sizes, start and options
  .txt   the shape list, three lines per shape
  -      the SVG on standard output
A clip (.mp4, .webm, .mkv, .mov, .m4v, .avi, .ogv) as input gives a clip:
every frame in -n shapes, each frame carried on from the one before (see
--independent), written as .mp4, .webm, .gif, .webp, --frames or .json;
--start is then a time in the clip (seconds or [HH:]MM:SS).
Every output is shown at --output-size (default: the input's size), the SVG
too; raster outputs are drawn anew at it, so edges stay sharp.

Exit status: 0 done, 1 failure, 2 usage error, 130 interrupted (the outputs
then hold the shapes found so far; a second interrupt quits at once).

Examples:
  primova photo.jpg -o photo.svg -o photo.png -o run.json
  primova photo.jpg --placeholder --data-uri -o -      (a blurred placeholder for <img src>)
  primova --resume run.json photo.jpg -n 500 -o run.json -o photo.svg
  primova render run.json --output-size 4000 -o big.png
  primova photo.jpg -n 300 --output-size 400 -o build.gif --frames 'out/frame-%04d.png'
  primova clip.mp4 -n 300 -o shapes.mp4 -o shapes.json)";

std::string plainNumber(std::uint64_t value)
{
    return std::to_string(value);
}

// %g drops trailing zeros and keeps at most six significant digits, so 0.001 and 86400 print as
// they are, while 1000000 would become 1e+06. Whole numbers go through the other overload, which
// prints every digit.
std::string plainNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Whole numbers in decimal only: strtoull alone would take "-1" as the
// largest value and "010" as octal.
bool readNumber(const std::string& text, std::uint64_t& value)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text is refused at
    // once. Digits alone are let through: no sign, space, point or exponent.
    if (text.empty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    // strtoull reports an overflow only through errno and does not clear it on success. A 20-digit
    // number such as 99999999999999999999 passes the length test and is caught here.
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

bool readNumber(const std::string& text, double& value)
{
    // strtod would skip leading white space, so " 5" has to be refused by hand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The number must take up the whole text: "1.5x" stops at the x and fails. "nan" and "inf" are
    // read by strtod, and "1e999" overflows to infinity; isfinite turns all of them down.
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// Range checks that name the value and give the range in plain figures (the
// help line gives it in words). NaN and infinities are not numbers here.
template <typename T>
CLI::Validator numberIn(T min, T max, const std::string& unit = "")
{
    using Read = std::conditional_t<std::is_floating_point<T>::value, double, std::uint64_t>;
    // CLI11 takes an empty string as success and any other text as the error message. The lambda
    // may also rewrite the text, and a rewrite reaches the conversion only when the validator is
    // attached with transform, not check.
    return CLI::Validator(
        [min, max, unit](std::string& text) -> std::string {
            const std::string range =
                " is out of range: give " + plainNumber(static_cast<Read>(min)) + " to " +
                plainNumber(static_cast<Read>(max)) + unit;
            // The text is first read as a floating-point number, whatever T is, to choose the
            // right message. For 1 to 255, "abc" is not a number, "-1" and "300.5" are out of
            // range, and "2.5" and "1e2" are not whole numbers.
            double number = 0.0;
            if (!readNumber(text, number))
                return "'" + text + "' is not a number";
            Read value{};
            if (!readNumber(text, value)) // only a whole number type fails here: not digits alone
                return number < static_cast<double>(min) || number > static_cast<double>(max)
                           ? text + range
                           : "'" + text + "' is not a whole number";
            // Both ends of the range are allowed.
            if (!(value >= static_cast<Read>(min) && value <= static_cast<Read>(max)))
                return text + range;
            // Plain decimal for the conversion after this check, which would
            // read a leading 0 as octal.
            if (std::is_integral<T>::value)
                text = plainNumber(value);
            return {};
        },
        "");
}

// -a: a number, or "auto", which asks for the whole alpha range (unless
// --alpha-range gives one) and leaves the alpha recorded at its default.
CLI::Validator alphaOrAuto(std::vector<std::uint32_t>& range)
{
    // Plain numbers are handed to this validator, copied into the lambda. The range is held by
    // reference instead, so the vector has to live until parsing is over.
    const CLI::Validator number = numberIn(1u, 255u);
    return CLI::Validator(
        [number, &range](std::string& text) -> std::string {
            if (text != "auto")
                return number(text);
            // Filled only when empty, so auto does not replace a range that was already read.
            // Later checks cannot tell this range from a typed one: -a auto counts as an alpha
            // range for --resume too.
            if (range.empty())
                range = {1, 255};
            // The word auto could not be converted to the number o.run.alpha, so the default's
            // text takes its place.
            text = primova::session::optionInfo("alpha").defaultText;
            return {};
        },
        "");
}

// Above zero, with no upper end.
CLI::Validator positiveNumber(const std::string& unit)
{
    return CLI::Validator(
        [unit](std::string& text) -> std::string {
            double value = 0.0;
            if (!readNumber(text, value))
                return "'" + text + "' is not a number";
            // Zero is refused because elsewhere a time limit of 0 means that there is none.
            if (!(value > 0.0))
                return text + " is out of range: give more than 0" + unit;
            return {};
        },
        "");
}

constexpr std::uint32_t maxUint32 = std::numeric_limits<std::uint32_t>::max();

using primova::session::OptionInfo;

// A whole-number option of the run, its help, range and default from the
// option table.
void addRunOption(CLI::App& app, const std::string& flags, std::uint32_t& value)
{
    // The table's name is what follows the last dash: "-j,--threads" gives "threads". A flag with
    // a dash inside its name would lose its first part ("--weights-scale" would give "scale"), so
    // such options look up their entry by its full name instead.
    const std::string name = flags.substr(flags.rfind('-') + 1);
    const OptionInfo& info = primova::session::optionInfo(name);
    // capture_default_str prints what value holds at this moment, so value must already have its
    // default when the option is added.
    app.add_option(flags, value, primova::session::helpText(info))
        ->type_name("N")
        ->transform(numberIn(static_cast<std::uint64_t>(info.min), static_cast<std::uint64_t>(info.max)))
        ->capture_default_str();
}

// -a from the table, taking auto too: the whole alpha range. The range and
// the palette are read here as text; main turns the palette into colours,
// which may need the photo.
void addAlphaOptions(CLI::App& app, Options& o)
{
    const OptionInfo& alpha = primova::session::optionInfo("alpha");
    app.add_option("-a,--alpha", o.run.alpha, primova::session::helpText(alpha) + ", or auto: each shape its own")
        ->type_name("N")
        ->transform(alphaOrAuto(o.alphaRange))
        ->capture_default_str();
    const OptionInfo& range = primova::session::optionInfo("alpha_range");
    // One argument such as 40,200 is split at the comma, and the range check runs on each part by
    // itself.
    app.add_option("--alpha-range", o.alphaRange, primova::session::helpText(range))
        ->type_name("MIN,MAX")
        ->delimiter(',')
        ->expected(2)
        ->transform(numberIn(static_cast<std::uint32_t>(range.min), static_cast<std::uint32_t>(range.max)));
    app.add_option("--palette", o.palette,
                   primova::session::helpText(primova::session::optionInfo("palette")) +
                       ": #RRGGBB,... or N (colours of the photo) or FILE (GIMP .gpl or a picture)")
        ->type_name("COLOURS");
}

// Where the picture matters: a mask file, its scale, or the built-in focus.
void addWeightOptions(CLI::App& app, Options& o)
{
    app.add_option("--weights", o.weights,
                   primova::session::helpText(primova::session::optionInfo("weights")) +
                       " (the photo's size or the working size)")
        ->type_name("FILE");
    const OptionInfo& scale = primova::session::optionInfo("weights_scale");
    app.add_option("--weights-scale", o.run.weightsScale, primova::session::helpText(scale))
        ->type_name("K")
        ->transform(numberIn(static_cast<std::uint64_t>(scale.min), static_cast<std::uint64_t>(scale.max)))
        ->capture_default_str();
    // Tries the conversion and throws its result away, so that an unknown name becomes an ordinary
    // parse error with the session's own reason. The callback of --focus then converts the same
    // text again and stores it.
    const CLI::Validator focusName(
        [](std::string& text) -> std::string {
            try {
                primova::session::focusOfText(text);
                return {};
            } catch (const primova::session::OptionError& e) {
                return e.why();
            }
        },
        "");
    app.add_option_function<std::string>(
           "--focus", [&o](const std::string& text) { o.run.focus = primova::session::focusOfText(text); },
           primova::session::helpText(primova::session::optionInfo("focus")))
        ->type_name("NAME")
        ->default_str(primova::session::optionInfo("focus").defaultText)
        ->check(focusName);
}

// The picture building up, for both the run and render.
void addAnimationOptions(CLI::App& app, Options& o)
{
    // No default is printed from the variable, because the real one depends on the number of
    // shapes; the help text describes it instead.
    app.add_option("--frame-every", o.frameEvery,
                   "Shapes added per frame of the .gif, .webp, .mp4, .webm and --frames (default: for about 50 frames)")
        ->type_name("N")
        ->transform(numberIn(1u, 1000000u));
    app.add_option("--frame-delay", o.frameDelay, "Milliseconds each frame is shown")
        ->type_name("MS")
        ->transform(numberIn(20u, 655350u))
        ->capture_default_str();
    app.add_option("--final-delay", o.finalDelay, "Milliseconds the last frame is shown before the loop starts again")
        ->type_name("MS")
        ->transform(numberIn(20u, 655350u))
        ->capture_default_str();
    app.add_option("--frames", o.frames,
                   "Also write every frame as a still: a name with %d or %0Nd for the frame number, .png or .jpg")
        ->type_name("PATTERN");
}

// Records which options were typed, even when the value equals the default, which the values alone
// could not show. It must run after the line is parsed, since count is 0 until then.
void noteAnimationOptions(const CLI::App& app, Options& o)
{
    for (const char* name : {"--frame-every", "--frame-delay", "--final-delay"})
        if (app.count(name) != 0)
            o.animationGiven.push_back(name);
}

// The SVG outputs for web pages: placeholders, blur, animation, data URIs.
void addWebOptions(CLI::App& app, Options& o, bool search)
{
    // The figures come from the same constants that finishWebOptions applies, so the help and the
    // behaviour change together. A render searches nothing and takes its shapes from the document.
    const std::string shapes =
        search ? std::to_string(primova::exporter::placeholderShapes) + " " +
                     primova::findShapeKind(primova::exporter::placeholderKinds)->name + " (unless -n, -k) on a " +
                     std::to_string(primova::exporter::placeholderWorkingSize) + " px grid (unless -r)"
               : "the document's shapes";
    app.add_flag("--placeholder", o.placeholder,
                 "SVG outputs as a web placeholder: " + shapes + ", blurred, compact, sized by the page");
    app.add_option("--blur", o.blur,
                   "Blur the SVG's shapes by this standard deviation in working pixels (placeholder: the "
                   "longer side / 32)")
        ->type_name("STDDEV")
        ->transform(numberIn(0.0, 10000.0));
    app.add_option("--preserve-aspect-ratio", o.preserveAspectRatio,
                   "The SVG's preserveAspectRatio: none, or xMidYMid (or another alignment) with meet or slice")
        ->type_name("VALUE")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // An empty string accepts the value; anything else is the message shown.
                return primova::exporter::isSvgPreserveAspectRatio(text)
                           ? std::string()
                           : "'" + text + "' is not none or an alignment such as xMidYMid, with meet or slice";
            },
            ""));
    app.add_option("--svg-animate", o.svgAnimate, "The SVG's shapes appear one by one over this many seconds")
        ->type_name("SECONDS")
        ->transform(numberIn(0.001, 86400.0));
    // A flag that may take a value: "--data-uri base64" would read base64 as the input.
    app.add_flag("--data-uri", o.dataUri,
                 "-o - writes the SVG as a data: URI, percent-encoded (--data-uri=base64: in base64)");
}

// The checks and defaults of the web options, once the line is parsed; a
// search (not a render) takes a placeholder's -n, -r and -k unless given.
void finishWebOptions(const CLI::App& app, Options& o, bool search)
{
    // CLI11 gives a flag without a value the text "true".
    if (o.dataUri == "true")
        o.dataUri = "percent";
    // After this test dataUri is empty, "percent" or "base64", and later code need not expect
    // anything else.
    if (!o.dataUri.empty() && o.dataUri != "percent" && o.dataUri != "base64")
        throw ToolError("--data-uri", "'" + o.dataUri + "' is not percent or base64", exitUsage);
    // The URI applies only to the SVG on standard output, so without "-" among the outputs the
    // option would have no effect.
    if (!o.dataUri.empty() && std::find(o.outputs.begin(), o.outputs.end(), "-") == o.outputs.end())
        throw ToolError("--data-uri", "the URI goes to standard output: give -o -", exitUsage);
    if (!o.placeholder)
        return;
    // Refused for a search and for a render alike, which is why it stands before the test of
    // search.
    if (!o.start.empty())
        throw ToolError("--placeholder", "takes no --start picture: embedding it would outweigh the placeholder",
                        exitUsage);
    if (!search)
        return;
    // count asks whether the option was typed, so an explicit -n wins even if it equals the usual
    // default. The same holds for -r and -k below.
    if (app.count("--shapes") == 0)
        o.shapes = primova::exporter::placeholderShapes;
    if (app.count("--resize") == 0)
        o.resize = primova::exporter::placeholderWorkingSize;
    if (app.count("--kinds") == 0)
        o.run.kinds = primova::exporter::placeholderKinds;
}

const char* outputSizeHelp =
    "Longer side of every output, SVG included: its width and height (default: the input's size)";

// The help of --refine; docs/defaults.md (table 5) has the measurements
// behind it.
const char* refineHelp =
    "After the search, refit all colours, then re-climb every shape ROUNDS times (default 2; 0 = colours "
    "only): the score of 10 to 60 % more shapes, for a fixed number of them; searching more shapes is "
    "quicker unless the search has stalled (docs/defaults.md)";

// "" (the option alone) is the default number of rounds.
std::int32_t parseRefineRounds(const std::string& text)
{
    // A bare --refine arrives here as empty text, which is different from the option not being
    // given at all: then this function is not called.
    if (text.empty())
        return primova::session::defaultRefineRounds;
    std::uint64_t rounds = 0;
    if (!readNumber(text, rounds))
        throw ToolError("--refine", "'" + text + "' is not a number of rounds (write --refine=ROUNDS, or put "
                                                 "--refine after the picture)",
                        exitUsage);
    // Compared as a 64-bit number before the cast below, so a huge value is refused and cannot
    // wrap round to a small one.
    if (rounds > primova::session::maxRefineRounds)
        throw ToolError("--refine", text + " is out of range: give 0 to " +
                                        std::to_string(primova::session::maxRefineRounds) + " rounds",
                        exitUsage);
    return static_cast<std::int32_t>(rounds);
}

// Options of the drawing that a run and render share: the picture size
// limit, the SVG's ids, the animations and the SVG for web pages.
void addDrawingOptions(CLI::App& app, Options& o, bool search)
{
    // The upper end, 1 << 30, is 1073741824 pixels, which at four bytes each is 4 GiB for a single
    // RGBA picture.
    app.add_option("--max-pixels", o.maxPixels, "Refuse pictures, working sizes of documents and raster outputs with more pixels than this")
        ->type_name("N")
        ->transform(numberIn(std::uint64_t{4}, std::uint64_t{1} << 30))
        ->capture_default_str();
    app.add_option("--svg-id-prefix", o.svgIdPrefix,
                   "Start of every id in the SVG (default: p and a hash of the shapes, then -)")
        ->type_name("PREFIX");
    app.add_flag("--force", o.force, "Replace output files that are read-only (as cp -f), instead of refusing");
    // Both commands get the same animation options; search only changes what the web options say
    // about a placeholder.
    addAnimationOptions(app, o);
    addWebOptions(app, o, search);
}

void checkOutputsGiven(const Options& o)
{
    // --frames counts as an output of its own, so a run that writes nothing but stills is
    // accepted.
    if (o.outputs.empty() && o.frames.empty())
        throw ToolError("no output",
                        "give at least one -o FILE (.svg, .png, .jpg, .bmp, .rgba, .gif, .webp, .mp4, .webm, .json, .txt or -) "
                        "or --frames",
                        exitUsage);
}

void checkDrawingOptions(const CLI::App& app, const Options& o)
{
    // An empty prefix normally stands for the default one, so an empty one that was typed can be
    // told apart, and refused, only by asking count.
    if (app.count("--svg-id-prefix") != 0 &&
        (o.svgIdPrefix.empty() || !primova::exporter::isSvgIdPrefix(o.svgIdPrefix)))
        throw ToolError("--svg-id-prefix",
                        "'" + o.svgIdPrefix + "' is not a letter or _ followed by letters, digits, _, - or .",
                        exitUsage);
    if (o.quiet && o.verbose)
        throw ToolError("-q and -v", "choose one", exitUsage);
}

// Parses the line; gives the exit status when it is all done (help,
// version, or a usage error already reported), -1 to go on.
int parseLine(CLI::App& app, int argc, char** argv, const std::string& command)
{
    // CLI11 reports help and version by throwing. Both types derive from ParseError, so their
    // handlers must come first, or --help would end as a usage error. Failed conversions and range
    // checks also arrive as ParseError.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Help and version were asked for and go to standard output with a successful status;
        // usage errors go to standard error.
        std::fputs(app.help().c_str(), stdout);
        return exitSuccess;
    } catch (const CLI::CallForVersion&) {
        std::printf("primova %s\n", primova::versionString());
        return exitSuccess;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "primova: %s\nRun '%s --help' for the options.\n", e.what(), command.c_str());
        return exitUsage;
    }
    return -1;
}

} // namespace

// Turns an option's name in the session into the flag of the command line: "weights_scale" becomes
// "--weights-scale". Error messages can then name what the user typed.
std::string flagOf(const std::string& member)
{
    std::string flag = "--" + member;
    std::replace(flag.begin(), flag.end(), '_', '-');
    return flag;
}

primova::ShapeTypes parseKinds(const std::string& text)
{
    // The library reports an unknown kind as invalid_argument; as a ToolError it gains the flag's
    // name and the usage status.
    try {
        return primova::parseShapeKinds(text);
    } catch (const std::invalid_argument& e) {
        throw ToolError("--kinds", e.what(), exitUsage);
    }
}

// Takes six or eight hex digits with or without a leading #. "#ff8000" gives 255, 128, 0 and a
// full alpha of 255; "ff800080" gives the same colour with alpha 128. When it returns false, color
// has not been changed.
bool parseColor(const std::string& text, primova::rgba& color)
{
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#')
        hex.erase(0, 1);
    if ((hex.size() != 6 && hex.size() != 8) ||
        !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    // i is the position of the first of two digits. All characters were checked above, so stoul
    // has no reason to throw.
    const auto channel = [&](std::size_t i) { return static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)); };
    color = {channel(0), channel(2), channel(4), hex.size() == 8 ? channel(6) : std::uint8_t{255}};
    return true;
}

// Works in two stages: CLI11 fills o and a few local texts, then the second half applies the rules
// that involve several options. The result is -1 to go on, or the exit status when help, the
// version or an error has already been printed.
int parseOptions(int argc, char** argv, Options& o)
{
    CLI::App app("primova " + std::string(primova::versionString()) +
                     " - approximates a photo with semi-transparent shapes",
                 "primova");
    app.footer(footer);
    app.set_version_flag("--version", "primova " + std::string(primova::versionString()));
    app.get_formatter()->column_width(30);
    // As in most Unix tools, a repeated option takes its last value, so that
    // aliases and scripts can override earlier settings.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // Not marked as required, so that a missing picture is reported below, after --refine has been
    // checked. In "--refine photo.jpg" the picture is taken for the number of rounds, and that is
    // the more useful message.
    app.add_option("INPUT", o.input, "PNG, JPEG, WebP, GIF, TIFF or BMP picture, - for standard input; or a clip")->type_name("FILE");
    app.add_option("-o,--output", o.outputs, "Output file (see below), - for the SVG on standard output")
        ->type_name("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        // One name per -o: a list would also swallow "--", and a later
        // input named "-photo.png" was then read as an option.
        ->expected(1)
        ->allow_extra_args(false);
    app.add_option("-n,--shapes", o.shapes,
                   "Number of shapes to add; without -n, --time-limit and --target-score add shapes until met "
                   "(at most " + std::to_string(Defaults::maxShapes) + ")")
        ->type_name("N")
        ->transform(numberIn(1u, Defaults::maxShapes))
        ->capture_default_str();
    // Each -k adds its kinds to those of the others.
    std::vector<std::string> kindLists;
    const OptionInfo& kinds = primova::session::optionInfo("kinds");
    // default_str only affects the help. Without -k the list stays empty and o.run.kinds keeps the
    // value it came with.
    app.add_option("-k,--kinds", kindLists, primova::session::helpText(kinds) + " (each -k adds)")
        ->type_name("LIST")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->expected(1)
        ->allow_extra_args(false)
        ->default_str(kinds.commandDefault);
    addAlphaOptions(app, o);
    addWeightOptions(app, o);
    addRunOption(app, "--candidates", o.run.candidates);
    addRunOption(app, "--mutations", o.run.mutations);
    addRunOption(app, "--workers", o.run.workers);
    addRunOption(app, "-j,--threads", o.run.threads);
    addRunOption(app, "--seed", o.run.seed);
    app.add_option("-r,--resize", o.resize,
                   "Search on a copy whose longer side is at most this many pixels, 0 = full size")
        ->type_name("PIXELS")
        ->transform(numberIn(0u, maxUint32))
        ->capture_default_str();
    app.add_option("--output-size", o.outputSize, outputSizeHelp)
        ->type_name("PIXELS")
        ->transform(numberIn(2u, 65535u));
    const OptionInfo& bounds = primova::session::optionInfo("bounds");
    app.add_option("--bounds", o.run.bounds, primova::session::helpText(bounds))
        ->type_name("X1,Y1,X2,Y2")
        ->delimiter(',')
        ->expected(4)
        ->transform(numberIn(bounds.min, bounds.max));
    // Kept as text during parsing; it becomes either the automatic background or a colour further
    // down.
    app.add_option("--background", o.backgroundText,
                   "Starting colour: auto (the average colour), RRGGBB or RRGGBBAA")
        ->type_name("COLOR")
        ->capture_default_str();
    app.add_option("--start", o.start,
                   "Start from this picture (any input format) instead of a flat colour; for a clip, the time to "
                   "start at")
        ->type_name("IMAGE");
    // 0 is a valid target, an exact match, so "not given" is a negative value, as the test for >=
    // 0.0 below relies on.
    app.add_option("--target-score", o.targetScore,
                   "Stop once the score (0 = exact, 1 = opposite) is at most S, or at -n shapes if given first")
        ->type_name("S")
        ->transform(numberIn(0.0, 1.0));
    // check is enough here, as the validator does not rewrite the text.
    app.add_option("--time-limit", o.timeLimit,
                   "Stop after this many seconds, or at -n shapes if given first (the result then depends on timing)")
        ->type_name("SECONDS")
        ->check(positiveNumber(" seconds"));
    // CLI11 keeps references to this text, kindLists and refineText, so they have to stay alive
    // until parseLine returns. The names accepted by IsMember must all be keys of the map, because
    // at() throws on a missing one.
    std::string progressText = "auto";
    const std::map<std::string, ProgressMode> progressModes = {
        {"auto", ProgressMode::Auto}, {"bar", ProgressMode::Bar}, {"plain", ProgressMode::Plain},
        {"none", ProgressMode::None}};
    app.add_option("--progress", progressText,
                   "Progress on standard error: auto (a bar on a terminal), bar, plain or none")
        ->check(CLI::IsMember({"auto", "bar", "plain", "none"}).description(""))
        ->type_name("MODE")
        ->capture_default_str();
    app.add_option("--log", o.log, "Write one JSON line per step: step, shapes kept, score, elapsed seconds; - for standard output")
        ->type_name("FILE.jsonl");
    addDrawingOptions(app, o, true);
    addClipOptions(app, o);
    app.add_option("--resume", o.resume,
                   "Carry on the run of this .json document (- for standard input) with -n more shapes (its options "
                   "and start are used)")
        ->type_name("RUN.json");
    app.add_flag("-q,--quiet", o.quiet, "No progress and no summary");
    app.add_flag("-v,--verbose", o.verbose, "Also report sizes, settings and the files written");

    // The finishing pass. Its value is optional, so it reads the word after
    // it only when that is not an option: "--refine photo.jpg" is refused
    // below rather than taken for a picture.
    std::string refineText;
    app.add_option("--refine", refineText, refineHelp)
        ->type_name("[ROUNDS]")
        ->expected(0, 1)
        ->default_str(std::to_string(primova::session::defaultRefineRounds));

    // From here on count and the filled values can be used; before this the options are only
    // declared.
    if (const int status = parseLine(app, argc, argv, "primova"); status >= 0)
        return status;

    // Problems found from here on are thrown as ToolError and printed at the end of this function,
    // so the caller sees a status just as it does for CLI11's own errors.
    try {
        // First: a picture taken for its number is named as such.
        o.refineGiven = app.count("--refine") != 0;
        if (o.refineGiven)
            o.refine = parseRefineRounds(refineText);
        if (o.input.empty())
            throw ToolError("INPUT", "is required: give the photo (- for standard input)", exitUsage);
        noteAnimationOptions(app, o);
        // Like the call before it, this relies on the parsed line to know which options were
        // typed.
        noteClipOptions(app, o);
        checkOutputsGiven(o);
        // The document records them, and a resumed run goes on with its own.
        if (!o.alphaRange.empty() && !o.resume.empty())
            throw ToolError("--alpha-range", "a resumed run takes the alpha range from its document; leave it out",
                            exitUsage);
        if (!o.palette.empty() && !o.resume.empty())
            throw ToolError("--palette", "a resumed run takes the palette from its document; leave it out", exitUsage);
        // A document records the scale and the focus; only a mask is given again.
        for (const char* flag : {"--weights-scale", "--focus"})
            if (app.count(flag) != 0 && !o.resume.empty())
                throw ToolError(flag, "a resumed run takes it from its document; leave it out", exitUsage);
        // A scale without weights would change nothing, so it is refused instead of being quietly
        // ignored. The next check rules out two sources of weights at once.
        if (app.count("--weights-scale") != 0 && o.weights.empty() && o.run.focus == primova::session::Focus::None)
            throw ToolError("--weights-scale", "scales the weights of --weights or --focus; give one of them",
                            exitUsage);
        if (!o.weights.empty() && o.run.focus != primova::session::Focus::None)
            throw ToolError("--focus", "a focus is a mask of its own: give --weights or --focus, not both",
                            exitUsage);
        // The lines below read elements 0 and 1, so any other length must be stopped here. -a auto
        // has stored {1, 255}, which passes.
        if (!o.alphaRange.empty() && o.alphaRange.size() != 2)
            throw ToolError("--alpha-range", "give two opacities MIN,MAX", exitUsage);
        if (!o.alphaRange.empty())
            o.run.alphaRange = primova::core::AlphaRange{static_cast<std::uint8_t>(o.alphaRange[0]),
                                                         static_cast<std::uint8_t>(o.alphaRange[1])};
        checkDrawingOptions(app, o);
        if (!kindLists.empty()) {
            std::string text;
            // The lists are joined with commas and read once: -k A -k B,C becomes "A,B,C".
            for (const std::string& list : kindLists)
                text += (text.empty() ? "" : ",") + list;
            o.run.kinds = parseKinds(text);
        }
        try {
            // main reads the palette's colours later; a stand-in has it
            // checked with the others now.
            if (!o.palette.empty())
                o.run.palette = {primova::rgba{0, 0, 0, 255}};
            primova::session::checkOptions(o.run);
            // Emptied once the check has passed; main fills it from o.palette when --palette was
            // given.
            o.run.palette.clear();
        } catch (const primova::session::OptionError& e) {
            throw ToolError(flagOf(e.member()), e.why(), exitUsage);
        }
        o.progress = progressModes.at(progressText);
        o.autoBackground = o.backgroundText == "auto";
        // Only the exact word auto skips the colour parser; any other text has to be a valid
        // colour.
        if (!o.autoBackground && !parseColor(o.backgroundText, o.background))
            throw ToolError("--background", "'" + o.backgroundText + "' is not auto, RRGGBB or RRGGBBAA", exitUsage);
        // These notes let later code tell a typed option from a default with the same value.
        o.resizeGiven = app.count("--resize") != 0;
        o.backgroundGiven = app.count("--background") != 0;
        for (const char* name : {"--kinds", "--alpha", "--candidates", "--mutations", "--workers", "--bounds", "--seed"})
            if (app.count(name) != 0)
                o.searchGiven.push_back(name);
        // Must come before the budget rule below, since a placeholder sets its own number of
        // shapes here.
        finishWebOptions(app, o, true);
        // A budget without -n runs until it is met; a placeholder keeps its count.
        if (app.count("--shapes") == 0 && !o.placeholder && (o.timeLimit > 0.0 || o.targetScore >= 0.0)) {
            // With --time-limit 30 and no -n, the number becomes the highest one allowed and is
            // marked as not counted; main then reports "up to" that many and gives the progress
            // display no shape goal.
            o.shapes = Defaults::maxShapes;
            o.shapesCounted = false;
        }
        // Standard input holds one file.
        if (o.resume == "-" && o.input == "-")
            throw ToolError("--resume - -", "standard input cannot be both the document and the picture; name one "
                                            "of them",
                            exitUsage);
        // Standard input can be read only once, and the document takes it first.
        if (o.resume == "-" && o.start == "-")
            throw ToolError("--start -", "standard input is already the --resume document", exitUsage);
        // Quiet means no progress of any kind, whatever --progress says.
        if (o.quiet)
            o.progress = ProgressMode::None;
    } catch (const ToolError& e) {
        // Printed in the same form as main prints a ToolError, so the user sees no difference
        // between the two paths.
        std::fprintf(stderr, "primova: %s\n", e.what());
        return e.status();
    }
    return -1;
}

// Fills the same Options as a search, but o.input names the document here, not a photo. Expects
// "render" at argv[0] and returns -1 or an exit status just as parseOptions does.
int parseRenderOptions(int argc, char** argv, Options& o)
{
    CLI::App app("primova render - draws a run's .json document again, at any size, without searching",
                 "primova render");
    app.get_formatter()->column_width(30);
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // There is no --refine here that could swallow the name, so CLI11's own check for a missing
    // argument is enough.
    app.add_option("DOCUMENT", o.input, "The .json document of a run, - for standard input")
        ->required()
        ->type_name("RUN.json");
    app.add_option("-o,--output", o.outputs,
                   "Output file (.svg, .png, .jpg, .bmp, .rgba, .gif, .webp, .mp4, .webm, .json, .txt), - for the SVG")
        ->type_name("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->expected(1)
        ->allow_extra_args(false);
    app.add_option("--output-size", o.outputSize, outputSizeHelp)
        ->type_name("PIXELS")
        ->transform(numberIn(2u, 65535u));
    app.add_option("--start", o.start, "The start picture, when the document names none or it has moved")
        ->type_name("IMAGE");
    addDrawingOptions(app, o, false);
    app.add_flag("-q,--quiet", o.quiet, "No summary");
    app.add_flag("-v,--verbose", o.verbose, "Also report the files written");
    if (const int status = parseLine(app, argc, argv, "primova render"); status >= 0)
        return status;
    try {
        noteAnimationOptions(app, o);
        checkOutputsGiven(o);
        checkDrawingOptions(app, o);
        // Passing false stops after the checks: a placeholder made from a document keeps the
        // shapes and sizes the document holds.
        finishWebOptions(app, o, false);
    } catch (const ToolError& e) {
        std::fprintf(stderr, "primova: %s\n", e.what());
        return e.status();
    }
    return -1;
}

} // namespace primova_tool
