// SPDX-License-Identifier: MIT
// interrupt.h - Ctrl-C and SIGTERM.
//
// The first signal asks the run to stop after the current step and write its
// outputs; a second one ends the process at once, after removing any
// temporary output file, so no half-written file is left behind.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace primova_tool {

// quiet: no note on standard error when the first signal arrives. A signal
// ignored at start is left ignored.
void installInterruptHandlers(bool quiet);
bool interruptRequested();
// Set by the first signal: the stop flag of the run.
const std::atomic<bool>& interruptFlag();

// Temporary files that a second signal must remove. registerTempFile returns
// a slot, or -1 when all slots are taken.
int registerTempFile(const std::string& path);
void unregisterTempFile(int slot);

// A temporary folder whose files are named 0, 1, 2 ...: a second signal
// removes the first `files` of them and the folder. registerTempFolder
// returns a slot, or -1 when all slots are taken.
int registerTempFolder(const std::string& path);
void setTempFolderFiles(int slot, std::size_t files);
void unregisterTempFolder(int slot);

} // namespace primova_tool
