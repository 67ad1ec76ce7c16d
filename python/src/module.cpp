// SPDX-License-Identifier: MIT
// module.cpp - the primova._primova extension: the library behind a numpy
// API. Only the bindings and their docstrings; arguments.h checks what a
// caller passes, shapes.h and runner.h hold the wrapped classes.
#include <cstdint>
#include <string>
#include <utility>

#include <primova/document/shapedocument.h>
#include <primova/exporter/svgdocument.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <primova/primova.h>
#include <primova/image/encode.h>
#include <primova/image/render.h>
#include <primova/image/resize.h>

#include "arguments.h"
#include "constructed.h"
#include "load.h"
#include "runner.h"
#include "shapes.h"
#include "video.h"

namespace py = pybind11;
using namespace primovapy;

namespace {

// "kinds='all', alpha=128, ...": the step options and their defaults.
std::string optionSignature()
{
    std::string text;
    for (const primova::session::OptionInfo& info : primova::session::optionTable()) {
        if (std::string(info.name) == "seed" || !info.everyFrontEnd)
            continue;
        const std::string value = info.type == primova::session::OptionType::Kinds ? "'" + std::string(info.defaultText) + "'"
                                  : *info.defaultText == '\0'                     ? std::string("None")
                                                                                  : std::string(info.defaultText);
        text += (text.empty() ? "" : ", ") + std::string(info.name) + "=" + value;
    }
    return text;
}

// One line per step option: its help and range.
std::string optionParagraph()
{
    std::string text;
    for (const primova::session::OptionInfo& info : primova::session::optionTable()) {
        if (std::string(info.name) == "seed" || !info.everyFrontEnd)
            continue;
        text += (text.empty() ? "" : "\n") + std::string(info.name) + ": " + primova::session::helpText(info);
        if (info.type != primova::session::OptionType::Kinds && info.type != primova::session::OptionType::Colors)
            text += " (" + primova::session::rangeText(info) + ")";
        text += ".";
    }
    return text + "\nalpha also takes 'auto': each shape its own over the whole range (alpha_range narrows it), "
                  "which a number given later ends.\npalette: a list of (r, g, b) or '#rrggbb' colours, a string of "
                  "them separated by commas, or a number of colours taken from the target by median cut; None: "
                  "any colour.";
}

} // namespace

