// SPDX-License-Identifier: MIT
// weights.cpp - a Runner's weights.
#include "weights.h"

#include <emscripten/val.h>

#include <primova/session/weights.h>

#include "arguments.h"

namespace primovaweb {

// An undefined argument gives an empty vector, which weightsOptions takes as no mask.
std::vector<std::uint8_t> maskArgument(const val& weights, std::uint32_t width, std::uint32_t height)
{
    if (weights.isUndefined())
        return {};
    if (!isUint8Array(weights))
        typeError("weights must be a Uint8Array or Uint8ClampedArray of width * height greys, got " +
                  describe(weights));
    const std::size_t count = std::size_t{width} * height;
    // Compared as a double, so the number from JavaScript is not narrowed first; a 4 x 3 target
    // needs exactly 12.
    const double length = weights["length"].as<double>();
    if (length != static_cast<double>(count))
        rangeError("weights must hold width * height = " + std::to_string(count) + " greys for " +
                   std::to_string(width) + " x " + std::to_string(height) + " pixels, got " + primova::session::numberText(length));
    std::vector<std::uint8_t> greys(count);
    // The view aliases the vector's own memory, so JavaScript's set fills greys directly. It is
    // used at once, since growing the WebAssembly memory would detach it, and the length check
    // above ensures that the source fits.
    val(emscripten::typed_memory_view(count, greys.data())).call<void>("set", weights);
    return greys;
}

void weightsOptions(const val& options, std::uint32_t width, std::uint32_t height,
                    primova::session::RunOptions& run)
{
    const val scale = member(options, "weightsScale");
    if (!scale.isUndefined()) {
        // The limits come from the session's option table, so they are not repeated here.
        const primova::session::OptionInfo& info = primova::session::optionInfo("weights_scale");
        run.weightsScale = static_cast<std::uint32_t>(integerArgument(scale, "weightsScale", info.min, info.max));
    }
    const val focus = member(options, "focus");
    if (!focus.isUndefined()) {
        if (!focus.isString())
            typeError("focus must be 'centre', got " + describe(focus));
        // An OptionError from the parser is passed on to JavaScript as a range error with its
        // text.
        try {
            run.focus = primova::session::focusOfText(focus.as<std::string>());
        } catch (const primova::session::OptionError& e) {
            rangeError(e.what());
        }
    }
    // Unlike scale and focus, which keep the run's value when absent, weights is assigned on each
    // call, so leaving it out empties the mask.
    run.weights = maskArgument(member(options, "weights"), width, height);
    if (!run.weights.empty())
        run.weightsName = "array";
}

} // namespace primovaweb
