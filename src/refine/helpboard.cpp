// SPDX-License-Identifier: MIT
// helpboard.cpp - posting, taking and finishing batches of items.
#include "refine/helpboard_p.h"

#include "commonutil/wait_p.h"

#include <algorithm>

namespace primova {
namespace refine {

HelpBoard::Batch* HelpBoard::take(std::uint32_t& index, Batch* only)
{
    if (only == nullptr && m_available.load(std::memory_order_relaxed) == 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    for (Batch* batch : m_open) {
        if ((only == nullptr || batch == only) && batch->next < batch->count) {
            index = batch->next++;
            m_available.fetch_sub(1, std::memory_order_relaxed);
            return batch;
        }
    }
    return nullptr;
}

void HelpBoard::done(Batch& batch)
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++batch.finished;
}

bool HelpBoard::helpOnce()
{
    std::uint32_t index = 0;
    Batch* batch = take(index, nullptr);
    if (batch == nullptr)
        return false;
    (*batch->item)(index);
    done(*batch);
    return true;
}

void HelpBoard::runBatch(std::uint32_t count, const std::function<void(std::uint32_t)>& item)
{
    Batch batch;
    batch.count = count;
    batch.item = &item;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open.push_back(&batch);
        m_available.fetch_add(count, std::memory_order_relaxed);
    }
    std::uint32_t index = 0;
    while (take(index, &batch) != nullptr) {
        item(index);
        done(batch);
    }
    // Every item is taken; wait for those others hold, helping elsewhere.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (batch.finished == batch.count) {
                m_open.erase(std::find(m_open.begin(), m_open.end(), &batch));
                return;
            }
        }
        if (!helpOnce())
            detail::cpuRelax();
    }
}

} // namespace refine
} // namespace primova
