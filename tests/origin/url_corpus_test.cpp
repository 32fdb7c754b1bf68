// The public URL parsing corpus: for every case that names an origin, ours is exactly that origin
// or a refusal ("null"), never another one; every URL that fails to parse has no origin.

#include "core/util/origin.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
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

TEST(UrlCorpus, every_origin_is_the_expected_one_or_a_refusal) {
    std::filesystem::path const corpus = VREL_URL_CORPUS;
    if (!std::filesystem::exists(corpus))
        GTEST_SKIP() << "URL corpus not found at " << corpus << "; skipping";
    std::ifstream in(corpus);
    auto const cases = nlohmann::json::parse(in);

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

} // namespace