PYBIND11_MODULE(_primova, m)
{
    m.doc() = "The compiled core of primova; use the primova package, which re-exports it.";
    // Each docstring starts with a Python signature ("name(args)\n--\n\n"),
    // which inspect.signature and help() read; pybind11's own would show the
    // C++ argument types.
    py::options docOptions;
    docOptions.disable_function_signatures();
    m.attr("LIBRARY_VERSION") = primova::versionString();
    m.attr("DEFAULT_WORKERS") = primova::session::RunOptions().workers;
    m.attr("DEFAULT_RESIZE") = defaultResize;
    m.attr("DEFAULT_MAX_PIXELS") = defaultMaxPixels;
    m.attr("_MAX_PIXELS_LIMIT") = maxPixelsLimit;
    m.attr("_APPLIES_ORIENTATION") = appliesOrientation();
    m.attr("PLACEHOLDER_SHAPES") = primova::exporter::placeholderShapes;
    m.attr("PLACEHOLDER_RESIZE") = primova::exporter::placeholderWorkingSize;
    m.attr("PLACEHOLDER_KINDS") = kindNames(primova::exporter::placeholderKinds);

    m.attr("KINDS") = kindNames(primova::allShapeKinds);
    registerVideo(m);

    py::class_<PyShape>(m, "Shape", R"doc(
A shape kept by a step: its kind, geometry, colour and the score after it.

Shapes are immutable values. They compare equal when kind, data, colour and
score are equal, and they pickle.
)doc")
        .def_property_readonly(
            "kind", [](py::handle s) { return kindName(shapeOf(s).result.shape->getType()); },
            "The kind's name, one of primova.KINDS, e.g. 'triangle'.")
        .def_property_readonly(
            "code", [](py::handle s) { return static_cast<std::uint32_t>(shapeOf(s).result.shape->getType()); },
            "The kind's type code (1, 2, 4, ..., 256), as written by to_json and to_shape_array.")
        .def_property_readonly(
            "data", [](py::handle s) { return floatTuple(primova::getRawShapeData(*shapeOf(s).result.shape)); },
            R"doc(The raw shape data, a tuple of floats.

Layouts: rectangle x1 y1 x2 y2 (lower corner first), rotated_rectangle the
same plus angle, triangle x1 y1 x2 y2 x3 y3, ellipse x y rx ry,
rotated_ellipse x y rx ry angle, circle x y r, line x1 y1 x2 y2,
quadratic_bezier start, control, end, polyline x0 y0 x1 y1 ... Angles in
degrees, coordinates in pixels.)doc")
        .def_property_readonly(
            "color", [](py::handle s) { return colorTuple(shapeOf(s).result.color); },
            "The colour as an (r, g, b, a) tuple of ints; a is the alpha it was drawn with.")
        .def_property_readonly(
            "score", [](py::handle s) { return shapeOf(s).result.score; },
            "The score of the current image after this shape was drawn (0 = identical to the target).")
        .def("__eq__", [](py::handle s, py::object other) { return shapeEquals(shapeOf(s), other); })
        .def("__hash__", [](py::handle s) { return shapeHash(shapeOf(s)); })
        .def("__repr__", [](py::handle s) { return shapeRepr(shapeOf(s)); })
        .def(py::pickle([](py::handle s) { return shapeState(shapeOf(s)); }, &shapeFromState));

    // The signature lines and the options' paragraph come from the option
    // table. Static: the strings must outlive the definitions.
    static const std::string stepDoc =
        "step($self, /, *, " + optionSignature() + ")\n--\n\n" + R"doc(Adds at most one shape and returns it, or None when the best shape found did not
lower the score (the current image is then unchanged).

)doc" + optionParagraph() + R"doc(

Options given become the run's: an option left out takes the value the
run last used (the value shown on a new runner), also on a runner that
Runner.from_document or pickle restored, so that run(n) carries the run on.

Ctrl-C raises KeyboardInterrupt within a fraction of a second, however long
the step, and leaves the runner exactly as before the step: results, score,
current image and seed state.)doc";
    static const std::string runDoc =
        "run($self, /, n, *, " + optionSignature() + ", progress=None)\n--\n\n" + R"doc(Runs n steps with the options of step() and returns the list of shapes kept.

progress, if given, is called as progress(i, n, score) after step i (1 to n).
Ctrl-C raises KeyboardInterrupt at once, also in the middle of a step: the
steps done until then are kept (their shapes stay in results), and the
interrupted step leaves no trace, so the next step finds what it would have
found had that one never been asked for.)doc";

    static const char* refineDoc = R"doc(refine($self, /, rounds=2, *, mutations=None, threads=0)
--

Refines every shape kept so far and returns the new list of results (the
command-line tool's --refine): all colours, and an opaque start colour, are
refit together, then `rounds` times (0: colours only) every shape's geometry
is re-climbed with the others fixed and the colours refit again. A pass that
would not lower the score is dropped, so the score never rises. Afterwards
results, current, score and the start colour are the refined ones; each
shape's score is the full difference after it. The seed state is kept:
later steps carry on over the refined picture.

mutations: failed mutations in a row that end one shape's re-climb; None is
three times the run's mutations. threads: 0 for every hardware thread; it
never changes the result. The climbs draw from generators seeded from the
runner's seed, the round and the shape's place. Ctrl-C raises
KeyboardInterrupt within a fraction of a second and leaves the runner as it
was before the call.)doc";

    static const std::string maxPixelsDefault = std::to_string(defaultMaxPixels);
    static const std::string weightsDefault =
        ", weights=None, weights_scale=" + std::string(primova::session::optionInfo("weights_scale").defaultText) +
        ", focus=None";
    static const std::string runnerInitDoc = "__init__(self, target, start=None, seed=0, *, max_pixels=" +
                                             maxPixelsDefault + ", input_size=None" + weightsDefault +
                                             ")\n--\n\nSee help(primova.Runner).";
    static const std::string runnerDoc = "\nRunner(target, start=None, seed=0, *, max_pixels=" + maxPixelsDefault +
                                         ", input_size=None" + weightsDefault + ")\n" + R"doc(
