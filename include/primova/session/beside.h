// SPDX-License-Identifier: MIT
// primova/session/beside.h - long work on a kept thread while the caller
// watches, for front ends that must answer a signal during a step.
//
// runBeside runs work on a helper thread that the process keeps between
// calls (it spins a moment, then sleeps, so that short steps follow each
// other without a thread start; a forked child makes its own). The caller
// waits: after a short last call it spins up to a millisecond, so that a run
// of short steps never waits for a sleeper to wake; after a long one it
// sleeps at once. Whenever its wait times out (every `interval`), it calls
// watch, which may set the work's stop flag. An exception of work is thrown
// here once work has ended. One caller at a time.
//
//   std::atomic<bool> stop{false};
//   primova::session::runBeside([&] { session.step(stop); },
//                               [&] { if (signalArrived()) stop = true; });
#pragma once

#include <chrono>
#include <functional>

#include <primova/export.h>

namespace primova::session {

PRIMOVA_API void runBeside(const std::function<void()>& work, const std::function<void()>& watch,
                           std::chrono::milliseconds interval = std::chrono::milliseconds(20));

} // namespace primova::session
