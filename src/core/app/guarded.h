#pragma once
// A value that is reached only through its mutex: `lock()` gives a handle that holds the lock for
// as long as it lives. Taking a std::mutex cannot fail in a way we could report (a failure there is
// a broken invariant), so the "… indisponível" texts of the states never arise from a lock.

#include <mutex>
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
        Locked(std::mutex& mutex, T& value) : m_lock(mutex), m_value(&value) {}
        std::unique_lock<std::mutex> m_lock;
        T* m_value;
    };

    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}
    Guarded(Guarded const&) = delete;
    Guarded& operator=(Guarded const&) = delete;

    [[nodiscard]] Locked lock() { return Locked(m_mutex, m_value); }

private:
    std::mutex m_mutex;
    T m_value;
};

} // namespace vrel
