// SPDX-License-Identifier: MIT
// helpboard_p.h - items a running task hands out to threads that have
// nothing else to do.
//
// A task posts a batch of items, takes items of it itself, and returns from
// finish() once every item is done; idle threads take items meanwhile. Who
// does an item never matters: items only read what the task holds still and
// write their own results.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace primova {
namespace refine {

class HelpBoard {
public:
    struct Batch {
        std::uint32_t count = 0;
        const std::function<void(std::uint32_t)>* item = nullptr;
        std::uint32_t next = 0;
        std::uint32_t finished = 0;
    };

    // Runs item(0 .. count - 1) with whatever help comes, and returns when
    // all are done. The item must not throw.
    void runBatch(std::uint32_t count, const std::function<void(std::uint32_t)>& item);

    // Does one item of some posted batch; false when there was none.
    bool helpOnce();
    bool anyAvailable() const { return m_available.load(std::memory_order_relaxed) != 0; }

private:
    // Takes an item under the lock; null when there is none.
    Batch* take(std::uint32_t& index, Batch* only);
    void done(Batch& batch);

    std::mutex m_lock;
    std::vector<Batch*> m_open;
    // Items posted and not yet taken, read without the lock by idle threads.
    std::atomic<std::uint32_t> m_available{0};
};

} // namespace refine
} // namespace primova
