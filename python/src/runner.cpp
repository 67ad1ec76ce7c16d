// SPDX-License-Identifier: MIT
// runner.cpp - the Runner wrapper.
#include "runner.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include <primova/cancel.h>
#include <primova/document/sessionrecord.h>
#include <primova/session/transparency.h>
#include <primova/shape/shapekinds.h>

#include "constructed.h"
#include "shapes.h"
#include "weights.h"

namespace primovapy {

using primova::ShapeResult;

// Converts every Python argument before a session exists, so a bad one raises without leaving a
// half-built runner. The images stay in m_target and m_start, because restore builds a second
// session from them and state writes them out. No start colour can be given here; one arrives
// through restore or fromState.
PyRunner::PyRunner(py::handle target, py::handle start, py::handle seed, py::handle inputSize, py::handle weights,
                   py::handle weightsScale, py::handle focus)
    : m_target(imageArgument(target, "target", minimumTargetSide))
{
    // Without an input size the target counts as the original picture. Both sizes are needed
    // because the target may be a reduced copy: a 4000 x 3000 picture searched at 400 x 300 keeps
    // 4000 x 3000 here.
    std::uint32_t inputWidth = m_target.width, inputHeight = m_target.height;
    if (!inputSize.is_none())
        inputSizeArgument(inputSize, inputWidth, inputHeight);
    primova::session::RunOptions options;
    options.seed = tableInteger(seed, "seed");
    weightsArguments(options, weights, weightsScale, focus, m_target.width, m_target.height);
    if (!start.is_none()) {
        m_start = imageArgument(start, "start", minimumTargetSide);
        if (m_start->width != m_target.width || m_start->height != m_target.height)
            throw py::value_error("start must have the target's size " + std::to_string(m_target.width) + " x " +
                                  std::to_string(m_target.height) + ", got " + std::to_string(m_start->width) +
                                  " x " + std::to_string(m_start->height));
        // Has to come before startSession, which hands these pixels to the session as they are. It
        // is done here and not there because a pickled start picture is already premultiplied and
        // would otherwise be multiplied twice. The count is in pixels of four bytes each.
        primova::session::premultiplyPixels(m_start->pixels.data(), m_start->pixels.size() / 4);
    }
    startSession(std::nullopt, options, inputWidth, inputHeight);
}

// Used by fromState. It leaves m_session null, so startSession must run before anything that reads
// the session, inputWidth() and inputHeight() included. The start picture must already be
// premultiplied.
PyRunner::PyRunner(Image target, std::optional<Image> premultipliedStart, bool startKnown)
    : m_target(std::move(target)), m_start(std::move(premultipliedStart)), m_startKnown(startKnown)
{
}

std::string PyRunner::svg(const primova::session::SvgOptions& options)
{
    // The try surrounds locked, so by the time the handler runs the lock is free and the GIL is
    // held again.
    try {
        return locked([&] { return primova::session::svgDocument(*m_session, options); });
    } catch (const std::invalid_argument& e) {
        throw py::value_error(e.what());
    }
}

// Builds a fresh session in place of the current one. A start picture takes precedence over a
// colour; with neither, Start keeps its default kind. The new session is fully constructed before
// it is assigned, so when the options are refused the previous session remains. It takes no lock
// itself.
void PyRunner::startSession(std::optional<primova::rgba> color, const primova::session::RunOptions& options,
                            std::uint32_t inputWidth, std::uint32_t inputHeight)
{
    primova::session::Start start;
    if (m_start) {
        start.kind = primova::session::Start::Kind::Picture;
        start.picture = m_start->pixels;
    } else if (color) {
        start.kind = primova::session::Start::Kind::Color;
        start.color = *color;
    }
    primova::session::Target target = primova::session::targetOf(m_target.width, m_target.height, m_target.pixels);
    target.inputWidth = inputWidth;
    target.inputHeight = inputHeight;
    try {
        m_session = std::make_unique<primova::session::Session>(std::move(target), std::move(start), options);
    } catch (const primova::session::OptionError& e) {
        throw py::value_error(e.what());
    }
}

// Lays the given arguments over the session's present options and stores the result, which is why
// an option given to one step still holds for the next.
void PyRunner::takeOptions(const StepArguments& arguments)
{
    // The options are fetched under the lock but merged outside it: runOptions reads Python
    // objects and so needs the GIL, which locked gives up.
    const primova::session::RunOptions options =
        runOptions(locked([&] { return m_session->options(); }), arguments, &m_target);
    try {
        locked([&] { m_session->setOptions(options); });
    } catch (const primova::session::OptionError& e) {
        throw py::value_error(e.what());
    }
}

py::object PyRunner::step(py::handle kinds, py::handle alpha, py::handle candidates, py::handle mutations,
                          py::handle workers, py::handle threads, py::handle bounds, py::handle alphaRange,
                          py::handle palette)
{
    takeOptions({kinds, alpha, candidates, mutations, workers, threads, bounds, alphaRange, palette});
    std::vector<ShapeResult> kept = stepOnce();
    // A step that keeps nothing gives None. If it kept several shapes the caller gets the first,
    // while results() still lists what the session holds.
    return kept.empty() ? py::none() : py::cast(PyShape{kept.front()});
}

// Repeats stepOnce n times and returns the shapes kept by this call, not those of earlier ones.
// With n = 3, progress sees 1, 2 and 3 as its first argument, each after the step it counts. With
// n = 0 no step runs, yet the options are still stored and the list is empty. If progress raises
// or Ctrl-C arrives, the list is lost but the finished steps stay in the session.
std::vector<py::object> PyRunner::run(py::handle count, py::handle kinds, py::handle alpha, py::handle candidates,
                                      py::handle mutations, py::handle workers, py::handle threads,
                                      py::handle bounds, py::handle alphaRange, py::handle palette,
                                      py::handle progress)
{
    const long long n = integerArgument(count, "n", 0, 0x7FFFFFFFll);
    takeOptions({kinds, alpha, candidates, mutations, workers, threads, bounds, alphaRange, palette});
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress must be callable or None, got " + typeName(progress));
    std::vector<ShapeResult> kept;
    for (long long i = 1; i <= n; ++i) {
        for (ShapeResult& result : stepOnce())
            kept.push_back(std::move(result));
        // The step has released the runner's lock by now and the GIL is held, so the callback may
        // itself call methods such as score() or current() without waiting on its own thread.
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
    return locked([&] { return m_session->score(); });
}

py::array_t<std::uint8_t> PyRunner::current()
{
    // The bitmap belongs to the session and a later step may change it, so its bytes are copied
    // while the lock is held. Unpremultiplying then works on the copy and leaves the search's own
    // picture untouched.
    std::vector<std::uint8_t> pixels = locked([&] {
        const primova::Bitmap& bitmap = m_session->current();
        return std::vector<std::uint8_t>(bitmap.data(), bitmap.data() + bitmap.size());
    });
    // The search's picture may be premultiplied; the caller gets it straight.
    primova::session::unpremultiplyPixels(pixels.data(), pixels.size() / 4);
    return imageToArray(m_target.width, m_target.height, pixels);
}

py::array_t<std::uint8_t> PyRunner::target() const
{
    // Needs no lock: m_target is set on construction and no method writes it afterwards.
    return imageToArray(m_target.width, m_target.height, m_target.pixels);
}

std::vector<ShapeResult> PyRunner::resultList()
{
    // The lambda returns by value, so the caller holds a list of its own that later steps do not
    // alter.
    return locked([&] { return m_session->results(); });
}

std::vector<py::object> PyRunner::results()
{
    return wrapResults(resultList());
}

// The score goes through Python's own str of a float, so 0.5 reads as 0.5, where std::to_string
// would give 0.500000.
std::string PyRunner::repr()
{
    return "<primova.Runner " + std::to_string(width()) + "x" + std::to_string(height()) + ", " +
           std::to_string(resultList().size()) + " shapes, score " + std::string(py::str(py::float_(score()))) + ">";
}

std::uint32_t PyRunner::seed()
{
    return locked([&] { return m_session->options().seed; });
}

void PyRunner::setSeed(py::handle seed)
{
    const std::uint32_t value = tableInteger(seed, "seed");
    // Reading, changing and storing happen under one hold of the lock, so no other thread's option
    // change can fall in between and be overwritten. The seed was converted beforehand, while the
    // GIL was still held.
    locked([&] {
        primova::session::RunOptions options = m_session->options();
        options.seed = value;
        m_session->setOptions(options);
    });
}

py::dict PyRunner::options()
{
    // As the document records them, without what belongs to the whole run.
    const std::string text =
        locked([&] { return primova::document::optionsMember(primova::document::recordOf(*m_session)); });
    // The text was made under the lock without the GIL; parsing it creates Python objects, so it
    // waits until locked has returned.
    py::dict used = py::module_::import("json").attr("loads")(text);
    // The check for the key matters because deleting a missing one would leave a KeyError pending
    // in the interpreter.
    for (const char* name : {"seed", "refine"})
        if (used.contains(name))
            PyDict_DelItemString(used.ptr(), name);
    return pythonSpelling(used);
}

// The options a dict names (those of options()), over the defaults.
static primova::session::RunOptions optionsOfDict(py::handle given, std::uint32_t seed)
{
    if (!py::isinstance<py::dict>(given))
        throw py::type_error("options must be a dict, got " + typeName(given));
    const py::dict d = py::reinterpret_borrow<py::dict>(given);
    // A key the dict lacks becomes an unset option, so the default in base stands. Keys not asked
    // for below are ignored, among them weights, which the callers fill in themselves.
    const auto member = [&](const char* name) { return d.contains(name) ? d[name] : unsetOption(); };
    primova::session::RunOptions base;
    base.seed = seed;
    // The values go in by position, in the same order as in takeOptions. The sixth place is
    // threads, which is left unset whatever the dict holds.
    return runOptions(base,
                      {member("kinds"), member("alpha"), member("candidates"), member("mutations"), member("workers"),
                       unsetOption(), member("bounds"), member("alpha_range"), member("palette")},
                      nullptr);
}

// Checks its arguments, refines under the lock in a way Ctrl-C can end, and returns the whole list
// of results rather than just the shapes that changed.
std::vector<py::object> PyRunner::refine(py::handle rounds, py::handle mutations, py::handle threads)
{
    const auto count = static_cast<std::uint32_t>(
        integerArgument(rounds, "rounds", 0, primova::session::maxRefineRounds));
    // 0: the session's, three times the run's failure limit, as the tool's --refine.
    const std::uint32_t limit =
        mutations.is_none() ? 0u : static_cast<std::uint32_t>(integerArgument(mutations, "mutations", 1, 0xFFFFFFFFll));
    const std::uint32_t threadLimit = tableInteger(threads, "threads");
    if (!m_startKnown)
        throw py::value_error("this runner does not know its start picture any more (it was pickled by an older "
                              "version), so it cannot be refined");
    // Uses lockUnlessStopped instead of locked, so that an interrupt also ends the wait when
    // another thread is in the middle of a long step. The same flag goes on to the session to end
    // the work itself.
    runInterruptibly([&](const std::atomic<bool>& stop) {
        const std::unique_lock<std::timed_mutex> lock = lockUnlessStopped(stop);
        m_session->refine(count, limit, threadLimit, &stop);
    });
    return results();
}

py::object PyRunner::refined()
{
    // A negative count stands for no refine and becomes None; 0 is a real answer and stays 0.
    const std::int32_t rounds = locked([&] { return m_session->refined(); });
    return rounds < 0 ? py::object(py::none()) : py::object(py::int_(rounds));
}

std::uint32_t PyRunner::seedCounter()
{
    return locked([&] { return m_session->seedCounter(); });
}

py::object PyRunner::startColor()
{
    // A runner started from a picture has no start colour to report, and restore accordingly
    // refuses one for it.
    if (m_start)
        return py::none();
    return colorTuple(locked([&] { return m_session->startColor(); }));
}

// Carries a recorded run on in a new runner. The Python arguments are all converted and checked
// before startSession replaces the session, so a bad one leaves the runner as it was.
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
    const primova::session::RunOptions current = locked([&] { return m_session->options(); });
    // With None the runner's present options are kept whole. A dict is laid over the defaults
    // instead, so a key it omits falls back to the default and not to the runner's present value;
    // the seed is still the runner's.
    primova::session::RunOptions recorded = options.is_none() ? current : optionsOfDict(options, seed());
    // The weights are the runner's own, given when it was made.
    recorded.weights = current.weights;
    recorded.weightsName = current.weightsName;
    recorded.weightsScale = current.weightsScale;
    recorded.focus = current.focus;
    // Both conditions must hold: no shapes and a seed counter of 0.
    if (!resultList().empty() || this->seedCounter() != 0)
        throw py::value_error("only a runner that has not stepped can be restored");
    // -1 marks a run without a refine, which refined() reports as None; a given 0 is kept apart
    // from it.
    std::int32_t rounds = -1;
    if (!refined.is_none())
        rounds = static_cast<std::int32_t>(integerArgument(refined, "refined", 0, primova::session::maxRefineRounds));
    // The input size is read from the old session before the call replaces it, so it survives the
    // restore.
    startSession(color ? color : std::optional<primova::rgba>(), recorded, inputWidth(), inputHeight());
    locked([&] { m_session->resume(results, counter, running, rounds); });
}

void PyRunner::nameWeights(const std::string& name)
{
    // The test for a mask and the renaming share one hold of the lock; the flag carries the
    // outcome out so that the error is raised after the lock is released.
    const bool masked = locked([&] {
        primova::session::RunOptions options = m_session->options();
        if (options.weights.empty())
            return false;
        options.weightsName = name;
        m_session->setOptions(options);
        return true;
    });
    if (!masked)
        throw py::value_error("the runner has no weights= mask to name");
}

// Packs the runner into a tuple of fifteen that fromState reads by position: format number,
// target, start picture, seed, shapes, current pixels, seed counter, score, start colour, options
// twice, start picture if known, refine rounds, input size, weights. Adding or moving a member
// means changing the accepted sizes and the indexes there.
py::tuple PyRunner::state()
{
    std::vector<std::uint8_t> current;
    std::uint32_t counter = 0;
    double running = 0.0;
    std::vector<ShapeResult> results;
    // These four values are taken under a single hold of the lock so that they describe the same
    // moment. With separate calls, a step in another thread could pair an old picture with a new
    // counter.
    locked([&] {
        const primova::Bitmap& bitmap = m_session->current();
        current.assign(bitmap.data(), bitmap.data() + bitmap.size());
        counter = m_session->seedCounter();
        running = m_session->score();
        results = m_session->results();
    });
    // Written as stored, already premultiplied, which is what fromState passes on to the private
    // constructor.
    const py::object start =
        m_start ? py::object(py::bytes(reinterpret_cast<const char*>(m_start->pixels.data()), m_start->pixels.size()))
                : py::object(py::none());
    const py::dict options = this->options();
    const py::tuple weights = weightsState(locked([&] { return m_session->options(); }));
    // The current image as searched (premultiplied with transparency), so
    // that it comes back bit for bit; the start picture as it was, twice
    // (the second place is where the last two members read it). A state of
    // eleven, without them, still reads.
    return py::make_tuple(1, target(), start, seed(), wrapResults(results),
                          py::bytes(reinterpret_cast<const char*>(current.data()), current.size()), counter, running,
                          startColor(), options, options, m_startKnown ? start : py::object(py::none()), refined(),
                          inputSize(), weights);
}

std::unique_ptr<PyRunner> PyRunner::fromState(const py::tuple& state)
{
    // The first member must be the integer 1, and its type is tested before the cast. A state of
    // twelve is refused because the members at 11 and 12 come as a pair.
    if ((state.size() != 11 && state.size() != 13 && state.size() != 14 && state.size() != 15) ||
        !py::isinstance<py::int_>(state[0]) ||
        state[0].cast<int>() != 1)
        throw py::value_error("bad Runner state");
    Image target = imageArgument(state[1], "target", minimumTargetSide);
    // Widening the first factor makes the whole product std::size_t. Where that has 64 bits, 40000
    // x 40000 x 4 gives 6400000000, which 32 bits could not hold.
    const std::size_t bytes = std::size_t(target.width) * target.height * 4;
    const auto pixelsOf = [&](py::handle value) {
        const std::string pixels = value.cast<std::string>();
        if (pixels.size() != bytes)
            throw py::value_error("bad Runner state");
        return Image{target.width, target.height, std::vector<std::uint8_t>(pixels.begin(), pixels.end())};
    };
    // The start as it was: from a state of eleven only the painted picture.
    std::optional<Image> start;
    bool startKnown = true;
    // Member 11 is the known start picture. If it is None while member 2 holds a picture, the
    // start is unknown, even in a state of fifteen: state() writes exactly that for a runner whose
    // start was already unknown, so the mark survives repeated pickling. If both are None, the run
    // began from a colour and counts as known.
    if (state.size() >= 13 && !state[11].is_none())
        start = pixelsOf(state[11]);
    else if (!state[2].is_none()) {
        start = pixelsOf(state[2]);
        startKnown = false;
    }
    const auto seed = static_cast<std::uint32_t>(integerArgument(state[3], "seed", 0, 0xFFFFFFFFll));
    // Plain new, because std::make_unique cannot reach a private constructor. The target's pixels
    // move into the runner, so later code takes the size from runner->m_target.
    auto runner = std::unique_ptr<PyRunner>(new PyRunner(std::move(target), std::move(start), startKnown));
    const std::vector<ShapeResult> results = resultsArgument(state[4]);
    const Image current = pixelsOf(state[5]);
    const auto counter = static_cast<std::uint32_t>(integerArgument(state[6], "seed_counter", 0, 0xFFFFFFFFll));
    const double running = scoreArgument(state[7]);
    std::optional<primova::rgba> color;
    if (!state[8].is_none())
        color = colorArgument(state[8], "start_color");
    // A state of eleven or thirteen, from before the input size was kept.
    std::uint32_t inputWidth = runner->m_target.width, inputHeight = runner->m_target.height;
    if (state.size() >= 14)
        inputSizeArgument(state[13], inputWidth, inputHeight);
    // The run's options: those its steps last used, and its weights (from
    // a state of fifteen).
    primova::session::RunOptions options = optionsOfDict(state[10], seed);
    // Must follow optionsOfDict, which builds the options anew and leaves the weights at their
    // defaults. Shorter states keep those defaults.
    if (state.size() == 15)
        weightsFromState(options, state[14], runner->m_target.width, runner->m_target.height);
    runner->startSession(color, options, inputWidth, inputHeight);
    std::int32_t rounds = -1;
    if (state.size() >= 13 && !state[12].is_none())
        rounds = static_cast<std::int32_t>(integerArgument(state[12], "refined", 0, primova::session::maxRefineRounds));
    // The session has to exist first. Unlike restore, this also hands over the saved picture. No
    // lock is taken, as no other thread can know this runner yet.
    runner->m_session->resume(results, counter, running, rounds, current.pixels.data());
    return runner;
}

// Tries for the lock in waits of 10 milliseconds and looks at stop after each failed try, so a set
// flag is noticed soon. If the lock is free it is taken even when stop is already set; the work
// that follows receives the flag too. The caller owns the returned lock and holds it until its
// scope ends.
std::unique_lock<std::timed_mutex> PyRunner::lockUnlessStopped(const std::atomic<bool>& stop)
{
    std::unique_lock<std::timed_mutex> lock(m_lock, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(10)))
        if (stop.load())
            throw primova::Cancelled();
    return lock;
}

