// SPDX-License-Identifier: MIT
// video.cpp - the frames of a clip, each searched without the GIL beside a
// main thread that watches for Ctrl-C (runInterruptibly).
#include "video.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include <pybind11/stl.h>

#include <primova/document/sessionrecord.h>
#include <primova/document/shapedocument.h>
#include <primova/image/resize.h>
#include <primova/session/session.h>
#include <primova/session/weights.h>
#include <primova/video/clipreader.h>
#include <primova/video/clipsearch.h>

#include "arguments.h"
#include "load.h"
#include "runner.h"
#include "shapes.h"
#include "weights.h"

namespace primovapy {
namespace {

namespace py = pybind11;
using primova::image::RgbaImage;
using primova::image::Size;

// Iterates over a clip and yields one tuple of search results per frame. The constructor turns the
// Python arguments into search options, opens the reader, settles the working size, resolves the
// weights for that size and only then builds the search. Each call of next() reads one frame,
// resizes it to the working size and passes it to the same ClipSearch, so frames are searched in
// clip order. Errors from the reader become ValueErrors that start with the path.
class PyVideoFrames {
public:
    PyVideoFrames(const std::string& path, py::handle shapes, py::handle resize, py::handle seed, double fps,
                  double start, double duration, bool independent, py::handle background, py::handle kinds,
                  py::handle alpha, py::handle candidates, py::handle mutations, py::handle workers,
                  py::handle threads, py::handle maxPixels, py::handle weights, py::handle weightsScale,
                  py::handle focus, py::handle mask)
    {
        primova::video::ClipSearchOptions options;
        primova::session::RunOptions run =
            runOptions(primova::session::RunOptions(),
                       {kinds, alpha, candidates, mutations, workers, threads, py::none(), unsetOption(), unsetOption()},
                       nullptr);
        // A clip's document records one alpha, not a range.
        if (run.alphaRange)
            throw py::value_error("alpha: a clip takes a number, not 'auto'");
        options.runner = primova::session::runnerOptions(run);
        // The seed goes to two places: run is what recordOptions writes down, options.runner is
        // what the search uses. runnerOptions has already been called, so setting run.seed alone
        // would not reach the search.
        run.seed = static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFll));
        options.runner.randomSeed = run.seed;
        options.shapes = static_cast<std::uint32_t>(integerArgument(shapes, "shapes", 1, 1000000));
        options.independent = independent;
        // None leaves the options' own background setting alone. A given colour switches averaging
        // off and is made opaque.
        if (!background.is_none()) {
            const std::vector<long long> channels = background.cast<std::vector<long long>>();
            options.averageBackground = false;
            options.background = {static_cast<std::uint8_t>(channels.at(0)), static_cast<std::uint8_t>(channels.at(1)),
                                  static_cast<std::uint8_t>(channels.at(2)), 255};
        }
        // 0 keeps the frames at their own size; any other value is the most the longer side may
        // measure.
        const auto longer = static_cast<std::uint32_t>(integerArgument(resize, "resize", 0, 0xFFFFFFFFll));
        const auto limit = static_cast<std::uint64_t>(integerArgument(maxPixels, "max_pixels", 4, 1ll << 30));
        try {
            m_reader = std::make_unique<primova::video::VideoReader>(path, primova::video::ClipRange{start, duration, fps});
        } catch (const primova::video::VideoError& e) {
            throw py::value_error(path + ": " + e.what());
        }
        // The size is known only once the reader is open, so the pixel limit and the working size
        // are settled from here on.
        m_input = m_reader->size();
        // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
        if (std::uint64_t{m_input.width} * m_input.height > limit)
            throw py::value_error(path + ": frames of " + std::to_string(m_input.width) + " x " +
                                  std::to_string(m_input.height) + " pixels are more than max_pixels " +
                                  std::to_string(limit));
        // Frames are only ever shrunk. With resize 512, a 1920 x 1080 clip is fitted to 512, while
        // a 400 x 300 clip keeps its size.
        m_work = longer > 0 && std::max(m_input.width, m_input.height) > longer
                     ? primova::image::fitLongerSide(m_input, longer)
                     : m_input;
        // Tested after fitting, because a long, thin frame can lose its shorter side when it is
        // shrunk.
        if (m_work.width < minimumTargetSide || m_work.height < minimumTargetSide)
            throw py::value_error(path + ": frames of " + std::to_string(m_work.width) + " x " +
                                  std::to_string(m_work.height) + " pixels to search on; at least 2 x 2 are needed");
        // Has to run after m_work is set, since the weights are made for that size, and before the
        // next steps: it writes to run, which is recorded, and to options, which the search is
        // built from.
        weigh(run, options, weights, weightsScale, focus, mask, longer, limit);
        primova::document::DocumentInfo recorded;
        primova::document::recordOptions(recorded, run);
        // Made once, as the options stay the same for the whole clip.
        m_options = primova::document::optionsMember(recorded);
        m_search = std::make_unique<primova::video::ClipSearch>(options);
        m_path = path;
    }

