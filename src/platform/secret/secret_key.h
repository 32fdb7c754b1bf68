#pragma once
// The 256-bit key that seals the session vault. Move-only; wiped when dropped, so a copy of the
// key never lingers in freed memory.

#include <array>
#include <cstdint>
#include <span>

namespace vrel::secret {

inline constexpr std::size_t SECRET_KEY_BYTES = 32;

class SecretKey {
public:
    // A fresh key from the system's random source.
    static SecretKey random();
    static SecretKey from_bytes(std::span<std::uint8_t const, SECRET_KEY_BYTES> bytes);

    SecretKey(SecretKey&& other) noexcept;
    SecretKey& operator=(SecretKey&& other) noexcept;
    SecretKey(SecretKey const&) = delete;
    SecretKey& operator=(SecretKey const&) = delete;
    ~SecretKey();

    std::span<std::uint8_t const, SECRET_KEY_BYTES> bytes() const { return m_bytes; }

private:
    SecretKey() = default;
    std::array<std::uint8_t, SECRET_KEY_BYTES> m_bytes{};
};

} // namespace vrel::secret
