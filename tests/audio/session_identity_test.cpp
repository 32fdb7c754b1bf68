/*
 * Checks that make_session_identity turns two ids into a compact two-element JSON array. Each case
 * gives both ids and the exact text expected, so escaping and byte handling are pinned down
 * character by character.
 */
#include "core/audio/session_identity.h"

#include <gtest/gtest.h>

namespace vrel::audio {

struct IdentityCase {
    std::string first;
    std::string second;
    std::string expected;
};

// Keeps the case names that ctest lists short and stable (the default prints the object's bytes).
void PrintTo(IdentityCase const& c, std::ostream* out) {
    *out << c.first.size() << "+" << c.second.size() << " bytes";
}

class SessionIdentity : public testing::TestWithParam<IdentityCase> {};

TEST_P(SessionIdentity, is_the_compact_json_array_of_both_ids) {
    auto const& c = GetParam();
    EXPECT_EQ(make_session_identity(c.first, c.second), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionIdentity,
                         testing::Values(IdentityCase{"server", "42", R"(["server","42"])"},
                                         IdentityCase{"a\\b", "c\"d", R"(["a\\b","c\"d"])"},
                                         IdentityCase{"\b\t\n\f\r", "\x01\x1f", R"(["\b\t\n\f\r","\u0001\u001f"])"},
                                         IdentityCase{"/ç", "", R"(["/ç",""])"}));

} // namespace vrel::audio
