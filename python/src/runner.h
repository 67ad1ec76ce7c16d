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

#include "arguments.h"

namespace primovapy {

namespace py = pybind11;

class PyRunner {
public:
    PyRunner(py::handle target, py::handle start, py::handle seed);

    py::object step(py::handle kinds, py::handle alpha, py::handle candidates, py::handle mutations,
                    py::handle workers, py::handle threads, py::handle bounds);
    std::vector<py::object> run(py::handle count, py::handle kinds, py::handle alpha, py::handle candidates,
                                py::handle mutations, py::handle workers, py::handle threads, py::handle bounds,
                                py::handle progress);
    // The finishing pass over every shape kept (primova::refineRun): the
    // results, current image, score and a flat opaque start colour become
    // the refined ones; the seed state stays.
    std::vector<py::object> refine(py::handle rounds, py::handle mutations, py::handle threads);
    // The rounds of the last refine, or None.
    py::object refined() const;

    double score();
    py::array_t<std::uint8_t> current();
    py::array_t<std::uint8_t> target() const;
    std::vector<primova::ShapeResult> resultList();
    std::vector<py::object> results();
    std::string repr();

    std::uint32_t width() const { return m_target.width; }
    std::uint32_t height() const { return m_target.height; }
    std::uint32_t seed() const { return m_seed; }
    void setSeed(py::handle seed);

    // What a document or a pickle needs to carry a run on (see primova.to_document).
    std::uint32_t seedCounter();
    // The start colour, straight, or None for a start picture.
    py::object startColor() const;
    // The options the last step used (the defaults before any step), as
    // plain values: kinds ("all" or names), alpha, candidates, mutations,
    // workers, bounds (None or four percentages).
    py::dict options() const { return py::dict(m_last); }
    // On a runner that has not stepped: optionally resets to a start colour,
    // redraws the shapes, restores the seed counter and the score, and makes
    // options the defaults of the next steps.
    void restore(py::handle shapes, py::handle seedCounter, py::handle score, py::handle startColor,
                 py::handle options, py::handle refined);
    py::tuple state();
    static std::unique_ptr<PyRunner> fromState(const py::tuple& state);

private:
    // A runner on a target and an already premultiplied start, as pickled.
    PyRunner(Image target, std::optional<Image> premultipliedStart, std::uint32_t seed);
    void setUp();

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

    std::vector<primova::ShapeResult> stepOnce(primova::ImageRunnerOptions options);
    // Copies of shapes read back from text with the slots the recorded
    // options' search gives its own.
    std::vector<primova::ShapeResult> withSlots(const std::vector<primova::ShapeResult>& results) const;
    // The step's options, an option left out taken from m_defaults; records them in m_last.
    primova::ImageRunnerOptions resolveOptions(py::handle kinds, py::handle alpha, py::handle candidates,
                                               py::handle mutations, py::handle workers, py::handle threads,
                                               py::handle bounds);
    void setDefaults(py::handle options);

    // The stores are declared before the runner, which views them.
    Image m_target;
    // With transparency, the search works on the target premultiplied (see
    // primova/image/transparency.h); m_target stays as given.
    bool m_transparent = false;
    Image m_search;
    std::optional<Image> m_start;
    // The start picture as it was (m_start is painted by the steps), for
    // refining; unknown in a runner unpickled from before it was kept.
    std::optional<Image> m_startPicture;
    std::unique_ptr<primova::ImageRunner> m_runner;
    std::vector<primova::ShapeResult> m_results;
    std::uint32_t m_seed;
    // The start colour as given (straight); none with a start picture.
    std::optional<primova::rgba> m_startColor;
    // Rounds of the last refine pass, as documents record them.
    std::optional<std::uint32_t> m_refined;
    py::dict m_defaults;
    py::dict m_last;
    std::timed_mutex m_lock;
};

// Runs work(stop) without the GIL, so that Ctrl-C ends it at once. Called
// with the GIL. On Python's main thread (the only one that runs signal
// handlers) the work runs on a helper thread while the caller looks for
// signals every 20 ms; once a handler raises (Ctrl-C's KeyboardInterrupt),
// stop is set, the work is waited for (a step or refine gives up within a
// fraction of a second, changing nothing: primova::Cancelled) and the
// handler's exception is raised. Work that had just finished stays done;
// the exception is raised all the same, as for a signal just after the
// call. On other threads the work runs on the calling thread and stop is
// never set.
void runInterruptibly(const std::function<void(const std::atomic<bool>& stop)>& work);

// The default of a step option left out: the runner's default for it.
py::handle unsetOption();

// A shape from its kind code and the raw data the library's JSON holds.
primova::ShapeResult shapeFromRawData(std::uint32_t code, const std::vector<float>& data, primova::rgba color,
                                      double score);

// A Runner passed where results are expected stands for its results.
std::vector<primova::ShapeResult> resultsOf(py::handle results);

// A width or height argument; None takes it from a Runner passed as results.
std::uint32_t sizeArgument(py::handle value, py::handle results, const char* name, bool isWidth);

} // namespace primovapy
