// SPDX-License-Identifier: MIT
// primova/session/session.h - one run, as every front end runs it.
//
// A Session owns the picture searched (premultiplied when it has
// transparency, see primova/session/transparency.h), the start, the run's
// options and the shapes kept. It is made with its options: a step or run
// continues with them, and a document or pickle that records them continues
// a run identically. It takes pixels, not files: decoding stays with the
// front ends.
//
//   primova::session::Session run(primova::session::targetOf(w, h, pixels), {}, options);
//   run.run({200});                          // 200 shapes kept
//   run.refine(2);
//   const auto& shapes = run.results();
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/rgba.h>
#include <primova/export.h>
#include <primova/model/model.h>
#include <primova/runner/imagerunner.h>
#include <primova/session/options.h>

namespace primova::session {

// Shapes need room: placement draws coordinates from the bounds, and a
// picture of one row or column has nothing to approximate.
constexpr std::uint32_t minSide = 2;
// Steps in a row whose shape was refused after which a run counts as
// finished, so that a count of shapes kept cannot loop for ever on a picture
// that no shape improves.
constexpr std::uint32_t maxRefusedInARow = 100;

// The picture searched, at its working size, as the search sees it.
struct Target {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // premultiplied when transparent
    bool transparent = false;
    // The picture's own size when the target is a resized copy of it (0: the
    // working size): what documents record and renders fit by default.
    std::uint32_t inputWidth = 0;
    std::uint32_t inputHeight = 0;
};
// A target from straight RGBA pixels: premultiplied when a pixel is
// translucent. Throws std::invalid_argument for a size under minSide or a
// pixel count that does not match.
PRIMOVA_API Target targetOf(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels);

// Where the search starts.
struct Start {
    enum class Kind : std::uint8_t { Average, Color, Picture };
    Kind kind = Kind::Average; // the target's average colour; transparent black with transparency
    rgba color{0, 0, 0, 255};  // straight, for Color
    // Premultiplied, at the working size, for Picture.
    std::vector<std::uint8_t> picture;
};

// Pixel bounds, columns xMin .. xMax - 1 and rows yMin .. yMax - 1.
struct ClipRect {
    std::int32_t xMin, yMin, xMax, yMax;
};

// When a run ends.
struct RunGoal {
    std::uint32_t shapes = 0;  // shapes kept
    // Above 0: this many steps, whatever they keep, in place of `shapes`
    // (and never counted as stalled).
    std::uint32_t steps = 0;
    double targetScore = -1.0; // below 0: none
    double timeLimit = 0.0;    // seconds; 0: none
    // A stop lets the current step finish (it is looked at between steps
    // only), rather than giving it up.
    bool finishStep = false;
};

struct StepReport {
    std::uint32_t steps;  // of this run
    std::uint32_t shapes; // kept by this run
    double score;
    double seconds; // since the run began
};

struct RunOutcome {
    std::vector<ShapeResult> results; // kept by this run
    std::uint32_t steps = 0;
    double seconds = 0.0;
    bool stopped = false; // by the stop flag
    bool stalled = false; // maxRefusedInARow refused in a row
};

struct RefineOutcome {
    double before; // the score before the pass
    double score;
    double seconds;
};

// The library runner's options for a step of a run with these options (the
// bounds as given, not yet checked against a picture), for searches that
// drive an ImageRunner themselves, such as a clip's frames.
PRIMOVA_API ImageRunnerOptions runnerOptions(const RunOptions& options);

class PRIMOVA_API Session {
public:
    // Throws OptionError for options checkOptions refuses or bounds under 2
    // pixels on the target, std::invalid_argument for a start picture of
    // another size.
    Session(Target target, Start start, RunOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const RunOptions& options() const;
    // The options of the steps that follow (checked as by the constructor).
    void setOptions(const RunOptions& options);

    // One step with the run's options; with a stop flag, given up with
    // Cancelled and nothing changed once it reads set (primova/cancel.h).
    std::vector<ShapeResult> step();
    std::vector<ShapeResult> step(const std::atomic<bool>& stop);
    // Steps until the goal's shapes are kept (or its steps taken), its score
    // or time is reached, maxRefusedInARow steps in a row are refused (when
    // counting shapes) or stop is set (looked at
    // between steps and within them; a step given up changes nothing).
    // onStep, when given, is called after every step.
    RunOutcome run(const RunGoal& goal, const std::function<void(const StepReport&)>& onStep = {},
                   const std::atomic<bool>* stop = nullptr);

    // Carries a recorded run on, on a session that has not stepped: the
    // shapes (bare, as read back from text, or with slots) are drawn as the
    // search drew them, then the seed counter and the running score are set,
    // so the steps that follow are those of the run that never stopped.
    // With current (the picture as searched, width x height x 4 bytes), it
    // is taken as it is instead of drawing the shapes.
    void resume(const std::vector<ShapeResult>& shapes, std::uint32_t seedCounter, double score,
                std::int32_t refined = -1, const std::uint8_t* current = nullptr);

    // The finishing pass over every shape kept, from the start the search
    // had: colours refitted, then rounds of re-climbing (a flat opaque start
    // colour is refitted too). The shapes, current image, score and start
    // colour become the refined ones; the seed state stays. Kept whole or
    // not at all when stop is set. mutationLimit 0: refineMutationFactor
    // times the run's mutations.
    RefineOutcome refine(std::uint32_t rounds, std::uint32_t mutationLimit = 0,
                         const std::atomic<bool>* stop = nullptr);
    // The same on threadLimit threads (0: all), whatever the run's threads.
    RefineOutcome refine(std::uint32_t rounds, std::uint32_t mutationLimit, std::uint32_t threadLimit,
                         const std::atomic<bool>* stop);

    const std::vector<ShapeResult>& results() const;
    double score() const;
    std::uint32_t seedCounter() const;
    // Rounds of the last refine pass (or the resumed run's), -1 for none.
    std::int32_t refined() const;
    std::uint32_t width() const;
    std::uint32_t height() const;
    // The picture's own size (Target::inputWidth, inputHeight, else the working size).
    std::uint32_t inputWidth() const;
    std::uint32_t inputHeight() const;
    bool transparent() const;
    bool startIsPicture() const;
    // The start colour, straight (the refined one after refine): the
    // average, transparent black, or the given colour; with a start picture,
    // the colour given with it.
    rgba startColor() const;
    // The picture as searched: premultiplied with transparency.
    const Bitmap& current() const;
    const Bitmap& target() const;
    // Where the outputs clip the shapes: the whole picture without bounds
    // (the shapes are drawn whole), else the placement bounds.
    ClipRect clip() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The clip of a run on a width x height working picture with the given
// bounds (empty: none), as Session::clip gives it.
PRIMOVA_API ClipRect clipRect(std::uint32_t width, std::uint32_t height, const std::vector<double>& bounds);

// The size of a picture of width x height shown with its longer side
// longerSide (0: as it is): the one rounding rule of every render.
PRIMOVA_API void fittedSize(std::uint32_t width, std::uint32_t height, std::uint32_t longerSide,
                            std::uint32_t& fittedWidth, std::uint32_t& fittedHeight);

} // namespace primova::session
