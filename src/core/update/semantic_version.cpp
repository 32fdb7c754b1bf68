/*
 * Parses "major.minor.patch" text into a SemanticVersion and orders two versions.
 * read_semantic_version cuts the text at its first two dots and gives each piece to read_number,
 * which checks its characters before from_chars checks its range. compare_versions orders major
 * first, then minor, then patch.
 */
#include "core/update/semantic_version.h"

#include <charconv>
#include <limits>

namespace vrel {

namespace {

// One number: digits only, no leading zero unless it is "0", within `unsigned`.
Result<unsigned> read_number(std::string_view text) {
    // An empty piece, as in "1..2", fails here. So does a leading zero: "01" fails but "0" passes.
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return fail("malformed version number");
    for (char c : text)
        if (c < '0' || c > '9')
            return fail("malformed version number");
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow fails here: "4294967296" is too large for a 32-bit unsigned.
    if (error != std::errc() || end != text.data() + text.size())
        return fail("version number out of range");
    return value;
}

} // namespace

Result<SemanticVersion> read_semantic_version(std::string_view text) {
    auto first_dot = text.find('.');
    if (first_dot == std::string_view::npos)
        return fail("version without minor number");
    auto second_dot = text.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos)
        return fail("version without patch number");
    auto major = read_number(text.substr(0, first_dot));
    auto minor = read_number(text.substr(first_dot + 1, second_dot - first_dot - 1));
    auto patch = read_number(text.substr(second_dot + 1));
    // read_number's own texts are dropped.
    if (!major || !minor || !patch)
        return fail("malformed version");
    return SemanticVersion{*major, *minor, *patch};
}

std::strong_ordering compare_versions(SemanticVersion const& a, SemanticVersion const& b) {
    // For example, 1.10.0 against 1.9.5: the majors are equal and minor 10 > 9 decides it, so the
    // patch is never compared.
    if (auto order = a.major <=> b.major; order != 0)
        return order;
    if (auto order = a.minor <=> b.minor; order != 0)
        return order;
    return a.patch <=> b.patch;
}

} // namespace vrel
