#include "core/app/permissions.h"
#include "core/config/identity.h"
#include "platform/url/guri_url_reader.h"
#include "platform/url/url_origin.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

vrel::platform::GUriUrlReader const URLS{};

struct OriginCase {
    std::string_view url;
    std::string_view origin;
};

// Each row: what a browser gives as the origin, or "null" where we refuse to guess.
constexpr OriginCase ORIGIN_CASES[] = {
    {"https://quivra.vrel.com.br/", "https://quivra.vrel.com.br"},
    {"https://quivra.vrel.com.br", "https://quivra.vrel.com.br"},
    {"https://quivra.vrel.com.br/app/calls?x=1#top", "https://quivra.vrel.com.br"},
    {"HTTPS://Quivra.VREL.com.BR/", "https://quivra.vrel.com.br"},
    {"https://quivra.vrel.com.br:443/", "https://quivra.vrel.com.br"},
    {"https://quivra.vrel.com.br:0443/", "https://quivra.vrel.com.br"},
    {"https://quivra.vrel.com.br:8443/", "https://quivra.vrel.com.br:8443"},
    {"https://quivra.vrel.com.br:/", "https://quivra.vrel.com.br"},
    {"http://quivra.vrel.com.br/", "http://quivra.vrel.com.br"},
    {"http://example.com:80/", "http://example.com"},
    {"http://example.com:443/", "http://example.com:443"},
    {"ws://example.com:80/", "ws://example.com"},
    {"wss://example.com:443/", "wss://example.com"},
    {"ftp://example.com:21/", "ftp://example.com"},
    {"https://user:secret@quivra.vrel.com.br/", "https://quivra.vrel.com.br"},
    {"https://quivra.vrel.com.br./", "https://quivra.vrel.com.br."},
    {"https://quivra.vrel.com.br.evil.example/", "https://quivra.vrel.com.br.evil.example"},
    {"http://192.168.0.1:8080/", "http://192.168.0.1:8080"},
    {"http://0x7f.1/", "http://127.0.0.1"},
    {"http://2130706433/", "http://127.0.0.1"},
    {"http://0300.0250.0.1/", "http://192.168.0.1"},
    {"http://0x00000000000000001", "http://0.0.0.1"},
    {"http://0000000000000000000000377.1/", "http://255.0.0.1"},
    {"http://1.0x000000000000000000000000ff/", "http://1.0.0.255"},
    {"http://[0:0:0:0:0:0:0:1]:80/", "http://[::1]"},
    {"http://[2001:DB8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]"},
    {"http://[::ffff:192.0.2.128]/", "http://[::ffff:c000:280]"},
    {"blob:https://quivra.vrel.com.br/5a8c-11", "https://quivra.vrel.com.br"},
    {"https://quivra.vrel.com.br/path with space", "https://quivra.vrel.com.br"},
    {"https://quivra.vrel.com.br/%zz?%", "https://quivra.vrel.com.br"},
    // No tuple origin.
    {"blob:vrel://localhost/x", "null"},
    {"blob:blob:https://example.com/x", "null"},
    {"data:text/html,hello", "null"},
    {"about:blank", "null"},
    {"file:///etc/passwd", "null"},
    {"vrel://localhost/index.html", "null"},
    {"javascript:alert(1)", "null"},
    {"", "null"},
    {"not a url", "null"},
    {"https://", "null"},
    {"https:///quivra.vrel.com.br/", "null"},
    {"http://256.0.0.1/", "null"},
    {"http://1.2.3.4.5/", "null"},
    {"http://foo.0XFfFfFfFfFfFfFfFfFfAcE123", "null"},
    {"http://99999999999999999999999/", "null"},
    {"http://0x100000000/", "null"},
    {"http://example.com:65536/", "null"},
    {"http://example.com:8o/", "null"},
    {"http://[::1/", "null"},
    // Read differently by GUri and a browser: refused rather than guessed at.
    {"https://evil.example\\@quivra.vrel.com.br/", "null"},
    {"https://quivra.vrel.com.br\\evil", "null"},
    {"https:\\\\quivra.vrel.com.br/", "null"},
    {"https:quivra.vrel.com.br/", "null"},
    {"https:/quivra.vrel.com.br/", "null"},
    {"https://a@b@quivra.vrel.com.br/", "null"},
    {"https://quivra.vrel\t.com.br/", "null"},
    {"https://quivra.vrel.com.br/\n", "null"},
    {"https://quivra.vrel.com.br\r/", "null"},
    {" https://quivra.vrel.com.br/", "null"},
    {"https://quivra.vrel.com.br/ ", "null"},
    {"https://quivra%2evrel.com.br/", "null"},
    {"https://quivrá.vrel.com.br/", "null"},
    {"https://xn--quivr-qta.vrel.com.br/", "null"},
    {"https://quivra.vrel.com.br%00/", "null"},
    {std::string_view("https://quivra.vrel.com.br\0.evil/", 33), "null"},
};

