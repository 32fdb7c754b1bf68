#pragma once
// Writing a whole buffer to a descriptor: retries after interruptions and short writes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vrel {

// 0 when every byte was written; otherwise the errno of the write that failed (EIO for a write
// that wrote nothing without an error).
int write_all(int fd, void const* data, std::size_t size) noexcept;

inline int write_all(int fd, std::string_view bytes) noexcept { return write_all(fd, bytes.data(), bytes.size()); }

inline int write_all(int fd, std::span<std::uint8_t const> bytes) noexcept {
    return write_all(fd, bytes.data(), bytes.size());
}

} // namespace vrel
