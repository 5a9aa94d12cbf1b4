#pragma once
// A plain mutex that knows the thread holding it. A driver call must never start from inside
// another on the same thread (a driver calling back, a handler run from inside a call): with a
// plain mutex that would hang, and a recursive one would let the second call into a library
// that has not returned yet. Such a call is refused instead, and the caller gets a code.

#include <atomic>
#include <mutex>
#include <thread>

namespace links {

class CallLock {
public:
    // Waits for the lock and gives true; gives false at once, locking nothing, when this thread
    // already holds it.
    bool Enter() {
        if (holder_.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
            return false;
        }
        mutex_.lock();
        holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void Leave() {
        holder_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }

private:
    std::mutex mutex_;
    // Only the holding thread can find its own id here: another thread reads some other id or
    // none, and then waits on the mutex as it should.
    std::atomic<std::thread::id> holder_{};
};

// Holds a CallLock for a scope; none held when given none or when the lock refused.
class CallScope {
public:
    explicit CallScope(CallLock* lock)
        : lock_(lock != nullptr && lock->Enter() ? lock : nullptr),
          refused_(lock != nullptr && lock_ == nullptr) {}
    ~CallScope() {
        if (lock_ != nullptr) {
            lock_->Leave();
        }
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    // The lock was held by this thread already: the call must not go on.
    bool Refused() const { return refused_; }

private:
    CallLock* lock_;
    bool refused_;
};

} // namespace links
