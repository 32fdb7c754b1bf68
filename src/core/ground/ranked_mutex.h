#pragma once
// A mutex with a rank from core/ground/lock_rank.h: every acquisition goes through the lock-order
// check (compiled to nothing outside the checking build). Meets the standard Lockable
// requirements, so std::unique_lock and std::scoped_lock take it as they take a std::mutex.

#include "core/ground/lock_order_check.h"
#include "core/ground/lock_rank.h"

#include <mutex>

namespace vrel {

class RankedMutex {
public:
    explicit RankedMutex(LockRank rank) noexcept : m_rank(rank) {}
    RankedMutex(RankedMutex const&) = delete;
    RankedMutex& operator=(RankedMutex const&) = delete;

    void lock() {
        lock_order::before_lock(m_rank);
        m_mutex.lock();
        lock_order::locked(m_rank);
    }

    bool try_lock() {
        lock_order::before_try_lock(m_rank);
        if (!m_mutex.try_lock())
            return false;
        lock_order::locked(m_rank);
        return true;
    }

    void unlock() {
        lock_order::unlocked(m_rank);
        m_mutex.unlock();
    }

    LockRank rank() const { return m_rank; }

private:
    std::mutex m_mutex;
    LockRank m_rank;
};

} // namespace vrel
