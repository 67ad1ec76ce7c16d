// SPDX-License-Identifier: MIT
// runner.h - the Runner of the JavaScript API: a library ImageRunner over
// pictures it owns, its options remembered from step to step, and its run
// written as the tool's shape document.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <emscripten/val.h>

#include <primova/primova.h>

#include "arguments.h"

namespace primovaweb {

// The options of a step that the shapes depend on, and that a document records.
struct SearchOptions {
    primova::ShapeTypes kinds = primova::allShapeKinds;
    std::uint32_t alpha = 128;
    std::uint32_t candidates = 50;
    std::uint32_t mutations = 100;
    std::uint32_t workers = defaultWorkers;
    std::vector<double> bounds; // empty or x1, y1, x2, y2 in percent
};

class Runner {
public:
    // pixels: width * height RGBA bytes, straight alpha; options: {seed,
    // start}, start an [r, g, b, a] colour or a picture of the same size.
    Runner(const val& pixels, const val& width, const val& height, const val& options);

    val step(const val& options);
    val run(const val& count, const val& options, const val& onProgress);

    double score() const;
    val current() const;
    val results() const;
    // Reads that a step loop makes every step, so they copy no list.
    std::uint32_t shapeCount() const { return static_cast<std::uint32_t>(m_results.size()); }
    val lastShape() const;
    std::uint32_t width() const { return m_target.width; }
    std::uint32_t height() const { return m_target.height; }
    std::uint32_t seed() const { return m_seed; }
    void setSeed(const val& seed);
    std::uint32_t seedCounter() const;
    // The options of the last step, or those of the next before any.
    val options() const;

    std::string toSVG(const val& options) const;
    // The shapes drawn anew on the start colour at {width, height} (default
    // the runner's size), as the tool draws its PNG: straight RGBA.
    val render(const val& options) const;
    std::string toDocument(const val& options) const;
    static std::unique_ptr<Runner> fromDocument(const val& document, const val& pixels, const val& width,
                                                const val& height, const val& options);

private:
    Runner(Image target, std::optional<Image> premultipliedStart, std::uint32_t seed);
    void setUp();
    SearchOptions resolve(const val& options, std::uint32_t& threads) const;
    std::vector<primova::ShapeResult> stepOnce(const SearchOptions& options, std::uint32_t threads);
    std::uint32_t threadLimit(std::uint32_t requested, std::uint32_t searches);

    Image m_target;                     // as given
    Image m_search;                     // premultiplied, when the target has transparency
    bool m_transparent = false;
    bool m_givenPremultiplied = false;  // the pixels given are the search's, premultiplied
    std::optional<Image> m_start;       // premultiplied
    std::optional<primova::rgba> m_startColor; // straight, when there is no start picture
    std::uint32_t m_seed = 0;
    std::unique_ptr<primova::ImageRunner> m_runner;
    std::vector<primova::ShapeResult> m_results;
    SearchOptions m_defaults;           // of steps that leave an option out
    SearchOptions m_last;               // of the last step
    std::uint32_t m_poolThreads = 1;    // of the model's pool, the caller's included
};

// The working picture of a decoded picture, as the tool makes it of a PNG:
// {pixels, width, height}, straight alpha; options: {size}, the longer side
// (the tool's 512 by default, 0 for the whole size).
val workingPicture(const val& pixels, const val& width, const val& height, const val& options);

// The nine kinds' names, ascending code.
val kindNames();

} // namespace primovaweb
