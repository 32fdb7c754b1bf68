/*
 * Tests read_front_snapshot, which turns parsed JSON into a FrontSnapshot holding the active id
 * and a tab list. A snapshot or tab may be an object with named fields, where unknown keys are
 * ignored and key order is free, or a positional array, and the two forms can be mixed at each
 * level. A malformed input yields one error text naming what was expected. A read that fails
 * partway must not keep the strings it already copied, which is measured through glibc's
 * mallinfo2.
 */
#include "core/channel/front_snapshot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <malloc.h>

namespace vrel {
namespace {

// Collapses a result to its error text, or "<ok>" on success, so a case that unexpectedly parses
// shows as a plain string mismatch instead of reading error() from a success.
std::string read_error(char const* text) {
    auto result = read_front_snapshot(nlohmann::json::parse(text));
    return result ? "<ok>" : result.error().text;
}

TEST(FrontSnapshotTest, both_forms_read_the_same_snapshot) {
    FrontSnapshot expected{"workspace-a", {{"workspace-a", "A", false}, {"workspace-b", "B", true}}};
    // The object form carries extra keys ("extra", "x") that must be ignored, and its second tab
    // uses the array form; the array form below has an object tab with its keys reordered.
    auto object = read_front_snapshot(nlohmann::json::parse(
        R"({"active":"workspace-a","extra":1,"tabs":[{"id":"workspace-a","title":"A","loading":false,"x":0},["workspace-b","B",true]]})"));
    auto array = read_front_snapshot(nlohmann::json::parse(
        R"(["workspace-a",[["workspace-a","A",false],{"loading":true,"title":"B","id":"workspace-b"}]])"));
    ASSERT_TRUE(object && array);
    EXPECT_EQ(*object, expected);
    EXPECT_EQ(*array, expected);
}

TEST(FrontSnapshotTest, malformed_snapshots_say_what_was_expected) {
    struct Case {
        char const* json;
        char const* error;
    };
    // Fields are checked in a fixed order: {"tabs":[]} still reports `active` missing first. An
    // empty string counts as present. A short array names the struct and its element count, while
    // a long one only asks for fewer elements.
    for (auto const& c : std::vector<Case>{
             {R"(5)", "invalid type: integer `5`, expected struct FrontSnapshot"},
             {R"(null)", "invalid type: null, expected struct FrontSnapshot"},
             {R"(["a"])", "invalid length 1, expected struct FrontSnapshot with 2 elements"},
             {R"(["a",[],1])", "invalid length 3, expected fewer elements in array"},
             {R"({})", "missing field `active`"},
             {R"({"tabs":[]})", "missing field `active`"},
             {R"({"active":""})", "missing field `tabs`"},
             {R"({"active":1,"tabs":[]})", "invalid type: integer `1`, expected a string"},
             {R"({"active":"","tabs":[{"title":"t"}]})", "missing field `id`"},
             {R"({"active":"","tabs":[{"id":"i","title":"t"}]})", "missing field `loading`"},
             {R"({"active":"","tabs":[["i","t"]]})", "invalid length 2, expected struct FrontTab with 3 elements"},
             {R"({"active":"","tabs":[["i","t",true,1]]})", "invalid length 4, expected fewer elements in array"},
             {R"({"active":"","tabs":["i"]})", "invalid type: string \"i\", expected struct FrontTab"},
             {R"({"active":"","tabs":["a\"b"]})", R"(invalid type: string "a\"b", expected struct FrontTab)"},
             {R"({"active":"","tabs":[["i","t","yes"]]})", "invalid type: string \"yes\", expected a boolean"},
         }) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read_error(c.json), c.error);
    }
}

// Bytes the allocator has handed out and not had back, mapped blocks included.
long long bytes_in_use() {
    // A 1 MiB string can land in the heap or in a mapped block, depending on glibc's moving mmap
    // threshold, so both counters are summed.
    auto info = ::mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

TEST(FrontSnapshotTest, a_snapshot_refused_halfway_leaves_no_memory_behind) {
    std::string const big(1 << 20, 'a');
    using nlohmann::json;
    // Each fails after one or two 1 MiB texts have been read.
    for (auto const& value : std::vector<json>{
             json{{"active", big}, {"tabs", 5}},
             json::array({big, 5}),
             json{{"active", big}, {"tabs", json::array({json{{"id", big}, {"title", big}, {"loading", "yes"}}})}},
             json{{"active", big}, {"tabs", json::array({json::array({big, big, "yes"})})}},
         }) {
        (void)read_front_snapshot(value);
        // The warm-up read before this lets one-time growth of the allocator happen outside the
        // measured window.
        auto const before = bytes_in_use();
        // A leak of even one text per call would leave at least 20 MiB after 20 calls, far above
        // the 1 MiB bound, which only absorbs noise.
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(read_front_snapshot(value));
        // The dump is cut to 40 characters so a failure names its case without printing megabytes.
        EXPECT_LT(bytes_in_use() - before, 1 << 20) << value.dump().substr(0, 40);
    }
}

} // namespace
} // namespace vrel
