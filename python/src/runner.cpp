// SPDX-License-Identifier: MIT
// runner.cpp - the Runner wrapper.
#include "runner.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

#include <primova/bitmap/drawlines.h>
#include <primova/cancel.h>
#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapekinds.h>

// The clip rectangle of the library's searches, for shapes read back from text.
#include "commonutil/bounds_p.h"
#include "rasterizer/defaultcreator_p.h"
// The thread that runs interruptible work, and how its caller waits.
#include "commonutil/wait_p.h"
#include "model/workerpool_p.h"

#include <primova/image/transparency.h>

#include "shapes.h"

namespace primovapy {

using primova::ShapeResult;

namespace {

void premultiply(Image& image)
{
    primova::image::RgbaImage picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels = std::move(image.pixels);
    primova::image::premultiplyAlpha(picture);
    image.pixels = std::move(picture.pixels);
}

primova::rgba premultiplied(primova::rgba color)
{
    Image pixel{1, 1, {color.r, color.g, color.b, color.a}};
    premultiply(pixel);
    return {pixel.pixels[0], pixel.pixels[1], pixel.pixels[2], pixel.pixels[3]};
}

primova::rgba colorArgument(py::handle value, const char* name)
{
    if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value))
        throw py::type_error(std::string(name) + " must be an (r, g, b, a) sequence, got " + typeName(value));
    const py::sequence sequence = py::reinterpret_borrow<py::sequence>(value);
    if (sequence.size() != 4)
        throw py::value_error(std::string(name) + " must hold 4 channels, got " + std::to_string(sequence.size()));
    std::uint8_t channels[4];
    for (std::size_t i = 0; i < 4; ++i)
        channels[i] = static_cast<std::uint8_t>(integerArgument(sequence[i], name, 0, 255));
    return {channels[0], channels[1], channels[2], channels[3]};
}

double scoreArgument(py::handle value)
{
    if (py::isinstance<py::bool_>(value) || !(py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value)))
        throw py::type_error("score must be a number, got " + typeName(value));
    return value.cast<double>();
}

// Draws the shapes over the model's picture as Model::drawShape does, without
// its running score (which the caller then sets) and the copy of the whole
// picture that score needs per shape.
void drawUnscored(primova::Model& model, const std::vector<ShapeResult>& results)
{
    for (const ShapeResult& result : results)
        primova::drawLines(model.getCurrent(), result.color, result.shape->rasterize(*result.shape));
}

long currentProcess()
{
#if defined(__unix__) || defined(__APPLE__)
    return long(getpid());
#else
    return 0;
#endif
}

// Python runs signal handlers on its main thread only; in a forked child
// that is the thread that forked. Called with the GIL, which guards the cache.
bool onMainThread()
{
    static long process = -1;
    static unsigned long ident = 0;
    if (process != currentProcess()) {
        ident = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
        process = currentProcess();
    }
    return PyThread_get_thread_ident() == ident;
}

// The main thread's helper: one thread beside the caller, kept between calls
// (it spins a moment, then sleeps), so that steps follow each other without
// a thread start. Never destroyed, so nothing joins at exit; a forked child,
// which has no such thread, makes its own. Used from the main thread only.
primova::detail::WorkerPool& mainThreadHelper()
{
    static primova::detail::WorkerPool* helper = nullptr;
    if (helper == nullptr || !helper->ownedByThisProcess())
        helper = new primova::detail::WorkerPool(2);
    return *helper;
}

const char* const optionNames[] = {"kinds", "alpha", "candidates", "mutations", "workers", "bounds"};

py::dict libraryDefaults()
{
    py::dict options;
    options["kinds"] = "all";
    options["alpha"] = 128;
    options["candidates"] = 50;
    options["mutations"] = 100;
    options["workers"] = defaultWorkers;
    options["bounds"] = py::none();
    return options;
}

} // namespace