    // (index, time, rate, width, height, input size, shapes, start colour,
    // score, added, carried, seed counter), or StopIteration after the last
    // frame.
    py::tuple next()
    {
        // These locals carry the outcome out of the callback. It runs without the GIL, so it must
        // not touch Python objects; tuples and exceptions are made after it returns.
        primova::video::ClipFrame frame;
        bool more = false;
        std::string failure;
        runInterruptibly([&](const std::atomic<bool>& stop) {
            RgbaImage full;
            try {
                more = m_reader->next(full);
            } catch (const primova::video::VideoError& e) {
                // Kept as text and raised later as a ValueError, once the GIL is held again.
                failure = e.what();
                return;
            }
            if (!more)
                return;
            RgbaImage target = primova::image::resizeImage(full, m_work.width, m_work.height);
            // The search polls stop through this function, which is how Ctrl-C can end a long
            // frame early.
            frame = m_search->next(target.bitmap(), [&stop] { return stop.load(); });
        });
        // Tested before more, which is also false after a read error; the other order would turn a
        // broken clip into a normal end of iteration.
        if (!failure.empty())
            throw py::value_error(m_path + ": " + failure);
        if (!more)
            throw py::stop_iteration();
        // frames() already counts the frame just searched, so the first one gets index 0.
        const std::size_t index = m_search->frames() - 1;
        const primova::video::Rational rate = m_reader->rate();
        // The double comes first, so nothing is divided as integers. At 30000/1001 frames a
        // second, index 30 gives 30 * 1001 / 30000 = 1.001 seconds.
        const double time = static_cast<double>(index) * rate.den / rate.num;
        return py::make_tuple(index, time, py::make_tuple(rate.num, rate.den), m_work.width, m_work.height,
                              py::make_tuple(m_input.width, m_input.height), wrapResults(frame.results),
                              colorTuple(frame.background), frame.score, frame.added, frame.carried,
                              frame.seedCounter);
    }

    // The options member of every frame's document, but refine.
    const std::string& options() const { return m_options; }

private:
    // The weights of every frame at the working size: weights (None or an
    // array, as Runner takes it) or mask (None, or (bytes of a mask picture,
    // its name, whether another size is stretched), read as the tool's
    // --weights), weights_scale and focus.
    void weigh(primova::session::RunOptions& run, primova::video::ClipSearchOptions& options, py::handle weights,
               py::handle weightsScale, py::handle focus, py::handle mask, std::uint32_t longer, std::uint64_t limit)
    {
        // A mask takes the place of weights, which is then not looked at. Its greys pass through
        // weightsArguments like a caller's array, so the size check and the ban on combining with
        // focus hold for them too.
        if (!mask.is_none()) {
            const py::tuple file = mask.cast<py::tuple>();
            const py::object greys =
                loadMask(file[0], longer, limit, py::make_tuple(m_input.width, m_input.height),
                         py::make_tuple(m_work.width, m_work.height), file[1].cast<std::string>(), file[2].cast<bool>());
            weightsArguments(run, greys, weightsScale, focus, m_work.width, m_work.height);
            // Must follow weightsArguments, which names any weights it stores "array".
            run.weightsName = file[1].cast<std::string>();
        } else {
            weightsArguments(run, weights, weightsScale, focus, m_work.width, m_work.height);
        }
        // Taken from run after either branch, so scale and focus are already in it.
        options.weights = primova::session::runWeights(run, m_work.width, m_work.height);
    }

    std::string m_path;
    std::string m_options;
    std::unique_ptr<primova::video::VideoReader> m_reader;
    std::unique_ptr<primova::video::ClipSearch> m_search;
    // The clip's own frame size, reported beside the working size in each tuple.
    Size m_input{0, 0};
    // The size that is searched; the weights are made for it and next() resizes each frame to it.
    Size m_work{0, 0};
};

} // namespace

void registerVideo(py::module_& m)
{
    m.attr("VIDEO_SUPPORTED") = primova::video::videoSupported();
    // The types in py::init, the py::arg names and the constructor's parameters must keep one
    // order. No argument has a default, so the caller passes all of them. __iter__ returns the
    // object itself, so a second loop goes on where the first stopped.
    py::class_<PyVideoFrames>(m, "_VideoFrames")
        .def(py::init<const std::string&, py::handle, py::handle, py::handle, double, double, double, bool,
                      py::handle, py::handle, py::handle, py::handle, py::handle, py::handle, py::handle,
                      py::handle, py::handle, py::handle, py::handle, py::handle>(),
             py::arg("path"), py::arg("shapes"), py::arg("resize"), py::arg("seed"), py::arg("fps"),
             py::arg("start"), py::arg("duration"), py::arg("independent"), py::arg("background"),
             py::arg("kinds"), py::arg("alpha"), py::arg("candidates"), py::arg("mutations"), py::arg("workers"),
             py::arg("threads"), py::arg("max_pixels"), py::arg("weights"), py::arg("weights_scale"),
             py::arg("focus"), py::arg("mask"))
        .def_property_readonly("_options", &PyVideoFrames::options)
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &PyVideoFrames::next);
}

} // namespace primovapy
