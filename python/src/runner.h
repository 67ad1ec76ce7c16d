// SPDX-License-Identifier: MIT
// runner.h - the Runner wrapper: a library ImageRunner over images it owns,
// stepped from Python without the GIL, and a Runner standing for its
// results or size where the writers expect them; long calls that Ctrl-C
// can end.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <primova/primova.h>
#include <primova/session/session.h>
#include <primova/session/svg.h>

#include "arguments.h"
#include "interrupt.h"

namespace primovapy {

namespace py = pybind11;

class PyRunner {
public:
    // inputSize: the picture's own (width, height) when target is a resized
    // copy of it, or None for the target's size.
    // weights, weightsScale, focus: where the picture matters (weights.h).
    PyRunner(py::handle target, py::handle start, py::handle seed, py::handle inputSize, py::handle weights,
             py::handle weightsScale, py::handle focus);

    // A step or run with options makes them the run's: the steps that
    // follow, a document and a pickle continue with them.
    py::object step(py::handle kinds, py::handle alpha, py::handle candidates, py::handle mutations,
                    py::handle workers, py::handle threads, py::handle bounds, py::handle alphaRange,
                    py::handle palette);
    std::vector<py::object> run(py::handle count, py::handle kinds, py::handle alpha, py::handle candidates,
                                py::handle mutations, py::handle workers, py::handle threads, py::handle bounds,
                                py::handle alphaRange, py::handle palette, py::handle progress);
    // The session's finishing pass over every shape kept.
    std::vector<py::object> refine(py::handle rounds, py::handle mutations, py::handle threads);
    // The rounds of the last refine, or None.
    py::object refined();

    double score();
    py::array_t<std::uint8_t> current();
    py::array_t<std::uint8_t> target() const;
    std::vector<primova::ShapeResult> resultList();
    std::vector<py::object> results();
    std::string repr();

    std::uint32_t width() const { return m_target.width; }
    std::uint32_t height() const { return m_target.height; }
    // The input picture's size, which the outputs are shown at by default.
    std::uint32_t inputWidth() const { return m_session->inputWidth(); }
    std::uint32_t inputHeight() const { return m_session->inputHeight(); }
    py::tuple inputSize() const { return py::make_tuple(inputWidth(), inputHeight()); }
    // The run's SVG document (primova/session/svg.h).
    std::string svg(const primova::session::SvgOptions& options);
    std::uint32_t seed();
    void setSeed(py::handle seed);

    // What a document or a pickle needs to carry a run on (see primova.to_document).
    std::uint32_t seedCounter();
    // The start colour, straight, or None for a start picture.
    py::object startColor();
    // The run's options as plain values: kinds ("all" or names), alpha,
    // candidates, mutations, workers, bounds (None or four percentages), and
    // when set alpha_range ((min, max)) and palette (a list of (r, g, b)),
    // and weights (the document's member) for a weighted run.
    py::dict options();
    // On a runner that has not stepped: optionally a start colour, then the
    // run's options, the shapes drawn, the seed counter and the score.
    void restore(py::handle shapes, py::handle seedCounter, py::handle score, py::handle startColor,
                 py::handle options, py::handle refined);
    py::tuple state();
    // The mask's name that documents record (the tool's is its file as
    // given); ValueError for a runner without a mask.
    void nameWeights(const std::string& name);
    static std::unique_ptr<PyRunner> fromState(const py::tuple& state);

private:
    PyRunner(Image target, std::optional<Image> premultipliedStart, bool startKnown);
    // A new session from the target and start, with the options, for an
    // input picture of the given size.
    void startSession(std::optional<primova::rgba> color, const primova::session::RunOptions& options,
                      std::uint32_t inputWidth, std::uint32_t inputHeight);

    // Runs f without the GIL while holding the runner's lock. The lock is
    // only ever held without the GIL, so the two cannot deadlock; it keeps a
    // step in one Python thread apart from a step or a read in another.
    template <class F>
    auto locked(F f) -> decltype(f())
    {
        py::gil_scoped_release release;
        std::lock_guard<std::timed_mutex> guard(m_lock);
        return f();
    }
    // The runner's lock for work under runInterruptibly: waiting for it
    // while another thread steps gives up (primova::Cancelled) once stop is set.
    std::unique_lock<std::timed_mutex> lockUnlessStopped(const std::atomic<bool>& stop);

    std::vector<primova::ShapeResult> stepOnce();
    void takeOptions(const StepArguments& arguments);

    // The target as given (straight); the session searches it premultiplied
    // when it has transparency.
    Image m_target;
    // The start picture, premultiplied, as it was before any step.
    std::optional<Image> m_start;
    // False for a runner unpickled from before the start picture was kept:
    // it carries the run on but cannot refine it.
    bool m_startKnown = true;
    std::unique_ptr<primova::session::Session> m_session;
    std::timed_mutex m_lock;
};

// A Runner passed where results are expected stands for its results.
std::vector<primova::ShapeResult> resultsOf(py::handle results);

// A width or height argument; None takes it from a Runner passed as results.
std::uint32_t sizeArgument(py::handle value, py::handle results, const char* name, bool isWidth);

} // namespace primovapy
