// SPDX-License-Identifier: MIT
// bindings.cpp - the module's JavaScript API (embind): Runner,
// workingPicture, kinds and version. Arguments left out arrive as
// undefined, so every arity is registered; errors reach JavaScript as
// TypeError and RangeError once the C++ frames have unwound.
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include <emscripten/bind.h>

#include <primova/version.h>

#include "animation.h"
#include "arguments.h"
#include "runner.h"

namespace primovaweb {
namespace {

using emscripten::val;

// Runs f, turning the errors it raises into JavaScript ones.
template <typename F>
auto guarded(F&& f) -> decltype(f())
{
    // Both outlive the try block because the JavaScript error is made after the handlers have
    // ended and the caught exception is gone. type is a bare pointer, so it has to point at a
    // string that outlives the exception, as a literal does.
    const char* type = nullptr;
    std::string message;
    try {
        return f();
    } catch (const ArgumentError& e) {
        // ArgumentError does not derive from std::exception, so without a handler of its own it
        // would pass the ones below and leave as a C++ exception.
        type = e.type;
        message = e.message;
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the std::exception one: bad_alloc derives from it and
        // would otherwise come out as a plain Error.
        type = "RangeError";
        message = "out of memory";
    } catch (const std::exception& e) {
        type = "Error";
        message = e.what();
    }
    // type is the name of a global JavaScript constructor, so this is new TypeError(message) or
    // the like. The text is copied into a JavaScript string here, which lets message be emptied
    // next.
    val error = val::global(type).new_(val(message));
    // The JavaScript exception may leave this frame without running its destructors, so the heap
    // buffer is given back by hand. clear() alone would keep the capacity.
    message.clear();
    message.shrink_to_fit();
    error.throw_();
}

// Stands in for each argument a short call leaves out, so new Runner(p, w) takes the same path as
// new Runner(p, w, undefined, undefined) and meets the same checks.
const val none = val::undefined();

std::shared_ptr<Runner> makeRunner(const val& pixels, const val& width, const val& height, const val& options)
{
    // Capturing by reference holds because guarded calls the lambda before it returns and does not
    // store it.
    return guarded([&] { return std::make_shared<Runner>(pixels, width, height, options); });
}

std::shared_ptr<Runner> fromDocument(const val& document, const val& pixels, const val& width, const val& height,
                                     const val& options)
{
    return guarded([&] {
        // Moves the runner out of its unique_ptr into the holder type registered for the class, so
        // a resumed runner has the same kind of owner as a constructed one.
        return std::shared_ptr<Runner>(Runner::fromDocument(document, pixels, width, height, options));
    });
}

std::shared_ptr<AnimatedWebP> makeAnimation(const val& width, const val& height)
{
    return guarded([&] { return std::make_shared<AnimatedWebP>(width, height); });
}

// One copy of the error handling for the calls that run once a download.
val guardedOnce(const std::function<val()>& f)
{
    // f has one fixed type here, so guarded is instantiated once for these callers, at the price
    // of an indirect call. step and run pass their lambdas straight to guarded and get an
    // instantiation each.
    return guarded(f);
}

val addFrame(AnimatedWebP& animation, const val& pixels, const val& delayMs)
{
    return guardedOnce([&] {
        animation.addFrame(pixels, delayMs);
        // guardedOnce takes a function that gives a val, so a call without a result hands back
        // undefined.
        return val::undefined();
    });
}

} // namespace
} // namespace primovaweb