TEST(Origin, serialises_each_url_as_a_browser_would_or_refuses) {
    for (auto const& row : ORIGIN_CASES)
        EXPECT_EQ(vrel::serialize_origin(row.url), row.origin) << "url: " << row.url;
}

TEST(Origin, quivra_origin_is_an_exact_match_of_the_serialised_origin) {
    EXPECT_TRUE(vrel::is_quivra_origin(URLS, std::string(vrel::QUIVRA_ORIGIN) + "/any/path?q#f"));
    EXPECT_TRUE(vrel::is_quivra_origin(URLS, "blob:" + std::string(vrel::QUIVRA_ORIGIN) + "/id"));
    for (std::string_view url : {"https://quivra.vrel.com.br:8443/", "http://quivra.vrel.com.br/",
                                 "https://quivra.vrel.com.br.evil.example/", "https://evil.example/quivra.vrel.com.br",
                                 "https://evil.example\\@quivra.vrel.com.br/", "vrel://localhost/", "null"})
        EXPECT_FALSE(vrel::is_quivra_origin(URLS, url)) << url;
}

// The build's setting of the web system's origin must read back as itself, and be the origin of
// the remote grants' pattern, or no page of the web system could ever be admitted.
TEST(Origin, the_web_systems_origin_reads_back_as_itself_and_as_the_origin_of_the_remote_pattern) {
    EXPECT_EQ(vrel::serialize_origin(vrel::QUIVRA_ORIGIN), vrel::QUIVRA_ORIGIN);
    EXPECT_TRUE(vrel::is_quivra_origin(URLS, vrel::QUIVRA_ORIGIN));
    EXPECT_EQ(vrel::serialize_origin(vrel::remote_url_pattern()), vrel::QUIVRA_ORIGIN);
}

struct LocalCase {
    std::string_view url;
    bool local;
};

constexpr LocalCase LOCAL_CASES[] = {
    {"vrel://localhost", true},
    {"vrel://localhost/", true},
    {"vrel://localhost/index.html?x#y", true},
    {"vrel://localhost:8080/recovery.html", true},
    {"vrel://user:pw@localhost/", true},
    {"VREL://localhost/", true},
    {"http://vrel.localhost/", false},
    {"https://vrel.localhost/", false},
    {"http://vrel.localhost:1430/recovery.html", false},
    {"HTTPS://VREL.LOCALHOST/", false},
    {"http://vrel.localhost:5173/", false},
    {"vrel://LOCALHOST/", false}, // the host of a custom scheme keeps its case
    {"vrel://other/", false},
    {"vrel:///index.html", false},
    {"vrel:localhost/index.html", false},
    {"http://localhost/", false},
    {"https://localhost/", false},
    {"http://evil.vrel.localhost/", false},
    {"http://vrel.localhost.evil.example/", false},
    {"ws://vrel.localhost/", false},
    {"ftp://vrel.localhost/", false},
    {"vrel://localhost\\@evil/", false},
    {"http://vrel.localhost\\@evil.example/", false},
    {"vrel://local\thost/", false},
    {"https://quivra.vrel.com.br/", false},
    {"about:blank", false},
    {"", false},
};

// Only the form this program serves is local. The plain-HTTP and HTTPS "vrel.localhost" forms are
// loopback addresses that any local program can answer on, at any port.
TEST(Origin, only_the_served_form_is_the_local_origin) {
    for (auto const& row : LOCAL_CASES)
        EXPECT_EQ(vrel::is_local_origin(row.url), row.local) << "url: " << row.url;
}

} // namespace
