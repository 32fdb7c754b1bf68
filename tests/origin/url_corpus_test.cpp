// The public URL parsing corpus: for every case that names an origin, ours is exactly that origin
// or a refusal ("null"), never another one; every URL that fails to parse has no origin. Every
// text of the corpus also goes through each URL reader without a GLib warning.

#include "core/config/identity.h"
#include "platform/url/guri_url_reader.h"
#include "platform/url/url.h"
#include "platform/url/url_origin.h"

#include <glib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

struct Tally {
    int cases = 0;
    int refused = 0;
};

// Checks `url` against `expected`; a refusal is counted, a different origin fails.
void check(Tally& tally, std::string const& url, std::string const& expected) {
    ++tally.cases;
    std::string const origin = vrel::serialize_origin(url);
    if (origin == expected)
        return;
    if (origin == "null") {
        ++tally.refused;
        return;
    }
    ADD_FAILURE() << "url " << url << " gave " << origin << ", expected " << expected;
}

// The corpus, or none when it is not beside the project.
std::optional<nlohmann::json> read_corpus() {
    std::filesystem::path const corpus = VREL_URL_CORPUS;
    if (!std::filesystem::exists(corpus))
        return std::nullopt;
    std::ifstream in(corpus);
    return nlohmann::json::parse(in);
}

TEST(UrlCorpus, every_origin_is_the_expected_one_or_a_refusal) {
    auto const corpus = read_corpus();
    if (!corpus)
        GTEST_SKIP() << "URL corpus not found at " << VREL_URL_CORPUS << "; skipping";
    auto const& cases = *corpus;

    // Inputs parsed without a base, as a page's URL reaches us, and every serialised URL (the
    // form WebKit hands over for a committed document).
    Tally inputs, hrefs;
    int failures = 0;
    for (auto const& entry : cases) {
        if (!entry.is_object())
            continue;
        // A URL that cannot be parsed, even against a base, has no origin without one either.
        if (entry.value("failure", false)) {
            ++failures;
            EXPECT_EQ(vrel::serialize_origin(entry["input"].get<std::string>()), "null") << "url " << entry["input"];
            continue;
        }
        if (!entry.contains("origin"))
            continue;
        std::string const expected = entry["origin"];
        check(hrefs, entry["href"], expected);
        if (entry["base"].is_null())
            check(inputs, entry["input"], expected);
    }
    std::cout << "inputs without a base: " << inputs.cases << " cases, " << inputs.refused << " refused\n"
              << "serialised URLs: " << hrefs.cases << " cases, " << hrefs.refused << " refused\n";
    EXPECT_GT(inputs.cases, 200);
    EXPECT_EQ(failures, 273);
    EXPECT_EQ(hrefs.cases, 390);
    // Refusals stay few: we refuse only what a browser would have to repair or IDNA-check.
    EXPECT_LE(inputs.refused, 40);
    EXPECT_LE(hrefs.refused, 8);
}

// Runs every reader over `text`; their answers are checked elsewhere, here only that they give one.
void read_in_every_way(std::string const& text) {
    static_cast<void>(vrel::serialize_origin(text));
    static_cast<void>(vrel::is_local_origin(text));
    static_cast<void>(vrel::is_quivra_origin(vrel::platform::GUriUrlReader{}, text));
    static_cast<void>(vrel::normalize_absolute_url(text));
    static_cast<void>(vrel::url_scheme(text));
    static_cast<void>(vrel::url_query(text));
    static_cast<void>(vrel::is_absolute_url(text));
}

TEST(UrlCorpus, every_text_reads_without_a_glib_warning_and_every_serialised_url_is_readable) {
    auto const corpus = read_corpus();
    if (!corpus)
        GTEST_SKIP() << "URL corpus not found at " << VREL_URL_CORPUS << "; skipping";
    // A warning or critical means a reader handed GLib something it refuses: it ends the test.
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
    for (auto const& entry : *corpus) {
        if (!entry.is_object())
            continue;
        read_in_every_way(entry["input"].get<std::string>());
        if (entry.contains("href")) {
            std::string const href = entry["href"];
            read_in_every_way(href);
            // What a browser writes for a URL it parsed is a URL we can read.
            EXPECT_TRUE(vrel::is_absolute_url(href)) << "href " << href;
        }
    }
}

} // namespace