void runInterruptibly(const std::function<void(const std::atomic<bool>& stop)>& work)
{
    static const std::atomic<bool> never{false};
    // The main thread's own: set while it waits for its helper (a signal
    // handler that makes such a call itself runs it in place), and how long
    // its last such call took.
    static bool helping = false;
    static std::chrono::steady_clock::duration lastCall{};
    if (!onMainThread() || helping) {
        py::gil_scoped_release release;
        work(never);
        return;
    }
    std::atomic<bool> stop{false};
    std::atomic<std::uint32_t> done{0};
    std::exception_ptr failure;
    std::exception_ptr signal;
    {
        py::gil_scoped_release release;
        struct Helping {
            Helping() { helping = true; }
            ~Helping() { helping = false; }
        } whileHelping;
        const std::function<void(std::uint32_t)> job = [&](std::uint32_t thread) {
            if (thread == 1) {
                try {
                    work(stop);
                } catch (...) {
                    failure = std::current_exception();
                }
                done.store(1, std::memory_order_release);
                primova::detail::wakeAll(done);
                return;
            }
            // The caller. After a short call it spins, so that a run of
            // short steps never waits for a sleeper to wake; after a long
            // one, beside which waking costs nothing, it sleeps at once. A
            // call that lasts is looked at for signals whenever the wait
            // times out.
            const auto finished = [&] { return done.load(std::memory_order_acquire) != 0; };
            const auto spin = lastCall < std::chrono::milliseconds(1) ? std::chrono::microseconds(1000)
                                                                      : std::chrono::microseconds(20);
            if (primova::detail::spinFor(finished, spin))
                return;
            for (;;) {
                primova::detail::sleepWhileFor(done, 0, std::chrono::milliseconds(20));
                if (finished())
                    return;
                if (signal)
                    continue;
                py::gil_scoped_acquire gil;
                if (PyErr_CheckSignals() != 0) {
                    signal = std::make_exception_ptr(py::error_already_set());
                    stop.store(true);
                }
            }
        };
        const auto started = std::chrono::steady_clock::now();
        mainThreadHelper().run(2, job);
        lastCall = std::chrono::steady_clock::now() - started;
    }
    if (signal)
        std::rethrow_exception(signal);
    if (failure)
        std::rethrow_exception(failure);
}

py::handle unsetOption()
{
    // Never freed: it must outlive every binding that holds it as a default.
    static const py::handle unset = py::module_::import("builtins").attr("object")().release();
    return unset;
}

ShapeResult shapeFromRawData(std::uint32_t code, const std::vector<float>& data, primova::rgba color, double score)
{
    const primova::ShapeKindInfo* info = primova::findShapeKind(static_cast<primova::ShapeTypes>(code));
    if (!info)
        throw py::value_error("not a shape kind: " + std::to_string(code));
    std::vector<float> values = data;
    // The raw data lists a curve as drawn (start, control, end); the fields
    // put the control point first.
    if (info->kind == primova::QUADRATIC_BEZIER && data.size() == 6)
        values = {data[2], data[3], data[0], data[1], data[4], data[5]};
    std::shared_ptr<primova::Shape> shape;
    try {
        shape = primova::shapeFromFieldValues(info->kind, values);
    } catch (const std::invalid_argument& error) {
        throw py::value_error(error.what());
    }
    if (primova::getRawShapeData(*shape) != data)
        throw py::value_error(std::string("a ") + info->name + "'s data does not read back as written");
    return ShapeResult{score, color, std::move(shape)};
}

PyRunner::PyRunner(py::handle target, py::handle start, py::handle seed)
    : m_target(imageArgument(target, "target", minimumTargetSide)),
      m_seed(static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFll)))
{
    if (!start.is_none()) {
        m_start = imageArgument(start, "start", minimumTargetSide);
        if (m_start->width != m_target.width || m_start->height != m_target.height)
            throw py::value_error("start must have the target's size " + std::to_string(m_target.width) + " x " +
                                  std::to_string(m_target.height) + ", got " + std::to_string(m_start->width) +
                                  " x " + std::to_string(m_start->height));
        premultiply(*m_start);
        m_startPicture = m_start;
    }
    setUp();
}

PyRunner::PyRunner(Image target, std::optional<Image> premultipliedStart, std::uint32_t seed)
    : m_target(std::move(target)), m_start(std::move(premultipliedStart)), m_seed(seed)
{
    setUp();
}