Approximates a target image with shapes, one step at a time.

target: an (H, W, 3) or (H, W, 4) array (RGB gets alpha 255), an (H, W) or
(H, W, 1) array (grey), or a PIL image of any usual mode (16-bit grey keeps its
top byte; an unsupported mode raises ValueError naming it), at least 2 x 2.
Arrays and nested lists hold integers from 0 to 255, of any integer dtype;
other values raise ValueError naming them, floats TypeError. A path or a
file's bytes raise TypeError: read the file with primova.load(path), which
decodes and shrinks it as the tool does. start: an optional starting image of
the same size; without one the current image starts as the target's average
colour. Both are copied, so the caller's arrays may change or go away.
max_pixels: a target of more pixels (width * height) raises ValueError, as
the tool's --max-pixels refuses it: DEFAULT_MAX_PIXELS unless given, at most
2**30. The search's memory and time grow with the pixels; a copy shrunk with
primova.load(path, resize=...) is far faster. input_size: the
(width, height) of the picture the target was shrunk from, at which to_svg,
render and to_document show and record the run, as the tool does; a target
from primova.load remembers it, any other is its own input. seed: the base seed (0 to 2**32 - 1),
set before every step; the same images, seed and options give the same
shapes, bit for bit, on any machine. Of the step options, workers changes
the shapes and threads never does.

weights: where the picture matters, for the whole run: None, or an (H, W)
array at the target's size of uint8 greys (0 to 255) or of floats from 0 to
1 (rounded to greys). A white pixel counts weights_scale (1 to 64) times as
much as a black one, greys in between linearly (weight 1 + round((scale - 1)
* grey / 255)): every shape's colour is fitted to the weighted mean and the
score is the weighted one. focus='centre' is a built-in mask in place of
weights: white within half the ellipse that touches the picture's sides,
falling to black at that ellipse. refine() keeps to the same weights.

A runner pickles with its target, start, shapes, current image, seed state,
score and options: the copy goes on exactly as the original would.
primova.to_document writes a run as a shape document, and
Runner.from_document(document, target) carries it on.

