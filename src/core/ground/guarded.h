#pragma once
// A value that is reached only through its ranked mutex: `lock()` gives a handle that holds the lock
// for as long as it lives. Every lock has a rank (core/ground/lock_rank.h) and is checked against the
// lock rules in the checking build. Taking a std::mutex cannot fail in a way we could report (a
// failure there is a broken invariant), so the "… indisponível" texts of the states never arise
// from a lock.

#include "core/ground/lock_rank.h"
#include "core/ground/ranked_mutex.h"

#include <mutex>
#include <optional>
#include <utility>

namespace vrel {

template <typename T> class Guarded {
public:
    class Locked {
    public:
        T& operator*() { return *m_value; }
        T* operator->() { return m_value; }

    private:
        friend class Guarded;
        Locked(std::unique_lock<RankedMutex> lock, T& value) : m_lock(std::move(lock)), m_value(&value) {}
        std::unique_lock<RankedMutex> m_lock;
        T* m_value;
    };

    explicit Guarded(LockRank rank) : m_mutex(rank) {}
    Guarded(LockRank rank, T value) : m_mutex(rank), m_value(std::move(value)) {}
    Guarded(Guarded const&) = delete;
    Guarded& operator=(Guarded const&) = delete;

    [[nodiscard]] Locked lock() { return Locked(std::unique_lock(m_mutex), m_value); }

    // The handle when the lock is free at once, else none. For checks of the lock rules.
    [[nodiscard]] std::optional<Locked> try_lock() {
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return std::nullopt;
        return Locked(std::move(lock), m_value);
    }

private:
    RankedMutex m_mutex;
    T m_value;
};

} // namespace vrel
