// SPDX-License-Identifier: MIT
// interrupt.h - long calls that Ctrl-C ends at once.
#pragma once

#include <atomic>
#include <functional>

namespace primovapy {

// Runs work(stop) without the GIL, so that Ctrl-C ends it at once. Called
// with the GIL. On Python's main thread (the only one that runs signal
// handlers) the work runs on a helper thread while the caller looks for
// signals every 20 ms; once a handler raises (Ctrl-C's KeyboardInterrupt),
// stop is set, the work is waited for (a step or refine gives up within a
// fraction of a second, changing nothing: primova::Cancelled) and the
// handler's exception is raised. Work that had just finished stays done;
// the exception is raised all the same, as for a signal just after the
// call. On other threads the work runs on the calling thread and stop is
// never set.
void runInterruptibly(const std::function<void(const std::atomic<bool>& stop)>& work);

} // namespace primovapy
