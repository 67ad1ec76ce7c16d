// SPDX-License-Identifier: MIT
// options.cpp - parsing the command line with CLI11.
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include <primova/exporter/svgdocument.h>
#include <primova/shape/shapekinds.h>
#include <primova/version.h>

#include "error.h"

namespace primova_tool {
namespace {

const char* footer = R"(Outputs, chosen by extension (each -o may be repeated):
  .svg   the shapes as SVG, at the input's size
  .png .jpg .bmp .rgba   the final picture (.rgba: raw 8-bit RGBA bytes)
  .json .txt   the shape list (JSON document, or three lines per shape)
  -      the SVG on standard output
Raster outputs are drawn anew at --output-size, so edges stay sharp.

Exit status: 0 done, 1 failure, 2 usage error, 130 interrupted (the outputs
then hold the shapes found so far; a second interrupt quits at once).

Example:
  primova photo.jpg -o photo.svg -o photo.png)";

// Range checks that keep the help text short: the help line gives the range
// in words.
template <typename T>
CLI::Validator quietRange(T min, T max)
{
    return CLI::Range(min, max).description("");
}

} // namespace

primova::ShapeTypes parseKinds(const std::string& text)
{
    try {
        return primova::parseShapeKinds(text);
    } catch (const std::invalid_argument& e) {
        throw ToolError("--kinds", e.what(), exitUsage);
    }
}

