// SPDX-License-Identifier: MIT
// runner.h - the Runner of the JavaScript API: the session's run, written
// as the tool's shape document and SVG.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <emscripten/val.h>

#include <primova/primova.h>

#include "arguments.h"
#include "working.h"

namespace primovaweb {

class Runner {
public:
    // pixels: width * height RGBA bytes, straight alpha; options: {seed,
    // start}, start an [r, g, b, a] colour or a picture of the same size.
    Runner(const val& pixels, const val& width, const val& height, const val& options);

    // Options given become the run's: the steps that follow and the
    // document continue with them.
    val step(const val& options);
    val run(const val& count, const val& options, const val& onProgress);

    double score() const { return m_session->score(); }
    val current() const;
    val results() const;
    // Reads that a step loop makes every step, so they copy no list.
    std::uint32_t shapeCount() const { return static_cast<std::uint32_t>(m_session->results().size()); }
    val lastShape() const;
    std::uint32_t width() const { return m_session->width(); }
    std::uint32_t height() const { return m_session->height(); }
    std::uint32_t seed() const { return m_session->options().seed; }
    void setSeed(const val& seed);
    std::uint32_t seedCounter() const { return m_session->seedCounter(); }
    // The run's options.
    val options() const;

    std::string toSVG(const val& options) const;
    // The shapes drawn anew on the start colour at {width, height} (default
    // the runner's size), as the tool draws its PNG: straight RGBA.
    val render(const val& options) const;
    std::string toDocument(const val& options) const;
    static std::unique_ptr<Runner> fromDocument(const val& document, const val& pixels, const val& width,
                                                const val& height, const val& options);

private:
    Runner() = default;
    void takeOptions(const val& options);
    std::uint32_t threadLimit(std::uint32_t requested);

    std::unique_ptr<primova::session::Session> m_session;
    std::uint32_t m_threads = 0;        // asked for; the session runs on what threadLimit allows
    std::uint32_t m_poolThreads = 1;    // of the model's pool, the caller's included
    KindsMemo m_kinds;                  // the last kinds string given
};

} // namespace primovaweb
