/*
 * Hands calls from worker threads to the window's thread. call and post append to m_items under
 * one mutex and signal m_arrived. runWaiting takes the whole batch and runs it outside the lock.
 * It then gives each waiting caller its done flag and failure under the lock and wakes them
 * through m_answered.
 */
#include "CallQueue.h"

#include <chrono>

namespace quarrymark {

void CallQueue::call(std::function<void()> fn)
{
    bool done = false;
    std::exception_ptr failure;
    std::unique_lock lock(m_mutex);
    // done and failure live on this frame, which is sound only because this call does not return
    // until runWaiting has set done; from the window's thread it would wait for itself.
    m_items.push_back({std::move(fn), &done, &failure});
    m_arrived.notify_one();
    m_answered.wait(lock, [&] { return done; });
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
}

void CallQueue::post(std::function<void()> fn)
{
    const std::lock_guard lock(m_mutex);
    m_items.push_back({std::move(fn)});
    m_arrived.notify_one();
}

void CallQueue::wake()
{
    const std::lock_guard lock(m_mutex);
    m_woken = true;
    m_arrived.notify_one();
}

void CallQueue::runWaiting(int waitMs)
{
    std::deque<Item> items;
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return m_woken || !m_items.empty(); });
        m_woken = false;
        // Running the batch without the lock lets a call post further calls; those wait for the
        // next runWaiting.
        items.swap(m_items);
    }
    for (Item& item : items) {
        std::exception_ptr failure;
        try {
            item.fn();
        } catch (...) {
            // A posted call has no one to hand its failure to; a waiting caller gets it back.
            failure = std::current_exception();
        }
        if (!item.done)
            continue;
        const std::lock_guard lock(m_mutex);
        *item.failure = failure;
        *item.done = true;
        m_answered.notify_all();
    }
}

} // namespace quarrymark
