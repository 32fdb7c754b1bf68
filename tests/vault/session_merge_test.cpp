/*
 * Table-driven checks of merge_session_items. It takes the items a caller last read (base), the
 * items now stored and the items the caller submits, and either returns one merged map or refuses
 * with SESSION_CHANGED_ELSEWHERE. Each MergeCase becomes a named test instance, and a case without
 * a merged value expects refusal.
 */
#include "core/vault/session_merge.h"
#include "core/vault/vault_texts.h"

#include <gtest/gtest.h>

#include <optional>

namespace vrel::vault {
namespace {

constexpr char S[] = "vrel-auth-session";
constexpr char C[] = "vrel-auth-session-code-verifier";
constexpr char U[] = "vrel-auth-session-user";

struct MergeCase {
    char const* name;
    SessionItems base;
    SessionItems stored;
    SessionItems submitted;
    std::optional<SessionItems> merged; // none: refused
};

// The cases pin the rules down key by key. A key submitted as in base keeps the stored value, even
// when that value is absent. A changed key wins unless stored moved to another value, which
// refuses the whole merge. A key dropped from base is removed. Example: base S=old, stored S=tabA,
// submitted S=tabB is refused, while submitted S=tabA is accepted.
std::vector<MergeCase> merge_cases() {
    return {
        {"all_empty", {}, {}, {}, SessionItems{}},
        {"first_item_added", {}, {}, {{S, "a"}}, SessionItems{{S, "a"}}},
        {"other_tab_session_and_own_user_both_kept", {{S, "old"}, {U, "x"}}, {{S, "tabA"}, {U, "x"}}, {{S, "old"}, {U, "y"}},
         SessionItems{{S, "tabA"}, {U, "y"}}},
        {"same_key_changed_differently_is_refused", {{S, "old"}}, {{S, "tabA"}}, {{S, "tabB"}}, std::nullopt},
        {"same_key_changed_alike_is_accepted", {{S, "old"}}, {{S, "tabA"}}, {{S, "tabA"}}, SessionItems{{S, "tabA"}}},
        {"read_empty_then_other_tab_stored_is_refused", {}, {{S, "tabA"}}, {{S, "tabB"}}, std::nullopt},
        {"read_empty_then_other_tab_stored_kept_when_untouched", {}, {{S, "tabA"}}, {}, SessionItems{{S, "tabA"}}},
        {"dropped_key_is_removed", {{S, "a"}, {U, "u"}}, {{S, "a"}, {U, "u"}}, {{U, "u"}}, SessionItems{{U, "u"}}},
        {"all_keys_dropped_leave_empty_items", {{S, "a"}}, {{S, "a"}}, {}, SessionItems{}},
        {"dropped_key_already_gone", {{S, "a"}, {C, "v"}}, {{S, "a"}}, {{S, "a"}}, SessionItems{{S, "a"}}},
        {"untouched_key_keeps_newer_stored_value", {{U, "x"}}, {{U, "y"}}, {{U, "x"}}, SessionItems{{U, "y"}}},
        {"untouched_key_stays_absent", {{S, "a"}}, {}, {{S, "a"}}, SessionItems{}},
        {"key_cleared_elsewhere_then_changed_is_refused", {{S, "a"}}, {}, {{S, "b"}}, std::nullopt},
        {"late_conflict_refuses_earlier_changes_too", {{S, "1"}, {U, "1"}}, {{S, "1"}, {U, "2"}}, {{S, "2"}, {U, "3"}},
         std::nullopt},
        {"verifier_added_beside_other_tabs_session", {{S, "a"}}, {{S, "b"}}, {{S, "a"}, {C, "v"}},
         SessionItems{{S, "b"}, {C, "v"}}},
    };
}

class MergeSessionItems : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeSessionItems, MergesKeyByKeyOrRefuses) {
    auto const& param = GetParam();
    auto merged = merge_session_items(param.base, param.stored, param.submitted);
    if (param.merged) {
        // The streamed error text is evaluated only when the assertion fails, that is, only when
        // merged holds an error.
        ASSERT_TRUE(merged.has_value()) << merged.error().text;
        EXPECT_EQ(*merged, *param.merged);
    } else {
        ASSERT_FALSE(merged.has_value());
        EXPECT_EQ(merged.error().text, SESSION_CHANGED_ELSEWHERE);
    }
}

// Each case name becomes the instance suffix, so names must stay unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MergeSessionItems, testing::ValuesIn(merge_cases()),
                         [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vrel::vault