// embind picks an overload by the number of arguments alone, not by their types, so each count has
// its own lambda and no name may register the same count twice. A new optional argument needs one
// more overload, with none passed on by the shorter ones.
EMSCRIPTEN_BINDINGS(primova)
{
    using namespace emscripten;
    using namespace primovaweb;

    // JavaScript holds a runner through a shared_ptr and gives up its share with delete(). The
    // seed setter goes through guarded like the methods, so assigning a bad seed throws, and the
    // runner keeps its old one.
    class_<Runner>("Runner")
        .smart_ptr<std::shared_ptr<Runner>>("Runner")
        .constructor(optional_override([] { return makeRunner(none, none, none, none); }))
        .constructor(optional_override([](val p) { return makeRunner(p, none, none, none); }))
        .constructor(optional_override([](val p, val w) { return makeRunner(p, w, none, none); }))
        .constructor(optional_override([](val p, val w, val h) { return makeRunner(p, w, h, none); }))
        .constructor(optional_override([](val p, val w, val h, val o) { return makeRunner(p, w, h, o); }))
        .function("step", optional_override([](Runner& r) { return guarded([&] { return r.step(none); }); }))
        .function("step", optional_override([](Runner& r, val o) { return guarded([&] { return r.step(o); }); }))
        .function("run", optional_override([](Runner& r) { return guarded([&] { return r.run(none, none, none); }); }))
        .function("run", optional_override([](Runner& r, val n) { return guarded([&] { return r.run(n, none, none); }); }))
        .function("run", optional_override([](Runner& r, val n, val o) {
                      return guarded([&] { return r.run(n, o, none); });
                  }))
        .function("run", optional_override([](Runner& r, val n, val o, val p) {
                      // onProgress is called while run is still on the stack. What it throws in
                      // JavaScript matches none of guarded's handlers and reaches the caller as it
                      // was thrown.
                      return guarded([&] { return r.run(n, o, p); });
                  }))
        .function("toSVG", optional_override([](const Runner& r) { return guarded([&] { return r.toSVG(none); }); }))
        .function("toSVG", optional_override([](const Runner& r, val o) { return guarded([&] { return r.toSVG(o); }); }))
        .function("render", optional_override([](const Runner& r) { return guarded([&] { return r.render(none); }); }))
        .function("render", optional_override([](const Runner& r, val o) { return guarded([&] { return r.render(o); }); }))
        .function("toDocument",
                  optional_override([](const Runner& r) { return guarded([&] { return r.toDocument(none); }); }))
        .function("toDocument",
                  optional_override([](const Runner& r, val o) { return guarded([&] { return r.toDocument(o); }); }))
        .property("score", &Runner::score)
        .property("current", &Runner::current)
        .property("results", &Runner::results)
        .property("shapeCount", &Runner::shapeCount)
        .property("lastShape", &Runner::lastShape)
        .property("width", &Runner::width)
        .property("height", &Runner::height)
        .property("seed", &Runner::seed,
                  optional_override([](Runner& r, val seed) { guarded([&] { r.setSeed(seed); }); }))
        .property("seedCounter", &Runner::seedCounter)
        .property("options", &Runner::options)
        .class_function("fromDocument", optional_override([](val d, val p, val w, val h) {
                            // class_function puts this on Runner itself, as
                            // Runner.fromDocument(...), since there is no runner yet to call it
                            // on.
                            return fromDocument(d, p, w, h, none);
                        }))
        .class_function("fromDocument", optional_override([](val d, val p, val w, val h, val o) {
                            return fromDocument(d, p, w, h, o);
                        }));

    class_<AnimatedWebP>("AnimatedWebP")
        .smart_ptr<std::shared_ptr<AnimatedWebP>>("AnimatedWebP")
        .constructor(optional_override([] { return makeAnimation(none, none); }))
        .constructor(optional_override([](val w) { return makeAnimation(w, none); }))
        .constructor(optional_override([](val w, val h) { return makeAnimation(w, h); }))
        .function("addFrame", optional_override([](AnimatedWebP& a) { return addFrame(a, none, none); }))
        .function("addFrame", optional_override([](AnimatedWebP& a, val p) { return addFrame(a, p, none); }))
        .function("addFrame", optional_override([](AnimatedWebP& a, val p, val d) { return addFrame(a, p, d); }))
        .function("finish", optional_override([](AnimatedWebP& a) { return guardedOnce([&] { return a.finish(); }); }));

    function("workingPicture", optional_override([](val p, val w, val h) {
                 return guarded([&] { return workingPicture(p, w, h, none); });
             }));
    function("workingPicture", optional_override([](val p, val w, val h, val o) {
                 return guarded([&] { return workingPicture(p, w, h, o); });
             }));
    function("kinds", &kindNames);
    // std::string is a type embind turns into a JavaScript string; a raw character pointer would
    // not bind this way.
    function("version", optional_override([] { return std::string(primova::versionString()); }));
}
