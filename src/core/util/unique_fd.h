#pragma once
// An owned file descriptor: move-only, closed by the destructor, handed over only by release().
// close() closes it early and tells whether the close succeeded, for the places where a failed
// close means lost data. Not shared between threads without a lock, like any value.

#include <utility>

#include <unistd.h>

namespace vrel {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(UniqueFd const&) = delete;
    UniqueFd& operator=(UniqueFd const&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }
    int release() noexcept { return std::exchange(m_fd, -1); }

    // Closes the descriptor held (if any) and holds `fd`. A close that fails still frees the
    // number on Linux, so it is never retried (that could close someone else's descriptor).
    void reset(int fd = -1) noexcept {
        int old = std::exchange(m_fd, fd);
        if (old >= 0)
            ::close(old);
    }

    // True when the descriptor closed cleanly (or there was none).
    bool close() noexcept {
        if (m_fd < 0)
            return true;
        return ::close(std::exchange(m_fd, -1)) == 0;
    }

private:
    int m_fd = -1;
};

} // namespace vrel
