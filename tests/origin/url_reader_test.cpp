// The reader that the App is handed (core/util/url_reader.h) on this platform: each of its answers
// is the one the platform's own rules give (origin_test.cpp and url_test.cpp hold those rules), so
// core reads every URL by them and by nothing else.

#include "platform/url/guri_url_reader.h"
#include "platform/url/url.h"
#include "platform/url/url_origin.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// Texts of every kind the rules tell apart: local and remote origins, blob, default and other
// ports, queries and paths, what is refused, and texts that are no URL or hold a NUL.
constexpr std::string_view TEXTS[] = {
    "https://quivra.vrel.com.br/app/inicio?x=1#y",
    "HTTPS://Quivra.VREL.com.BR:443",
    "https://quivra.vrel.com.br:8443/",
    "blob:https://quivra.vrel.com.br/5a8c-11",
    "vrel://localhost/recovery.html?recovery=1",
    "vrel://localhost:8080/index.html",
    "http://vrel.localhost/recovery.html",
    "https://evil.example\\@quivra.vrel.com.br/",
    "https://quivra%2evrel.com.br/",
    "mailto:a@example.com",
    "about:blank",
    "https:/.//x",
    "pagina/relativa",
    "not a url",
    "",
    "https://quivra.vrel.com.br\0.evil/"sv,
    "vrel://localhost/recovery.html?x\0&recovery=1"sv,
};

TEST(GUriUrlReader, gives_every_answer_that_the_platforms_rules_give) {
    vrel::platform::GUriUrlReader const reader{};
    vrel::UrlReader const& urls = reader;
    for (std::string_view text : TEXTS) {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(urls.serialize_origin(text), vrel::serialize_origin(text));
        EXPECT_EQ(urls.is_local_origin(text), vrel::is_local_origin(text));
        EXPECT_EQ(urls.normalize_absolute_url(text), vrel::normalize_absolute_url(text));
        EXPECT_EQ(urls.is_absolute_url(text), vrel::is_absolute_url(text));
        EXPECT_EQ(urls.scheme(text), vrel::url_scheme(text));
        EXPECT_EQ(urls.query(text), vrel::url_query(text));
        EXPECT_EQ(urls.path(text), vrel::url_path(text));
    }
}

} // namespace