void PyRunner::setUp()
{
    m_transparent = false;
    for (std::size_t i = 3; i < m_target.pixels.size() && !m_transparent; i += 4)
        m_transparent = m_target.pixels[i] != 255;
    if (m_transparent) {
        m_search = m_target;
        premultiply(m_search);
    }
    const primova::Bitmap targetBitmap = m_transparent ? m_search.bitmap() : m_target.bitmap();
    if (m_start) {
        m_runner = std::make_unique<primova::ImageRunner>(targetBitmap, m_start->bitmap());
    } else {
        m_runner = std::make_unique<primova::ImageRunner>(targetBitmap);
        // A picture with transparency starts from transparent black, as in the tool.
        if (m_transparent)
            m_runner->getModel().reset(primova::rgba{0, 0, 0, 0});
    }

    // Without a start picture every pixel holds the start colour; an opaque
    // one is the same premultiplied or straight, transparent black too.
    if (!m_start) {
        const std::uint8_t* first = m_runner->getCurrent().data();
        m_startColor = primova::rgba{first[0], first[1], first[2], first[3]};
    }
    m_defaults = libraryDefaults();
    m_last = libraryDefaults();
}

py::object PyRunner::step(py::handle kinds, py::handle alpha, py::handle candidates, py::handle mutations,
                          py::handle workers, py::handle threads, py::handle bounds)
{
    const primova::ImageRunnerOptions options =
        resolveOptions(kinds, alpha, candidates, mutations, workers, threads, bounds);
    std::vector<ShapeResult> kept = stepOnce(options);
    return kept.empty() ? py::none() : py::cast(PyShape{kept.front()});
}

std::vector<py::object> PyRunner::run(py::handle count, py::handle kinds, py::handle alpha, py::handle candidates,
                                      py::handle mutations, py::handle workers, py::handle threads,
                                      py::handle bounds, py::handle progress)
{
    const long long n = integerArgument(count, "n", 0, 0x7FFFFFFFll);
    const primova::ImageRunnerOptions options =
        resolveOptions(kinds, alpha, candidates, mutations, workers, threads, bounds);
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress must be callable or None, got " + typeName(progress));
    std::vector<ShapeResult> kept;
    for (long long i = 1; i <= n; ++i) {
        for (ShapeResult& result : stepOnce(options))
            kept.push_back(std::move(result));
        if (!progress.is_none())
            progress(i, n, score());
        // Ctrl-C lands between steps: a step itself runs without the GIL.
        if (PyErr_CheckSignals() != 0)
            throw py::error_already_set();
    }
    return wrapResults(kept);
}

double PyRunner::score()
{
    return locked([&] { return m_runner->getModel().getCurrentScore(); });
}

py::array_t<std::uint8_t> PyRunner::current()
{
    std::vector<std::uint8_t> pixels = locked([&] {
        const primova::Bitmap& bitmap = m_runner->getCurrent();
        return std::vector<std::uint8_t>(bitmap.data(), bitmap.data() + bitmap.size());
    });
    // The search's picture may be premultiplied; the caller gets it straight.
    primova::image::RgbaImage straight;
    straight.width = m_target.width;
    straight.height = m_target.height;
    straight.pixels = std::move(pixels);
    primova::image::unpremultiplyAlpha(straight);
    pixels = std::move(straight.pixels);
    return imageToArray(m_target.width, m_target.height, pixels);
}

py::array_t<std::uint8_t> PyRunner::target() const
{
    return imageToArray(m_target.width, m_target.height, m_target.pixels);
}

std::vector<ShapeResult> PyRunner::resultList()
{
    return locked([&] { return m_results; });
}

std::vector<py::object> PyRunner::results()
{
    return wrapResults(resultList());
}

std::string PyRunner::repr()
{
    return "<primova.Runner " + std::to_string(width()) + "x" + std::to_string(height()) + ", " +
           std::to_string(resultList().size()) + " shapes, score " + std::string(py::str(py::float_(score()))) + ">";
}

void PyRunner::setSeed(py::handle seed)
{
    m_seed = static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFll));
}

