// SPDX-License-Identifier: MIT
// stop_p.h - a call's stop flag as its loops look at it.
//
// A relaxed load: the flag orders nothing, and a call that misses it once
// reads it again at its next coarse point. Calls without a flag hold a null
// one, which is never stopped.
#pragma once

#include <atomic>

#include <primova/cancel.h>

namespace primova {
namespace detail {

class StopFlag {
public:
    StopFlag() = default;
    explicit StopFlag(const std::atomic<bool>& flag) : m_flag(&flag) {}

    bool requested() const { return m_flag != nullptr && m_flag->load(std::memory_order_relaxed); }
    void check() const
    {
        if (requested())
            throw Cancelled();
    }

private:
    const std::atomic<bool>* m_flag = nullptr;
};

} // namespace detail
} // namespace primova
