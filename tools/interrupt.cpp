// SPDX-License-Identifier: MIT
// interrupt.cpp - signal handlers and the list of temporary files they remove.
//
// The handlers only touch lock-free atomics and call async-signal-safe
// functions (write, unlink, rmdir, _exit).
#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include "error.h"

namespace primova_tool {
namespace {

// Keeps fixed tables of temporary files and folders that a signal handler can walk without
// allocating or locking. Normal code fills a slot and then sets its live flag; the handler looks
// only at slots whose flag is set. The first SIGINT or SIGTERM just raises a counter that
// interruptRequested() reads, and the next one removes what is live and ends the process.
constexpr int slotCount = 128;
constexpr std::size_t maxPath = 4096;

std::atomic<int> signalCount{0};
std::atomic<bool> interrupted{false};
std::atomic<bool> quietNote{false};
// Slots are used once each, in order, so a handler never reads a path that
// is being written.
char tempPaths[slotCount][maxPath];
std::atomic<bool> tempLive[slotCount];
int nextSlot = 0;
// The same for folders of numbered files.
constexpr int folderSlotCount = 8;
char folderPaths[folderSlotCount][maxPath];
std::atomic<std::size_t> folderFiles[folderSlotCount];
std::atomic<bool> folderLive[folderSlotCount];
int nextFolderSlot = 0;

void writeNote(const char* text)
{
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// folder/0 to folder/(files - 1), then the folder, with no allocation.
void removeFolder(const char* folder, std::size_t files)
{
    // The 24 spare bytes hold the slash, up to 20 digits of a 64-bit number and the terminator.
    char path[maxPath + 24];
    const std::size_t length = std::strlen(folder);
    std::memcpy(path, folder, length);
    path[length] = '/';
    for (std::size_t n = 0; n < files; ++n) {
        char digits[24];
        std::size_t count = 0;
        std::size_t v = n;
        // The digits come out last first, so 12 is stored as '2', '1' and copied back reversed.
        // The do-while makes 0 give "0" and not an empty name.
        do {
            digits[count++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (std::size_t k = 0; k < count; ++k)
            path[length + 1 + k] = digits[count - 1 - k];
        path[length + 1 + count] = '\0';
        ::unlink(path);
    }
    ::rmdir(folder);
}

extern "C" void onSignal(int)
{
    if (signalCount.fetch_add(1) == 0) {
        interrupted.store(true);
        if (!quietNote.load())
            writeNote("\nprimova: interrupted: finishing the current step and writing the outputs "
                      "(interrupt again to quit at once)\n");
        return;
    }
    for (int i = 0; i < slotCount; ++i) {
        if (tempLive[i].load())
            ::unlink(tempPaths[i]);
    }
    for (int i = 0; i < folderSlotCount; ++i) {
        if (folderLive[i].load())
            removeFolder(folderPaths[i], folderFiles[i].load());
    }
    ::_exit(exitInterrupted);
}

} // namespace

void installInterruptHandlers(bool quiet)
{
    quietNote.store(quiet);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM}) {
        // A signal ignored when the tool starts (a background job of a
        // script, nohup) stays ignored, as in any Unix program.
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool interruptRequested()
{
    return interrupted.load();
}

const std::atomic<bool>& interruptFlag()
{
    return interrupted;
}

int registerTempFile(const std::string& path)
{
    // A path that does not fit with its terminator also gives -1; a second signal then leaves that
    // file alone. nextSlot is a plain int, so registrations must not run at the same time.
    if (nextSlot >= slotCount || path.size() >= maxPath)
        return -1;
    const int slot = nextSlot++;
    std::memcpy(tempPaths[slot], path.c_str(), path.size() + 1);
    // Set last: a handler that sees the flag also sees the complete path.
    tempLive[slot].store(true);
    return slot;
}

void unregisterTempFile(int slot)
{
    // The -1 of a failed registration is accepted, so callers can pass their slot on unchecked.
    if (slot < 0 || slot >= slotCount)
        return;
    tempLive[slot].store(false);
}

int registerTempFolder(const std::string& path)
{
    if (nextFolderSlot >= folderSlotCount || path.size() >= maxPath)
        return -1;
    const int slot = nextFolderSlot++;
    std::memcpy(folderPaths[slot], path.c_str(), path.size() + 1);
    folderFiles[slot].store(0);
    folderLive[slot].store(true);
    return slot;
}

void setTempFolderFiles(int slot, std::size_t files)
{
    // rmdir removes only an empty folder, so a count below the number of files present would leave
    // the folder behind.
    if (slot >= 0 && slot < folderSlotCount)
        folderFiles[slot].store(files);
}

void unregisterTempFolder(int slot)
{
    if (slot >= 0 && slot < folderSlotCount)
        folderLive[slot].store(false);
}

} // namespace primova_tool
