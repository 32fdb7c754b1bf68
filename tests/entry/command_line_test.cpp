/*
 * Checks the entry point's command-line readers case by case. Helper mode needs exactly the helper
 * flag as the second argument. A process id is plain ASCII decimal with at most one leading plus,
 * from 1 to 4294967295. The helper line is read as pid, then journal flag, then directory, and the
 * first failure gives the error. The diagnostic flag counts anywhere, but only as a whole
 * argument.
 */
#include "core/entry/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vrel {
namespace {

// Copies the braced list into a vector, so each case can be written inline.
std::vector<char const*> line(std::initializer_list<char const*> args) { return {args}; }

TEST(CommandLine, HelperModeNeedsTheExactFlagAtPositionOne) {
    EXPECT_TRUE(is_helper_mode(line({"vrel-quivra", "--workshop-audio-helper"})));
    EXPECT_FALSE(is_helper_mode(line({"vrel-quivra"})));
    EXPECT_FALSE(is_helper_mode(line({"vrel-quivra", "--diagnostic", "--workshop-audio-helper"})));
    EXPECT_FALSE(is_helper_mode(line({"vrel-quivra", "--Workshop-Audio-Helper"})));
    EXPECT_FALSE(is_helper_mode(line({"vrel-quivra", "--workshop-audio-helper "})));
}

TEST(CommandLine, ProcessIdsFollowTheDigitRule) {
    struct Case {
        char const* text;
        std::optional<std::uint32_t> expected;
    };
    // "007" gives 7, so leading zeros are allowed, but "0", "+0" and "000" are all zero and
    // refused. 4294967295 is the largest uint32 value and 4294967296 is one past it. Digits
    // outside ASCII are refused.
    Case const cases[] = {
        {"42", 42},          {"+42", 42},          {"007", 7},         {"4294967295", 4294967295u},
        {"0", std::nullopt}, {"+0", std::nullopt}, {"000", std::nullopt}, {"-42", std::nullopt},
        {"", std::nullopt},  {"+", std::nullopt},  {"++42", std::nullopt}, {"4294967296", std::nullopt},
        {"42a", std::nullopt}, {" 42", std::nullopt}, {"42 ", std::nullopt}, {"0x2A", std::nullopt},
        {"99999999999999999999999", std::nullopt}, {"٤٢", std::nullopt},
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_process_id(c.text), c.expected) << "'" << c.text << "'";
}

TEST(CommandLine, HelperLineIsReadInOrderAndTheFirstFailureDecides) {
    struct Case {
        std::vector<char const*> args;
        std::optional<char const*> error;
    };
    char const* exe = "vrel-quivra";
    char const* flag = "--workshop-audio-helper";
    // The pid is checked first, so {"0", "--journal-dir", "relative"} reports only
    // INVALID_HELPER_PID although all three parts are wrong. The flag name is matched
    // case-sensitively. Arguments after the directory are ignored.
    Case const cases[] = {
        {{exe, flag, "42", "--journal-directory", "/j"}, std::nullopt},
        {{exe, flag, "+42", "--journal-directory", "/j", "--diagnostic", "extra"}, std::nullopt},
        {{exe, flag}, INVALID_HELPER_PID},
        {{exe, flag, "0", "--journal-directory", "/j"}, INVALID_HELPER_PID},
        {{exe, flag, "0", "--journal-dir", "relative"}, INVALID_HELPER_PID},
        {{exe, flag, "42"}, MISSING_JOURNAL_FLAG},
        {{exe, flag, "42", "--journal-dir", "/j"}, MISSING_JOURNAL_FLAG},
        {{exe, flag, "42", "--Journal-Directory", "/j"}, MISSING_JOURNAL_FLAG},
        {{exe, flag, "42", "--journal-directory"}, INVALID_JOURNAL_DIRECTORY},
        {{exe, flag, "42", "--journal-directory", "relative/dir"}, INVALID_JOURNAL_DIRECTORY},
        {{exe, flag, "42", "--journal-directory", ""}, INVALID_JOURNAL_DIRECTORY},
    };
    for (auto const& c : cases) {
        auto parsed = parse_helper_command_line(c.args);
        if (c.error) {
            ASSERT_FALSE(parsed.has_value());
            EXPECT_EQ(parsed.error().text, *c.error);
        } else {
            // The streamed text runs only when the assertion fails, so error() is read only on a
            // failed parse.
            ASSERT_TRUE(parsed.has_value()) << parsed.error().text;
            // Every success case uses 42 or +42 and "/j", so one pair of expected values covers
            // them all.
            EXPECT_EQ(parsed->parent_pid, 42u);
            EXPECT_EQ(parsed->journal_directory, "/j");
        }
    }
}

TEST(CommandLine, DiagnosticFlagIsFoundAnywhereButOnlyWhole) {
    EXPECT_TRUE(has_diagnostic_flag(line({"vrel-quivra", "--diagnostic"})));
    EXPECT_TRUE(has_diagnostic_flag(line({"vrel-quivra", "a", "--diagnostic", "b"})));
    // The first argument is searched too.
    EXPECT_TRUE(has_diagnostic_flag(line({"--diagnostic"})));
    EXPECT_FALSE(has_diagnostic_flag(line({"vrel-quivra", "--diagnostics"})));
    EXPECT_FALSE(has_diagnostic_flag(line({"vrel-quivra", "--DIAGNOSTIC"})));
    EXPECT_FALSE(has_diagnostic_flag(line({"vrel-quivra", "x--diagnostic"})));
}

} // namespace
} // namespace vrel
