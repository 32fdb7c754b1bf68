#pragma once
// Errors are texts: a fallible call returns Result<T>, either its value or the Error whose
// text a page, a dialog or standard error receives unchanged.

#include <expected>
#include <string>
#include <utility>

namespace vrel {

struct [[nodiscard]] Error {
    std::string text;
    bool operator==(Error const&) const = default;
};

template <typename T> using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string text) { return std::unexpected(Error{std::move(text)}); }

namespace detail {
template <typename T> T take_value(std::expected<T, Error>& result) { return std::move(*result); }
inline void take_value(std::expected<void, Error>&) {}
} // namespace detail

} // namespace vrel

// Propagates the error of a Result, or yields its value (a GCC/Clang statement expression).
#define TRY(expression)                                                                                               \
    ({                                                                                                                \
        auto vrel_try_result = (expression);                                                                          \
        if (!vrel_try_result) [[unlikely]]                                                                            \
            return std::unexpected(std::move(vrel_try_result.error()));                                               \
        ::vrel::detail::take_value(vrel_try_result);                                                                  \
    })

// Yields the value of a Result whose failure would be a bug: a failure is fatal.
#define MUST(expression)                                                                                              \
    ({                                                                                                                \
        auto vrel_must_result = (expression);                                                                         \
        if (!vrel_must_result) [[unlikely]]                                                                           \
            ::vrel::fatal();                                                                                          \
        ::vrel::detail::take_value(vrel_must_result);                                                                 \
    })

#include "core/util/fatal.h"
