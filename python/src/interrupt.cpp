// SPDX-License-Identifier: MIT
// interrupt.cpp - long calls on the session's kept thread while Python's
// main thread looks for signals.
#include "interrupt.h"

#include <exception>

#include <pybind11/pybind11.h>

#include <primova/session/beside.h>

namespace primovapy {

namespace py = pybind11;

namespace {

// Python runs signal handlers on its main thread only; in a forked child
// that is the thread that forked. Called with the GIL, which guards the cache.
bool onMainThread()
{
    static long process = -1;
    static unsigned long ident = 0;
    const long now = py::module_::import("os").attr("getpid")().cast<long>();
    if (process != now) {
        ident = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
        process = now;
    }
    return PyThread_get_thread_ident() == ident;
}

} // namespace

void runInterruptibly(const std::function<void(const std::atomic<bool>& stop)>& work)
{
    static const std::atomic<bool> never{false};
    // The main thread's own: set while it waits for its helper (a signal
    // handler that makes such a call itself runs it in place).
    static bool helping = false;
    if (!onMainThread() || helping) {
        py::gil_scoped_release release;
        work(never);
        return;
    }
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::exception_ptr signal;
    {
        py::gil_scoped_release release;
        struct Helping {
            Helping() { helping = true; }
            ~Helping() { helping = false; }
        } whileHelping;
        // A call that lasts is looked at for signals whenever the wait times out.
        const auto watch = [&] {
            if (signal)
                return;
            py::gil_scoped_acquire gil;
            if (PyErr_CheckSignals() != 0) {
                signal = std::make_exception_ptr(py::error_already_set());
                stop.store(true);
            }
        };
        try {
            primova::session::runBeside([&] { work(stop); }, watch);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (signal)
        std::rethrow_exception(signal);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace primovapy