A runner runs one step at a time; steps and reads from other Python threads
wait for it. The GIL is released while a step runs, so runners in different
threads run in parallel.
)doc";

    py::class_<PyRunner>(m, "Runner", runnerDoc.c_str())
        // The pictures are checked against max_pixels here and passed on
        // converted, so a list or a PIL image is converted once.
        .def(py::init([](py::handle target, py::handle start, py::handle seed, py::handle maxPixels,
                         py::handle inputSize, py::handle weights, py::handle weightsScale, py::handle focus) {
                 const auto limit = static_cast<std::uint64_t>(
                     integerArgument(maxPixels, "max_pixels", 1, static_cast<long long>(maxPixelsLimit)));
                 const py::object checkedTarget = imageArray(target, "target", minimumTargetSide, limit);
                 const py::object checkedStart =
                     start.is_none() ? py::none() : py::object(imageArray(start, "start", minimumTargetSide, limit));
                 // A picture primova.load shrank remembers the size it was read at.
                 const py::object input =
                     inputSize.is_none() ? py::module_::import("primova._pictures").attr("loaded_input_size")(target)
                                         : py::reinterpret_borrow<py::object>(inputSize);
                 return std::make_unique<PyRunner>(checkedTarget, checkedStart, seed, input, weights, weightsScale,
                                                   focus);
             }),
             py::arg("target"), py::arg("start") = py::none(), py::arg("seed") = 0, py::kw_only(),
             py::arg("max_pixels") = defaultMaxPixels, py::arg("input_size") = py::none(),
             py::arg("weights") = py::none(),
             py::arg("weights_scale") = primova::session::RunOptions().weightsScale, py::arg("focus") = py::none(),
             runnerInitDoc.c_str())
        // An option left out is the runner's default: the one the signature
        // shows, or the one a document or pickle recorded.
        .def("step", checked<runnerName>(&PyRunner::step), py::kw_only(), py::arg("kinds") = unsetOption(),
             py::arg("alpha") = unsetOption(), py::arg("candidates") = unsetOption(),
             py::arg("mutations") = unsetOption(), py::arg("workers") = unsetOption(),
             py::arg("threads") = unsetOption(), py::arg("bounds") = unsetOption(),
             py::arg("alpha_range") = unsetOption(), py::arg("palette") = unsetOption(), stepDoc.c_str())
        .def("run", checked<runnerName>(&PyRunner::run), py::arg("n"), py::kw_only(), py::arg("kinds") = unsetOption(),
             py::arg("alpha") = unsetOption(), py::arg("candidates") = unsetOption(),
             py::arg("mutations") = unsetOption(), py::arg("workers") = unsetOption(),
             py::arg("threads") = unsetOption(), py::arg("bounds") = unsetOption(),
             py::arg("alpha_range") = unsetOption(), py::arg("palette") = unsetOption(),
             py::arg("progress") = py::none(), runDoc.c_str())
        .def_property_readonly("score", checked<runnerName>(&PyRunner::score),
                               "The current image's score against the target: 0 (identical) to 1.")
        .def_property_readonly("current", checked<runnerName>(&PyRunner::current),
                               "A read-only copy of the current image, an (H, W, 4) uint8 array.")
        .def_property_readonly("target", checked<runnerName>(&PyRunner::target),
                               "A read-only copy of the target as RGBA, an (H, W, 4) uint8 array.")
        .def_property_readonly("results", checked<runnerName>(&PyRunner::results), "A new list of every shape kept so far, in order.")
        .def_property_readonly("width", checked<runnerName>(&PyRunner::width), "The target's width in pixels.")
        .def_property_readonly("height", checked<runnerName>(&PyRunner::height), "The target's height in pixels.")
        .def_property_readonly("input_size", checked<runnerName>(&PyRunner::inputSize),
                               "The input picture's (width, height), at which to_svg and render show the run by "
                               "default: input_size=, the size primova.load read the target at, or the target's.")
        .def_property("seed", checked<runnerName>(&PyRunner::seed), checked<runnerName>(&PyRunner::setSeed), "The base seed used by the next steps.")
        .def("__repr__", checked<runnerName>(&PyRunner::repr))
        .def_property_readonly("_seed_counter", checked<runnerName>(&PyRunner::seedCounter),
                               "The model's seed counter: the seed state of the next step.")
        .def_property_readonly("_start_color", checked<runnerName>(&PyRunner::startColor),
                               "The start colour (r, g, b, a), straight, or None for a start picture.")
        .def("refine", checked<runnerName>(&PyRunner::refine), py::arg("rounds") = 2, py::kw_only(), py::arg("mutations") = py::none(),
             py::arg("threads") = 0, refineDoc)
        .def_property_readonly("_refined", checked<runnerName>(&PyRunner::refined),
                               "The rounds of the last refine pass, or None (a document's options.refine).")
        .def_property_readonly("_options", checked<runnerName>(&PyRunner::options),
                               "The options the last step used, or the defaults before any step.")
        .def("_restore", checked<runnerName>(&PyRunner::restore), py::arg("shapes"), py::arg("seed_counter"), py::arg("score"),
             py::arg("start_color") = py::none(), py::arg("options") = py::none(), py::arg("refined") = py::none(),
             "_restore(self, shapes, seed_counter, score, start_color=None, options=None, refined=None)\n--\n\n"
             "On a runner that has not stepped: resets to start_color if given, redraws the shapes, restores "
             "the seed counter and the score, makes options the defaults of the next steps, and records the "
             "rounds of the refine pass the shapes went through.")
        .def("_name_weights", checked<runnerName>(&PyRunner::nameWeights), py::arg("name"),
             "_name_weights(self, name)\n--\n\n"
             "The name of the weights= mask that documents record, the tool's --weights file as given "
             "(\"array\" unless named).")
        .def(py::pickle([](py::handle runner) { return constructedIn<PyRunner>(runner, runnerName).state(); },
                        [](const py::tuple& state) { return PyRunner::fromState(state); }));

    m.def(
        "_shape",
        [](std::uint32_t code, const std::vector<double>& numbers, py::handle color, double score) {
            checkShapeNumbers(numbers, score);
            const std::vector<float> data(numbers.begin(), numbers.end());
            const auto channels = color.cast<std::vector<int>>();
            if (channels.size() != 4)
                throw py::value_error("a colour holds 4 channels");
            for (int channel : channels)
                if (channel < 0 || channel > 255)
                    throw py::value_error("colour channels run from 0 to 255");
            const primova::rgba rgba{static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
                                     static_cast<std::uint8_t>(channels[2]), static_cast<std::uint8_t>(channels[3])};
            return PyShape{shapeFromRawData(code, data, rgba, score)};
        },
        py::arg("code"), py::arg("data"), py::arg("color"), py::arg("score"),
        "_shape(code, data, color, score)\n--\n\nA Shape from the type code and raw data to_json writes.");

    m.def(
        "_read_document",
        [](const std::string& text, std::uint64_t maxPixels) {
            primova::document::Document document;
            try {
                py::gil_scoped_release release;
                document = primova::document::readDocument(text, maxPixels);
            } catch (const primova::document::DocumentError& error) {
                const std::string why = std::string(error.what()).substr(error.member().size() + 2);
                throw py::value_error(error.member() == "document"
                                          ? "bad shape document: " + why
                                          : "bad shape document: member '" + error.member() + "': " + why);
            }
            return wrapResults(document.shapes);
        },
        py::arg("text"), py::arg("max_pixels") = defaultMaxPixels,
        "_read_document(text, max_pixels=DEFAULT_MAX_PIXELS)\n--\n\n"
        "Checks a shape document's text with the tool's reader (ValueError naming the member) and returns "
        "its shapes; primova.read_document wraps it.");

    m.def(
        "_to_svg",
        [](py::handle results, py::handle width, py::handle height, std::uint32_t displayWidth,
           std::uint32_t displayHeight, std::uint32_t longerSide, const std::string& background,
           const std::vector<int>& color, py::handle idPrefix, bool placeholder, double blur,
           std::uint32_t animationMilliseconds, const std::string& preserveAspectRatio, bool polygonEllipses) {
            // The values are checked by primova.to_svg and to_placeholder;
            // the session's writer checks them again.
            primova::session::SvgOptions options;
            options.displayWidth = displayWidth;
            options.displayHeight = displayHeight;
            options.longerSide = longerSide;
            if (background == "none") {
                options.background = primova::session::SvgOptions::Background::None;
            } else if (background == "color") {
                options.background = primova::session::SvgOptions::Background::Color;
                options.color = {static_cast<std::uint8_t>(color[0]), static_cast<std::uint8_t>(color[1]),
                                 static_cast<std::uint8_t>(color[2]),
                                 static_cast<std::uint8_t>(color.size() == 4 ? color[3] : 255)};
            }
            if (!idPrefix.is_none()) {
                options.idPrefix = idPrefix.cast<std::string>();
                if (!primova::exporter::isSvgIdPrefix(*options.idPrefix))
                    throw py::value_error("id_prefix must be empty or a letter or _ followed by letters, digits, _, "
                                          "- or ., got '" + *options.idPrefix + "'");
            }
            options.placeholder = placeholder;
            options.blur = blur;
            options.animationMilliseconds = animationMilliseconds;
            if (!preserveAspectRatio.empty() && !primova::exporter::isSvgPreserveAspectRatio(preserveAspectRatio))
                throw py::value_error("preserve_aspect_ratio must be 'none' or an alignment such as 'xMidYMid', "
                                      "alone or with ' meet' or ' slice', got '" + preserveAspectRatio + "'");
            options.preserveAspectRatio = preserveAspectRatio;
            options.polygonEllipses = polygonEllipses;
            if (py::isinstance<PyRunner>(results)) {
                PyRunner& runner = constructedIn<PyRunner>(results, runnerName);
                // The shapes' grid is the runner's; the shown size another matter.
                if ((!width.is_none() && sizeArgument(width, results, "width", true) != runner.width()) ||
                    (!height.is_none() && sizeArgument(height, results, "height", false) != runner.height()))
                    throw py::value_error("width and height of a Runner's document are its own, " +
                                          std::to_string(runner.width()) + " x " + std::to_string(runner.height()) +
                                          ": give display_size or size to show it at another size");
                return runner.svg(options);
            }
            const std::uint32_t w = sizeArgument(width, results, "width", true);
            const std::uint32_t h = sizeArgument(height, results, "height", false);
            try {
                // Bare shapes have no start colour and were placed anywhere.
                return primova::session::svgDocument(resultsOf(results), w, h, std::nullopt,
                                                     primova::session::clipRect(w, h, {}), options);
            } catch (const std::invalid_argument& e) {
                throw py::value_error(e.what());
            }
        },
        py::arg("results"), py::arg("width"), py::arg("height"), py::kw_only(), py::arg("display_width") = 0u,
        py::arg("display_height") = 0u, py::arg("longer_side") = 0u, py::arg("background") = "start",
        py::arg("color") = std::vector<int>(), py::arg("id_prefix") = py::none(), py::arg("placeholder") = false,
        py::arg("blur") = -1.0, py::arg("animation_ms") = 0u, py::arg("preserve_aspect_ratio") = std::string(),
        py::arg("polygon_ellipses") = false,
        "_to_svg(results, width, height, *, display_width=0, display_height=0, longer_side=0, background='start', "
        "color=[], id_prefix=None, placeholder=False, blur=-1.0, animation_ms=0, preserve_aspect_ratio='', "
        "polygon_ellipses=False)\n--\n\n"
        "The run's SVG document as every front end writes it (the session's svgDocument); primova.to_svg and "
        "primova.to_placeholder wrap it.");

    // Only computes the prefix. _to_svg does not derive one by itself, so a caller who wants it
    // has to pass this string back as id_prefix.
    m.def(
        "_content_id_prefix",
        [](py::handle results) { return primova::exporter::contentSvgIdPrefix(resultsOf(results)); },
        py::arg("results"),
        "_content_id_prefix(results)\n--\n\nThe id prefix that follows from the shapes, as the tool derives it.");

    // The bool picks one of two encodings, base64 or percent escapes. The text is encoded as
    // given: nothing here tests that it is an SVG document.
    m.def(
        "_svg_data_uri",
        [](const std::string& svg, bool base64) {
            return primova::exporter::svgDataUri(svg, base64 ? primova::exporter::SvgDataUriEncoding::BASE64
                                                             : primova::exporter::SvgDataUriEncoding::PERCENT);
        },
        py::arg("svg"), py::arg("base64"),
        "_svg_data_uri(svg, base64)\n--\n\nThe document as a data URI; primova.svg_data_uri wraps it.");

    m.def(
        "_option_table",
        [] {
            py::list table;
            for (const primova::session::OptionInfo& info : primova::session::optionTable()) {
                py::dict entry;
                entry["name"] = info.name;
                entry["type"] = info.type == primova::session::OptionType::Integer ? "integer"
                                : info.type == primova::session::OptionType::Kinds  ? "kinds"
                                : info.type == primova::session::OptionType::Bounds ? "bounds"
                                : info.type == primova::session::OptionType::Range  ? "range"
                                : info.type == primova::session::OptionType::Mask   ? "mask"
                                : info.type == primova::session::OptionType::Choice ? "choice"
                                                                                    : "colors";
                entry["min"] = info.min;
                entry["max"] = info.max;
                entry["default"] = info.defaultText;
                entry["command_default"] = info.commandDefault ? info.commandDefault : info.defaultText;
                entry["help"] = primova::session::helpText(info);
                entry["changes_shapes"] = info.changesShapes;
                entry["every_front_end"] = info.everyFrontEnd;
                table.append(entry);
            }
            return table;
        },
        "_option_table()\n--\n\nThe option table every front end reads: one dict per option.");

    m.def(
        "_fitted_size",
        [](std::uint32_t width, std::uint32_t height, std::uint32_t longerSide) {
            std::uint32_t w = 0, h = 0;
            primova::session::fittedSize(width, height, longerSide, w, h);
            return py::make_tuple(w, h);
        },
        py::arg("width"), py::arg("height"), py::arg("longer_side"),
        "_fitted_size(width, height, longer_side)\n--\n\n"
        "The size every front end renders width x height at with longer_side on its longer side.");

    // Uses the same kindsArgument as the step options, so it accepts and refuses exactly what
    // kinds= does. Passing through a bit set drops repeats and the caller's order: ['line',
    // 'circle', 'line'] becomes 64 | 32 = 96 and comes back as ('circle', 'line').
    m.def(
        "parse_kinds", [](py::handle kinds) { return kindNames(kindsArgument(kinds)); }, py::arg("kinds"),
        R"doc(parse_kinds(kinds)
--

The kinds a kinds= option names, as a tuple of names from primova.KINDS in
their order. kinds: a kind name, a list of names, a comma-separated string or
'all'; case is ignored and '-' reads as '_' ('Rotated-Ellipse'). An unknown
kind raises ValueError naming it and the choices.)doc");

    m.def(
        "_check_target",
        [](py::handle image, const std::string& name, std::uint64_t maxPixels) {
            imageArray(image, name.c_str(), minimumTargetSide, maxPixels);
        },
        py::arg("image"), py::arg("name"), py::arg("max_pixels") = defaultMaxPixels,
        "_check_target(image, name, max_pixels=DEFAULT_MAX_PIXELS)\n--\n\n"
        "Raises what Runner(image, max_pixels=max_pixels) would for a bad target, calling it name.");

    m.def("_load", &loadPicture, py::arg("data"), py::arg("resize"), py::arg("max_pixels"), py::arg("name"),
          "_load(data, resize, max_pixels, name)\n--\n\n"
          "Decodes and shrinks the bytes as the tool does: ((H, W, 4) array, (width, height) as decoded); "
          "primova.load wraps it.");

    m.def("_load_mask", &loadMask, py::arg("data"), py::arg("resize"), py::arg("max_pixels"), py::arg("input_size"),
          py::arg("work_size"), py::arg("name"), py::arg("stretch"),
          "_load_mask(data, resize, max_pixels, input_size, work_size, name, stretch)\n--\n\n"
          "The greys of a mask picture at work_size, read as the tool's --weights reads one; "
          "stretch: a mask of another size than input_size or work_size is resized to work_size, not refused.");

    m.def(
        "_render",
        [](py::handle results, std::uint32_t workWidth, std::uint32_t workHeight, std::uint32_t shownWidth,
           std::uint32_t shownHeight, py::handle longerSide,
           std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, std::uint64_t maxPixels) {
            // The tool's limit on raster outputs: --max-pixels. The other side
            // is at least 1, so a longer side above the limit is over it too;
            // it may be any Python int.
            const std::uint32_t side =
                PyObject_RichCompareBool(longerSide.ptr(), py::int_(maxPixels).ptr(), Py_GT) == 1
                    ? 0
                    : static_cast<std::uint32_t>(integerArgument(longerSide, "size", 1, 0xFFFFFFFFll));
            const primova::image::Size out =
                side == 0 ? primova::image::Size{0, 0} : primova::image::fitLongerSide({shownWidth, shownHeight}, side);
            if (side == 0 || std::uint64_t{out.width} * out.height > maxPixels) {
                const std::string drawn = side == 0 ? "more than " + std::to_string(maxPixels) + " pixels"
                                                    : std::to_string(out.width) + " x " + std::to_string(out.height) +
                                                          " pixels, more than the limit of " +
                                                          std::to_string(maxPixels);
                throw py::value_error("size " + std::string(py::str(longerSide)) + " draws " + drawn +
                                      ": give a smaller size or a larger max_pixels= (at most " +
                                      std::to_string(maxPixelsLimit) + ")");
            }
            if (workWidth == 0 || workHeight == 0 || shownWidth == 0 || shownHeight == 0)
                throw py::value_error("sizes must be positive");
            const std::vector<primova::ShapeResult> list = resultsOf(results);
            primova::image::RgbaImage canvas(out.width, out.height);
            canvas.bitmap().fill(primova::rgba{r, g, b, a});
            // Shape by shape, so that Ctrl-C ends a large picture at once;
            // the same pixels as drawing the list in one call.
            runInterruptibly([&](const std::atomic<bool>& stop) {
                std::vector<primova::ShapeResult> one(1);
                for (const primova::ShapeResult& result : list) {
                    if (stop.load(std::memory_order_relaxed))
                        throw primova::Cancelled();
                    one[0] = result;
                    primova::image::drawResultsOnCanvas(one, workWidth, workHeight,
                                                        {0, 0, static_cast<std::int32_t>(workWidth),
                                                         static_cast<std::int32_t>(workHeight)},
                                                        canvas);
                }
            });
            return imageToArray(canvas.width, canvas.height, canvas.pixels);
        },
        py::arg("results"), py::arg("work_width"), py::arg("work_height"), py::arg("shown_width"),
        py::arg("shown_height"), py::arg("longer_side"), py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"),
        py::arg("max_pixels") = defaultMaxPixels,
        "_render(results, work_width, work_height, shown_width, shown_height, longer_side, r, g, b, a, "
        "max_pixels=DEFAULT_MAX_PIXELS)\n--\n\n"
        "The results, found on the working grid, drawn on the colour at the shown size fitted to longer_side, "
        "as the tool's raster "
        "outputs are: an (H, W, 4) uint8 array; primova.render wraps it.");

    m.def(
        "_encode_png",
        [](py::handle image) {
            Image copy = imageArgument(image, "image", 1);
            primova::image::RgbaImage picture;
            picture.width = copy.width;
            picture.height = copy.height;
            picture.pixels = std::move(copy.pixels);
            std::string bytes;
            {
                py::gil_scoped_release release;
                bytes = primova::image::encodePng(picture);
            }
            return py::bytes(bytes);
        },
        py::arg("image"),
        "_encode_png(image)\n--\n\nThe image as the tool writes its PNG outputs (RGB when opaque, else RGBA): bytes.");

    m.def(
        "to_json", [](py::handle results) { return primova::exporter::exportShapeJson(resultsOf(results)); },
        py::arg("results"),
        R"doc(to_json(results)
--

The results as the library's JSON document (a str):
{"shapes":[{"type":code, "data":[...], "color":[r,g,b,a], "score":s}, ...]}.
results: an iterable of Shape, or a Runner for its results.)doc");

    m.def(
        "to_shape_array", [](py::handle results) { return primova::exporter::exportShapeArray(resultsOf(results)); },
        py::arg("results"),
        R"doc(to_shape_array(results)
--

The results as shape array text (a str): three lines per shape, the type code,
the raw data separated by commas, and r,g,b,a. No trailing newline.
results: an iterable of Shape, or a Runner for its results.)doc");

    m.def(
        "to_bmp",
        [](py::handle image) {
            std::string bytes;
            if (py::isinstance<PyRunner>(image)) {
                py::array current = constructedIn<PyRunner>(image, runnerName).current();
                Image copy = imageArgument(current, "image", 0);
                bytes = primova::exporter::exportBMP(copy.bitmap());
            } else {
                Image copy = imageArgument(image, "image", 0);
                bytes = primova::exporter::exportBMP(copy.bitmap());
            }
            return py::bytes(bytes);
        },
        py::arg("image"),
        R"doc(to_bmp(image)
--

The image as a 24-bit Windows BMP file (bytes); alpha is dropped.
image: an (H, W, 3), (H, W, 4) or (H, W) grey uint8 array, a PIL image, or a Runner
for its current image.)doc");

    m.def(
        "average_color",
        [](py::handle image) {
            // The minimum side is 0 and not the runner's 2, so that an empty array gets through
            // and yields the (0, 0, 0, 0) described below. Grey and RGB input has been expanded to
            // RGBA by the time the average is taken.
            Image copy = imageArgument(image, "image", 0);
            return colorTuple(primova::commonutil::getAverageImageColor(copy.bitmap()));
        },
        py::arg("image"),
        R"doc(average_color(image)
--

The image's average colour as (r, g, b, 255), channels truncated; (0, 0, 0, 0)
for an empty image. This is the colour a runner without a start image starts from.)doc");
}