bool parseColor(const std::string& text, primova::rgba& color)
{
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#')
        hex.erase(0, 1);
    if ((hex.size() != 6 && hex.size() != 8) ||
        !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    const auto channel = [&](std::size_t i) { return static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)); };
    color = {channel(0), channel(2), channel(4), hex.size() == 8 ? channel(6) : std::uint8_t{255}};
    return true;
}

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

    app.add_option("INPUT", o.input, "PNG, JPEG, WebP, GIF, TIFF or BMP picture, - for standard input")->required()->type_name("FILE");
    app.add_option("-o,--output", o.outputs, "Output file (see below), - for the SVG on standard output")
        ->type_name("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("-n,--shapes", o.shapes, "Number of shapes to add")
        ->type_name("N")
        ->check(quietRange(1u, 1000000u))
        ->capture_default_str();
    app.add_option("-k,--kinds", o.kindsText, "Shape kinds, comma-separated, or all: " + primova::shapeKindNameList())
        ->type_name("LIST")
        ->capture_default_str();
    app.add_option("-a,--alpha", o.alpha, "Opacity of every shape, 1 to 255")
        ->type_name("N")
        ->check(quietRange(1u, 255u))
        ->capture_default_str();
    app.add_option("--candidates", o.candidates, "Random shapes tried per step and search")
        ->type_name("N")
        ->check(quietRange(1u, 100000u))
        ->capture_default_str();
    app.add_option("--mutations", o.mutations, "Failed mutations in a row that end a hill climb")
        ->type_name("N")
        ->check(quietRange(0u, 1000000u))
        ->capture_default_str();
    app.add_option("--workers", o.workers, "Searches per step, 1 to 1024 (changes the result)")
        ->type_name("N")
        ->check(quietRange(1u, 1024u))
        ->capture_default_str();
    app.add_option("-j,--threads", o.threads, "Threads to run them on, 0 = all cores (never changes the result)")
        ->type_name("N")
        ->check(quietRange(0u, 1024u))
        ->capture_default_str();
    app.add_option("--seed", o.seed, "Random seed; the same seed and options give the same outputs")
        ->type_name("N")
        ->capture_default_str();
    app.add_option("-r,--resize", o.resize,
                   "Search on a copy whose longer side is at most this many pixels, 0 = full size")
        ->type_name("PIXELS")
        ->capture_default_str();
    app.add_option("--output-size", o.outputSize, "Longer side of raster outputs (default: the input's size)")
        ->type_name("PIXELS")
        ->check(quietRange(2u, 65535u));
    app.add_option("--bounds", o.bounds, "Rectangle the shapes are placed in, in percent of the picture")
        ->type_name("X1,Y1,X2,Y2")
        ->delimiter(',')
        ->expected(4)
        ->check(quietRange(0.0, 100.0));
    app.add_option("--background", o.backgroundText,
                   "Starting colour: auto (the average colour), RRGGBB or RRGGBBAA")
        ->type_name("COLOR")
        ->capture_default_str();
    app.add_option("--start", o.start, "Start from this picture (any input format) instead of a flat colour")
        ->type_name("IMAGE");
    app.add_option("--target-score", o.targetScore, "Stop once the score (0 = exact, 1 = opposite) is at most S")
        ->type_name("S")
        ->check(quietRange(0.0, 1.0));
    app.add_option("--time-limit", o.timeLimit, "Stop after this many seconds (the result then depends on timing)")
        ->type_name("SECONDS")
        ->check(CLI::PositiveNumber.description(""));
    std::string progressText = "auto";
    const std::map<std::string, ProgressMode> progressModes = {
        {"auto", ProgressMode::Auto}, {"bar", ProgressMode::Bar}, {"plain", ProgressMode::Plain},
        {"none", ProgressMode::None}};
    app.add_option("--progress", progressText,
                   "Progress on standard error: auto (a bar on a terminal), bar, plain or none")
        ->check(CLI::IsMember({"auto", "bar", "plain", "none"}).description(""))
        ->type_name("MODE")
        ->capture_default_str();
    app.add_option("--log", o.log, "Write one JSON line per step: step, shapes kept, score, elapsed seconds")
        ->type_name("FILE.jsonl");
    app.add_option("--max-pixels", o.maxPixels, "Refuse pictures with more pixels than this")
        ->type_name("N")
        ->check(quietRange(std::uint64_t{4}, std::uint64_t{1} << 30))
        ->capture_default_str();
    app.add_option("--svg-id-prefix", o.svgIdPrefix,
                   "Start of every id in the SVG (default: p and a hash of the shapes, then -)")
        ->type_name("PREFIX");
    app.add_flag("-q,--quiet", o.quiet, "No progress and no summary");
    app.add_flag("-v,--verbose", o.verbose, "Also report sizes, settings and the files written");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return exitSuccess;
    } catch (const CLI::CallForVersion&) {
        std::printf("primova %s\n", primova::versionString());
        return exitSuccess;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "primova: %s\nRun 'primova --help' for the options.\n", e.what());
        return exitUsage;
    }

    try {
        if (o.outputs.empty())
            throw ToolError("no output", "give at least one -o FILE (.svg, .png, .jpg, .bmp, .rgba, .json, .txt or -)",
                            exitUsage);
        if (!o.bounds.empty() && o.bounds.size() != 4)
            throw ToolError("--bounds", "give four numbers X1,Y1,X2,Y2", exitUsage);
        if (app.count("--svg-id-prefix") != 0 &&
            (o.svgIdPrefix.empty() || !primova::exporter::isSvgIdPrefix(o.svgIdPrefix)))
            throw ToolError("--svg-id-prefix",
                            "'" + o.svgIdPrefix + "' is not a letter or _ followed by letters, digits, _, - or .",
                            exitUsage);
        if (o.quiet && o.verbose)
            throw ToolError("-q and -v", "choose one", exitUsage);
        o.kinds = parseKinds(o.kindsText);
        o.progress = progressModes.at(progressText);
        o.autoBackground = o.backgroundText == "auto";
        if (!o.autoBackground && !parseColor(o.backgroundText, o.background))
            throw ToolError("--background", "'" + o.backgroundText + "' is not auto, RRGGBB or RRGGBBAA", exitUsage);
        if (o.quiet && o.progress == ProgressMode::Auto)
            o.progress = ProgressMode::None;
    } catch (const ToolError& e) {
        std::fprintf(stderr, "primova: %s\n", e.what());
        return e.status();
    }
    return -1;
}

} // namespace primova_tool
