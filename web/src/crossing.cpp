// SPDX-License-Identifier: MIT
// crossing.cpp - the step's options read and the kept shape made, each in
// one call into JavaScript.
#include "crossing.h"

#include <emscripten/emscripten.h>

// Returns the bits of PlainStepOptions::given, or -1 for the full checks.
// Reads the members as the full checks do (options[name], the prototype's
// too) and the unknown names as they do (Object.keys).
EM_JS(int, primova_read_step_options, (emscripten::EM_VAL handle, double* integers, char* text, std::uint32_t room), {
    const options = Emval.toValue(handle);
    if (options === undefined || options === null)
        return 0;
    if (typeof options !== "object" || Array.isArray(options))
        return -1;
    const names = ["alpha", "candidates", "mutations", "workers", "threads"];
    for (const key of Object.keys(options))
        if (key !== "kinds" && key !== "bounds" && names.indexOf(key) < 0)
            return -1;
    let given = 0;
    const kinds = options.kinds;
    if (kinds !== undefined) {
        // The closing zero needs a byte too: with room for 256, the longest string taken has 255
        // characters.
        if (typeof kinds !== "string" || kinds.length >= room)
            return -1;
        for (let i = 0; i < kinds.length; ++i) {
            const code = kinds.charCodeAt(i);
            // Within this range a character is one byte, and no zero can cut the text short on the
            // C++ side.
            if (code < 32 || code > 126)
                return -1;
            HEAPU8[text + i] = code;
        }
        HEAPU8[text + kinds.length] = 0;
        given |= 1;
    }
    const bounds = options.bounds;
    if (bounds !== undefined) {
        // Null needs no data beyond its bit; an array of bounds is left to the full checks.
        if (bounds !== null)
            return -1;
        given |= 2;
    }
    for (let i = 0; i < names.length; ++i) {
        const value = options[names[i]];
        if (value === undefined)
            continue;
        // Lets every number through, NaN and fractions included, so the value still needs
        // checking. alpha as "auto" is a string and ends here.
        if (typeof value !== "number")
            return -1;
        // HEAPF64 is indexed in doubles, hence the byte address divided by 8.
        HEAPF64[(integers >> 3) + i] = value;
        // alpha is bit 4, candidates 8, up to threads at 64: {bounds: null, candidates: 50} gives
        // 2 | 8 = 10. The sum stays at 127 or below, so it can't be mistaken for -1.
        given |= 4 << i;
    }
    return given;
});

// Copies kind and data out of the module's memory, so neither has to outlive the call. The last
// colour shift is unsigned: a signed one would make an alpha of 128 or more negative.
EM_JS(emscripten::EM_VAL, primova_shape_value,
      (const char* kind, std::uint32_t type, const float* data, std::uint32_t count, std::uint32_t rgba,
       double score),
      {
          let name = "";
          for (let at = kind; HEAPU8[at] !== 0; ++at)
              name += String.fromCharCode(HEAPU8[at]);
          const values = [];
          for (let i = 0; i < count; ++i)
              values.push(HEAPF32[(data >> 2) + i]);
          const color = [rgba & 255, (rgba >>> 8) & 255, (rgba >>> 16) & 255, rgba >>> 24];
          return Emval.toHandle({kind: name, type: type, data: values, color: color, score: score});
      });

#if defined(__EMSCRIPTEN_PTHREADS__)
EM_JS(int, primova_ready_workers, (), {
    return PThread.unusedWorkers.filter(function(worker) { return worker.loaded; }).length;
});
#endif

namespace primovaweb {

// Must keep the order of names in primova_read_step_options, which sets both the slot in integers
// and the bit.
const char* const integerNames[5] = {"alpha", "candidates", "mutations", "workers", "threads"};

namespace {

// The longest kinds string read here; a longer one takes the full checks.
constexpr std::uint32_t kindsTextRoom = 256;

} // namespace

bool readPlainStepOptions(const emscripten::val& options, PlainStepOptions& out)
{
    char text[kindsTextRoom];
    // text starts uninitialised and is read below only when the kinds bit says it was filled and
    // closed. On a refusal, integers may be partly written while given keeps its old value.
    const int given = primova_read_step_options(options.as_handle(), out.integers, text, kindsTextRoom);
    if (given < 0)
        return false;
    out.given = static_cast<std::uint32_t>(given);
    if (out.given & PlainStepOptions::kinds)
        out.kindsText = text;
    return true;
}

emscripten::val shapeValue(const char* kind, std::uint32_t type, const float* data, std::size_t count,
                           primova::rgba color, double score)
{
    // Red goes in the lowest byte, as the script unpacks it: (255, 128, 0, 255) becomes
    // 0xFF0080FF.
    const std::uint32_t rgba = std::uint32_t(color.r) | std::uint32_t(color.g) << 8 | std::uint32_t(color.b) << 16 |
                               std::uint32_t(color.a) << 24;
    // Adopts the reference toHandle made, so the object is released with the val.
    return emscripten::val::take_ownership(
        primova_shape_value(kind, type, data, static_cast<std::uint32_t>(count), rgba, score));
}

std::uint32_t readyWorkers()
{
#if defined(__EMSCRIPTEN_PTHREADS__)
    // A count for this moment only. Runner::threadLimit adds the calling thread: 3 ready workers
    // allow 4 threads.
    return static_cast<std::uint32_t>(primova_ready_workers());
#else
    return 0;
#endif
}

} // namespace primovaweb