// Runs one search step and returns the shapes it kept, possibly none. If stop is set while waiting
// for the lock, the exception leaves before any step has begun.
std::vector<ShapeResult> PyRunner::stepOnce()
{
    std::vector<ShapeResult> kept;
    // A step given up through stop leaves the runner as it was.
    runInterruptibly([&](const std::atomic<bool>& stop) {
        const std::unique_lock<std::timed_mutex> lock = lockUnlessStopped(stop);
        kept = m_session->step(stop);
    });
    return kept;
}

std::vector<ShapeResult> resultsOf(py::handle results)
{
    // Anything other than a Runner is read as a sequence of shapes by resultsArgument.
    if (py::isinstance<PyRunner>(results))
        return constructedIn<PyRunner>(results, runnerName).resultList();
    return resultsArgument(results);
}

std::uint32_t sizeArgument(py::handle value, py::handle results, const char* name, bool isWidth)
{
    // An explicit value wins even when results is a Runner. For a runner of 640 x 480, None gives
    // 640 with isWidth and 480 without; None with plain results raises TypeError naming the
    // argument. The size taken is the target's, not the input picture's.
    if (value.is_none()) {
        if (py::isinstance<PyRunner>(results)) {
            const PyRunner& runner = constructedIn<PyRunner>(results, runnerName);
            return isWidth ? runner.width() : runner.height();
        }
        throw py::type_error(std::string(name) + " is required unless results is a Runner");
    }
    return static_cast<std::uint32_t>(integerArgument(value, name, 0, 0xFFFFFFFFll));
}

} // namespace primovapy
