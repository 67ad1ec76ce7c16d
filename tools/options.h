// SPDX-License-Identifier: MIT
// options.h - the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <primova/bitmap/rgba.h>
#include <primova/session/options.h>
#include <primova/shape/shapetypes.h>

#include "progress.h"

namespace primova_tool {

// The defaults give a striking picture of a typical photo in a few seconds;
// docs/defaults.md has the measurements behind them.
struct Defaults {
    static constexpr std::uint32_t shapes = 1000;
    // The most -n takes, and the cap of a run that --time-limit or
    // --target-score ends without -n: a bound on the outputs, not a stop.
    static constexpr std::uint32_t maxShapes = 1000000;
    static constexpr std::uint32_t resize = 512;
    static constexpr std::uint64_t maxPixels = 100000000;
};

struct Options {
    std::string input;
    std::vector<std::string> outputs;
    std::uint32_t shapes = Defaults::shapes;
    bool shapesCounted = true; // false: a time or score budget decides, shapes is only the cap
    // The search's options: kinds, alpha, candidates, mutations, workers,
    // threads, seed and bounds (primova/session/options.h).
    primova::session::RunOptions run{true};
    // -a auto or --alpha-range as given (empty: every shape run.alpha).
    std::vector<std::uint32_t> alphaRange;
    std::string palette; // --palette as given (empty: any colour), read into run.palette
    std::string weights; // --weights as given (empty: none), read into run.weights
    std::uint32_t resize = Defaults::resize;
    std::uint32_t outputSize = 0; // 0: the input's size
    std::string backgroundText = "auto";
    bool autoBackground = true;
    primova::rgba background{0, 0, 0, 255};
    std::string start;
    double targetScore = -1.0; // below 0: none
    double timeLimit = 0.0;    // 0: none
    ProgressMode progress = ProgressMode::Auto;
    std::string log;
    bool quiet = false;
    bool verbose = false;
    bool force = false; // replace read-only outputs
    std::uint64_t maxPixels = Defaults::maxPixels;
    std::string svgIdPrefix; // empty: derived from the shapes
    std::string resume;      // a shape document to carry on
    // The finishing pass: rounds of geometry re-climbing after a colour
    // refit (0: colours only), or -1 for none.
    std::int32_t refine = -1;
    bool refineGiven = false;
    bool resizeGiven = false;
    bool backgroundGiven = false;
    std::vector<std::string> searchGiven; // those of -k, -a, --candidates, ... on the command line

    // The picture building up: .gif and .webp outputs, --frames stills.
    std::uint32_t frameEvery = 0;    // shapes per frame; 0: for about 50 frames
    std::uint32_t frameDelay = 100;  // milliseconds
    std::uint32_t finalDelay = 2000; // milliseconds on the last frame
    std::string frames;              // the --frames pattern; empty: none
    std::vector<std::string> animationGiven; // those of --frame-every, --frame-delay, --final-delay given

    // A clip input (tools/video): --start is then a time in it.
    double fps = 0.0;      // 0: the clip's own rate
    double duration = 0.0; // seconds; 0: to the end
    bool independent = false;
    std::vector<std::string> clipGiven; // those of --fps, --duration, --independent given

    // The SVG outputs for web pages.
    bool placeholder = false;
    double blur = -1.0;              // below 0: not given
    std::string preserveAspectRatio; // empty: not given
    double svgAnimate = 0.0;         // seconds; 0: not animated
    std::string dataUri;             // "percent" or "base64" with -o -; empty: the SVG itself
};

// Fills options from the command line. Returns -1 to go on, or the exit
// status when the run ends here: 0 after --help or --version, 2 after a
// usage error, which has been reported on standard error.
int parseOptions(int argc, char** argv, Options& options);

// The same for "primova render DOCUMENT -o FILE...": input holds the
// document's name.
int parseRenderOptions(int argc, char** argv, Options& options);

// "triangle,circle" or "all" to a set of kinds; throws ToolError (status 2)
// for an unknown name.
primova::ShapeTypes parseKinds(const std::string& text);
// The flag of a member of the option table: "alpha_range" to "--alpha-range".
std::string flagOf(const std::string& member);
// "auto", "RRGGBB" or "RRGGBBAA", with an optional leading '#'.
bool parseColor(const std::string& text, primova::rgba& color);

} // namespace primova_tool
