// SPDX-License-Identifier: MIT
// primova/cancel.h - giving up a long call from another thread.
//
// ImageRunner::step, Model::step and refineRun each have an overload that
// takes a stop flag. The call loads it (relaxed) at coarse points only:
// before each candidate and each mutation of a search or a climb, and
// between the shapes of a refine pass, never per pixel, so looking costs
// nothing measurable. Once it reads true, the call drops its work and
// throws Cancelled having changed nothing: a model keeps its image, score
// and seed counter, so its next step finds what it would have found had the
// cancelled one never been asked for, and refineRun's input is untouched as
// always. A call that reaches its end before it reads the flag returns as
// usual, so a caller that sets the flag must be ready for either. The flag
// never changes what an uncancelled call finds.
//
//   std::atomic<bool> stop{false};       // set from any thread to give up
//   try {
//       results = runner.step(options, stop);
//   } catch (const primova::Cancelled&) {
//       // nothing was done
//   }
#pragma once

#include <exception>

#include <primova/export.h>

namespace primova {

class PRIMOVA_API Cancelled : public std::exception {
public:
    const char* what() const noexcept override;
};

} // namespace primova
