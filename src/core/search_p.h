// SPDX-License-Identifier: MIT
// search_p.h - one worker's search, as the model runs it.
//
// searchBestState is bestHillClimbState with its settings in one value, its
// shapes placed by the library's own placement or made by a caller's
// creator, and an optional scratch image: with no energy function the
// candidates are scored without one (the default energy never lets anyone
// see it), so the buffer may be null; a caller's energy function gets
// *buffer, which must then exist. A step runs its searches as SearchTasks,
// which the threads take up batch by batch.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <primova/base/bitmap.h>
#include <primova/core/energy.h>
#include <primova/core/state.h>
#include <primova/shape/shape.h>

#include "commonutil/stop_p.h"
#include "core/scoring_p.h"
#include "shape/placement_p.h"

namespace primova {
namespace core {
namespace detail {

struct SharedDrafts;
struct DraftChannel;

// What decides a search, besides its seed and its callables.
struct SearchSettings {
    std::uint8_t alpha;
    std::uint32_t candidateCount;
    std::uint32_t mutationLimit;
    // How each shape's colour is chosen (scoring_p.h): its own alpha, or a
    // palette entry. Only with the default energy.
    ColorRule colors = {};
};

// The images a search reads, the score of the current one, and the scratch
// image a caller's energy function writes (null with the default energy).
struct SearchImages {
    const Bitmap& target;
    const Bitmap& current;
    Bitmap* buffer;
    double score;
};

// One search on the calling thread's generator, start to end: the library's
// own on plain shape values placed by `placement`, or a caller's creator's
// through the slots of the shapes it makes. Both give the same state, and
// the same draws, for a creator that makes the shapes `placement` would. A
// search that reads `stop` set throws Cancelled (see primova/cancel.h).
State searchBestState(const primova::detail::Placement& placement, const EnergyFunction& energyFunction,
                      const SearchSettings& settings, const SearchImages& images,
                      const primova::detail::StopFlag& stop = {});
State searchBestState(const ShapeCreator& shapeCreator, const EnergyFunction& energyFunction,
                      const SearchSettings& settings, const SearchImages& images,
                      const primova::detail::StopFlag& stop = {});

// One search of a step as an object that any thread can carry on: where it
// stands and its own generator, seeded with `seed`, live here, so a thread
// that takes it up after another makes the draws and calls the first would
// have made next, and the result is that of one thread running it alone.
// A caller's energy function gets a scratch copy of images.current, made
// here when images.buffer is null. With a placement it searches on plain
// shape values, else through shapeCreator's shapes. With `shared` (and the
// default energy and a placement), the threads of `shared` can score its
// drafts (drafts_p.h).
//
// Several threads may each carry a different task at once; one task is
// carried by one thread at a time, and the images, creator and `shared`
// must outlive it.
class SearchTask {
public:
    SearchTask(const primova::detail::Placement* placement, const ShapeCreator& shapeCreator,
               const EnergyFunction& energyFunction, const SearchSettings& settings, const SearchImages& images,
               std::uint32_t seed, SharedDrafts* shared = nullptr);
    ~SearchTask();
    SearchTask(SearchTask&&) noexcept;
    SearchTask& operator=(SearchTask&&) = delete;

    // Carries the search on, publishing drafts in `channel` (the calling
    // thread's; null: none). Returns true once the search is over. With
    // `queued`, a search of the library's own creator pauses, returning
    // false, once it has done at least `batch` candidates or mutations in
    // this call, has no draft outstanding and *queued is not 0 (another
    // search waits for a thread). Throws Cancelled when `stop` is read set.
    bool advance(DraftChannel* channel, std::uint32_t batch, const std::atomic<std::uint32_t>* queued,
                 const primova::detail::StopFlag& stop = {});

    // The best state, once advance returned true.
    const State& result() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace detail
} // namespace core
} // namespace primova
