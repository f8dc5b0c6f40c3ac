#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace quarrymark {

// Calls that other threads hand to the window's thread: each runs there, one at a time and in the order they
// came, when that thread next looks at the queue (runWaiting). A thread that calls waits for the call to have
// run; one that posts does not. The window's thread never waits for another thread here, so it goes on
// painting and seeing a Cancel however long a worker takes.
class CallQueue
{
public:
    // From a thread other than the window's: runs fn on the window's thread and returns once it has run (a
    // failure it throws is thrown again here).
    void call(std::function<void()> fn);
    // From any thread: runs fn on the window's thread later.
    void post(std::function<void()> fn);
    // On the window's thread: runs every call waiting; when none is, waits up to `waitMs` for one or for wake().
    void runWaiting(int waitMs);
    // Ends a wait of runWaiting at once (a worker has something to say without a call: it ended).
    void wake();

private:
    struct Item
    {
        std::function<void()> fn;
        // A waiting caller's: set once fn has run.
        bool* done = nullptr;
        std::exception_ptr* failure = nullptr;
    };

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::condition_variable m_answered;
    std::deque<Item> m_items;
    bool m_woken = false;
};

} // namespace quarrymark
