// The parts of absolute URLs that the tab's link and load rules read (platform/url/url.h). A page
// chooses these texts, so every answer must be a value or "no URL": never a GLib warning, never
// a crash, never a text cut short at a NUL.

#include "platform/url/url.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// A GLib warning or critical from the URL code means it handed GLib something GLib refuses,
// which is a fault even when the answer comes out right: make it end the test.
class UrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log_set_always_fatal(
            static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
    }
};

struct NormalizeCase {
    std::string_view text;
    std::optional<std::string_view> normalized;
};

constexpr NormalizeCase NORMALIZE_CASES[] = {
    {"https://quivra.vrel.com.br/a?b=1#c", "https://quivra.vrel.com.br/a?b=1#c"},
    {"https://QUIVRA.vrel.com.br:443", "https://quivra.vrel.com.br/"},
    {"http://Example.COM:80/x", "http://example.com/x"},
    {"https://quivra.vrel.com.br/a b", "https://quivra.vrel.com.br/a%20b"},
    {"mailto:a@example.com", "mailto:a@example.com"},
    {"pagina/relativa", std::nullopt},
    {"", std::nullopt},
    // Dot segments that leave a path beginning with "//" and no host: no URL can be written for
    // them (it would read back with the path's first segment as a host).
    {"https:/.//x", std::nullopt},
    {"https:%2e///x", std::nullopt},
    {"http:/..//x", std::nullopt},
    {"https:..///x", std::nullopt},
    {"a:/..//b", std::nullopt},
    {"a:/.//", std::nullopt},
    // A NUL ends a C string: the text after it must not quietly vanish.
    {"https://quivra.vrel.com.br\0@evil.com"sv, std::nullopt},
    {"https://quivra.vrel.com.br/\0"sv, std::nullopt},
    {"\0https://quivra.vrel.com.br/"sv, std::nullopt},
};

TEST_F(UrlTest, normalize_absolute_url_writes_each_url_or_refuses_it) {
    for (auto const& row : NORMALIZE_CASES) {
        SCOPED_TRACE(std::string(row.text));
        auto const normalized = vrel::normalize_absolute_url(row.text);
        if (row.normalized)
            EXPECT_EQ(normalized, std::string(*row.normalized));
        else
            EXPECT_EQ(normalized, std::nullopt);
    }
}

TEST_F(UrlTest, scheme_and_query_of_a_text_holding_a_nul_are_none) {
    EXPECT_EQ(vrel::url_scheme("HTTPS://quivra.vrel.com.br/"), "https");
    EXPECT_EQ(vrel::url_scheme("https\0:evil"sv), "");
    EXPECT_EQ(vrel::url_query("vrel://localhost/recovery.html?recovery=1"), "recovery=1");
    EXPECT_EQ(vrel::url_query("vrel://localhost/recovery.html?x\0&recovery=1"sv), std::nullopt);
}

struct ReadableCase {
    std::string_view text;
    bool readable;
};

constexpr ReadableCase READABLE_CASES[] = {
    {"https://quivra.vrel.com.br/app?x=1#y", true},
    {"https://quivra.vrel.com.br/%zz?%", true},
    {"vrel://localhost/index.html", true},
    {"blob:https://quivra.vrel.com.br/5a8c-11", true},
    {"about:blank", true},
    {"", false},
    {"not a url", false},
    {"pagina/relativa", false},
    {"http://[::1/", false},
    {"https://quivra.vrel.com.br:99999/", false},
    {"https://quivra.vrel.com.br/\0"sv, false},
};

TEST_F(UrlTest, is_absolute_url_tells_a_url_from_a_text_that_is_none) {
    for (auto const& row : READABLE_CASES)
        EXPECT_EQ(vrel::is_absolute_url(row.text), row.readable) << "text: " << std::string(row.text);
}

} // namespace