primova::ImageRunnerOptions PyRunner::resolveOptions(py::handle kinds, py::handle alpha, py::handle candidates,
                                                     py::handle mutations, py::handle workers, py::handle threads,
                                                     py::handle bounds)
{
    py::handle given[] = {kinds, alpha, candidates, mutations, workers, bounds};
    py::object values[6];
    for (std::size_t i = 0; i < 6; ++i)
        values[i] = given[i].is(unsetOption()) ? py::object(m_defaults[optionNames[i]])
                                               : py::reinterpret_borrow<py::object>(given[i]);
    const py::object threadCount = threads.is(unsetOption()) ? py::object(py::int_(0))
                                                               : py::reinterpret_borrow<py::object>(threads);
    const primova::ImageRunnerOptions options =
        stepOptions(values[0], values[1], values[2], values[3], values[4], threadCount, values[5]);
    py::dict used;
    if (options.shapeKinds == primova::allShapeKinds)
        used["kinds"] = "all";
    else
        used["kinds"] = py::list(kindNames(options.shapeKinds));
    used["alpha"] = int(options.opacity);
    used["candidates"] = options.candidateCount;
    used["mutations"] = options.mutationLimit;
    used["workers"] = options.threadCount;
    used["bounds"] = values[5].is_none() ? py::object(py::none()) : py::object(py::list(values[5]));
    m_last = used;
    return options;
}

void PyRunner::setDefaults(py::handle options)
{
    if (!py::isinstance<py::dict>(options))
        throw py::type_error("options must be a dict, got " + typeName(options));
    const py::dict given = py::reinterpret_borrow<py::dict>(options);
    py::dict defaults = libraryDefaults();
    for (const char* name : optionNames)
        if (given.contains(name))
            defaults[name] = given[name];
    // Checked now, not at the first step.
    stepOptions(defaults["kinds"], defaults["alpha"], defaults["candidates"], defaults["mutations"],
                defaults["workers"], py::int_(0), defaults["bounds"]);
    m_defaults = defaults;
    m_last = py::dict(defaults);
}

std::vector<py::object> PyRunner::refine(py::handle rounds, py::handle mutations, py::handle threads)
{
    primova::RefineOptions options;
    options.rounds = static_cast<std::uint32_t>(integerArgument(rounds, "rounds", 0, 100));
    // Three times the searches' failure limit, as the tool's --refine.
    options.mutationLimit =
        mutations.is_none()
            ? static_cast<std::uint32_t>(std::min<long long>(3 * m_last["mutations"].cast<long long>(), 0xFFFFFFFFll))
            : static_cast<std::uint32_t>(integerArgument(mutations, "mutations", 0, 0xFFFFFFFFll));
    options.threadLimit = static_cast<std::uint32_t>(integerArgument(threads, "threads", 0, 1024));
    options.seed = m_seed;
    if (m_start && !m_startPicture)
        throw py::value_error("this runner does not know its start picture any more (it was pickled by an older "
                              "version), so it cannot be refined");
    // Only an opaque start colour is refit: it is its own premultiplied form.
    options.refitStart = m_startColor && m_startColor->a == 255;
    std::vector<ShapeResult> refinedResults;
    runInterruptibly([&](const std::atomic<bool>& stop) {
        const std::unique_lock<std::timed_mutex> lock = lockUnlessStopped(stop);
        primova::Model& model = m_runner->getModel();
        primova::RefineResult refined =
            m_start ? primova::refineRun(model.getTarget(), m_startPicture->bitmap(), m_results, options, stop)
                    : primova::refineRun(model.getTarget(), premultiplied(*m_startColor), m_results, options, stop);
        // Kept whole or not at all: a stop that comes now still leaves the
        // runner as it was.
        if (stop.load())
            throw primova::Cancelled();
        // The model draws the refined run as the pass did, from its start.
        if (m_start)
            std::copy(m_startPicture->pixels.begin(), m_startPicture->pixels.end(), model.getCurrent().data());
        else
            model.reset(options.refitStart ? refined.startColor : premultiplied(*m_startColor));
        drawUnscored(model, refined.results);
        model.setCurrentScore(refined.score);
        m_results = refined.results;
        if (options.refitStart)
            m_startColor = refined.startColor;
        refinedResults = refined.results;
    });
    m_refined = options.rounds;
    return wrapResults(refinedResults);
}

