#pragma once
// Nothing may unwind into GLib, GTK or WebKit: the body of every callback they call runs through
// `guarded`. An exception stops there, one diagnostic line names the callback, and the callback
// goes on with `fallback`: the answer the signal takes when it was not handled, or the refusal
// where a refusal is the safe answer.
//
// Any thread (callbacks run on the main thread; the line is written from there).

#include <string_view>
#include <type_traits>
#include <utility>

namespace vrel::shell {

// The text of the diagnostic line for an exception that escaped `callback`.
inline constexpr std::string_view ESCAPED_EXCEPTION_TEXT = "Falha inesperada ao tratar ";

// Writes "[Vrel Quivra] Falha inesperada ao tratar <callback>"; never throws.
void report_escaped_exception(std::string_view callback) noexcept;

template <typename Body>
    requires std::is_void_v<std::invoke_result_t<Body&>>
void guarded(std::string_view callback, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        report_escaped_exception(callback);
    }
}

template <typename Value, typename Body>
    requires std::is_convertible_v<std::invoke_result_t<Body&>, Value>
Value guarded(std::string_view callback, Value fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        report_escaped_exception(callback);
        return fallback;
    }
}

} // namespace vrel::shell