py::object PyRunner::refined() const
{
    return m_refined ? py::object(py::int_(*m_refined)) : py::object(py::none());
}

std::uint32_t PyRunner::seedCounter()
{
    return locked([&] { return m_runner->getModel().getSeedCounter(); });
}

py::object PyRunner::startColor() const
{
    return m_startColor ? py::object(colorTuple(*m_startColor)) : py::object(py::none());
}

void PyRunner::restore(py::handle shapes, py::handle seedCounter, py::handle score, py::handle startColor,
                       py::handle options, py::handle refined)
{
    const std::vector<ShapeResult> results = resultsArgument(shapes);
    const auto counter = static_cast<std::uint32_t>(integerArgument(seedCounter, "seed_counter", 0, 0xFFFFFFFFll));
    const double running = scoreArgument(score);
    std::optional<primova::rgba> color;
    if (!startColor.is_none()) {
        if (m_start)
            throw py::value_error("start_color cannot be given to a runner with a start picture");
        color = colorArgument(startColor, "start_color");
    }
    if (!options.is_none())
        setDefaults(options);
    if (!resultList().empty() || this->seedCounter() != 0)
        throw py::value_error("only a runner that has not stepped can be restored");
    std::optional<std::uint32_t> rounds;
    if (!refined.is_none())
        rounds = static_cast<std::uint32_t>(integerArgument(refined, "refined", 0, 100));
    const std::vector<ShapeResult> slotted = withSlots(results);
    locked([&] {
        primova::Model& model = m_runner->getModel();
        if (color)
            model.reset(premultiplied(*color));
        drawUnscored(model, slotted);
        model.setSeedCounter(counter);
        model.setCurrentScore(running);
        m_results = slotted;
    });
    if (color)
        m_startColor = color;
    m_refined = rounds;
}

py::tuple PyRunner::state()
{
    std::vector<std::uint8_t> current;
    std::uint32_t counter = 0;
    double running = 0.0;
    std::vector<ShapeResult> results;
    locked([&] {
        const primova::Bitmap& bitmap = m_runner->getCurrent();
        current.assign(bitmap.data(), bitmap.data() + bitmap.size());
        counter = m_runner->getModel().getSeedCounter();
        running = m_runner->getModel().getCurrentScore();
        results = m_results;
    });
    const py::object start = m_start ? py::object(py::bytes(reinterpret_cast<const char*>(m_start->pixels.data()),
                                                            m_start->pixels.size()))
                                     : py::object(py::none());
    const py::object startPicture =
        m_startPicture ? py::object(py::bytes(reinterpret_cast<const char*>(m_startPicture->pixels.data()),
                                              m_startPicture->pixels.size()))
                       : py::object(py::none());
    // The current image as searched (premultiplied with transparency), so
    // that it comes back bit for bit. The last two were added later: a state
    // of eleven still reads.
    return py::make_tuple(1, target(), start, m_seed, wrapResults(results),
                          py::bytes(reinterpret_cast<const char*>(current.data()), current.size()), counter, running,
                          startColor(), py::dict(m_defaults), py::dict(m_last), startPicture, refined());
}

std::unique_ptr<PyRunner> PyRunner::fromState(const py::tuple& state)
{
    if ((state.size() != 11 && state.size() != 13) || !py::isinstance<py::int_>(state[0]) || state[0].cast<int>() != 1)
        throw py::value_error("bad Runner state");
    Image target = imageArgument(state[1], "target", minimumTargetSide);
    const std::size_t bytes = std::size_t(target.width) * target.height * 4;
    std::optional<Image> start;
    if (!state[2].is_none()) {
        std::string pixels = state[2].cast<std::string>();
        if (pixels.size() != bytes)
            throw py::value_error("bad Runner state");
        start = Image{target.width, target.height, std::vector<std::uint8_t>(pixels.begin(), pixels.end())};
    }
    const auto seed = static_cast<std::uint32_t>(integerArgument(state[3], "seed", 0, 0xFFFFFFFFll));
    auto runner = std::unique_ptr<PyRunner>(new PyRunner(std::move(target), std::move(start), seed));
    const std::vector<ShapeResult> results = resultsArgument(state[4]);
    const std::string current = state[5].cast<std::string>();
    if (current.size() != bytes)
        throw py::value_error("bad Runner state");
    const auto counter = static_cast<std::uint32_t>(integerArgument(state[6], "seed_counter", 0, 0xFFFFFFFFll));
    const double running = scoreArgument(state[7]);
    if (!state[8].is_none())
        runner->m_startColor = colorArgument(state[8], "start_color");
    runner->setDefaults(state[9]);
    runner->m_last = py::dict(state[10]);
    if (state.size() == 13) {
        if (!state[11].is_none()) {
            std::string pixels = state[11].cast<std::string>();
            if (pixels.size() != bytes || !runner->m_start)
                throw py::value_error("bad Runner state");
            runner->m_startPicture =
                Image{runner->m_target.width, runner->m_target.height, std::vector<std::uint8_t>(pixels.begin(), pixels.end())};
        }
        if (!state[12].is_none())
            runner->m_refined = static_cast<std::uint32_t>(integerArgument(state[12], "refined", 0, 100));
    }
    primova::Model& model = runner->m_runner->getModel();
    std::copy(current.begin(), current.end(), model.getCurrent().data());
    model.setSeedCounter(counter);
    model.setCurrentScore(running);
    runner->m_results = runner->withSlots(results);
    return runner;
}

std::vector<ShapeResult> PyRunner::withSlots(const std::vector<ShapeResult>& results) const
{
    // Shapes read back from text have no slots; they get those a search
    // under the recorded options gives its shapes: rasterized within the
    // placement bounds, and moved within them when a refine re-climbs them.
    const primova::ImageRunnerOptions recorded =
        stepOptions(m_defaults["kinds"], m_defaults["alpha"], m_defaults["candidates"], m_defaults["mutations"],
                    m_defaults["workers"], py::int_(0), m_defaults["bounds"]);
    const primova::detail::ClipBounds b =
        primova::detail::placementBounds(recorded.placementBounds, m_target.width, m_target.height);
    std::vector<ShapeResult> slotted;
    for (const ShapeResult& result : results) {
        std::shared_ptr<primova::Shape> shape = result.shape->clone();
        if (!shape->rasterize || !shape->mutate)
            primova::detail::bindDefaultSlots(*shape, b.xMin, b.yMin, b.xMax, b.yMax);
        slotted.push_back({result.score, result.color, std::move(shape)});
    }
    return slotted;
}

std::unique_lock<std::timed_mutex> PyRunner::lockUnlessStopped(const std::atomic<bool>& stop)
{
    std::unique_lock<std::timed_mutex> lock(m_lock, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(10)))
        if (stop.load())
            throw primova::Cancelled();
    return lock;
}

std::vector<ShapeResult> PyRunner::stepOnce(primova::ImageRunnerOptions options)
{
    std::vector<ShapeResult> kept;
    // A step given up through stop leaves the runner as it was.
    runInterruptibly([&](const std::atomic<bool>& stop) {
        const std::unique_lock<std::timed_mutex> lock = lockUnlessStopped(stop);
        options.randomSeed = m_seed;
        kept = m_runner->step(options, stop);
        m_results.insert(m_results.end(), kept.begin(), kept.end());
    });
    return kept;
}

std::vector<ShapeResult> resultsOf(py::handle results)
{
    if (py::isinstance<PyRunner>(results))
        return results.cast<PyRunner&>().resultList();
    return resultsArgument(results);
}

std::uint32_t sizeArgument(py::handle value, py::handle results, const char* name, bool isWidth)
{
    if (value.is_none()) {
        if (py::isinstance<PyRunner>(results)) {
            const PyRunner& runner = results.cast<PyRunner&>();
            return isWidth ? runner.width() : runner.height();
        }
        throw py::type_error(std::string(name) + " is required unless results is a Runner");
    }
    return static_cast<std::uint32_t>(integerArgument(value, name, 0, 0xFFFFFFFFll));
}

} // namespace primovapy
