#include "platform/update/https_fetch.h"

#include <gtest/gtest.h>

#include <string>

namespace vrel::update::test {
namespace {

// The accepting paths (a trusted peer, redirects, the size cap) run against HTTPS doubles in the
// end-to-end cases, where the test certificate authority is the system's.
class HttpsFetchRefusal : public ::testing::TestWithParam<char const*> {};

TEST_P(HttpsFetchRefusal, IsRefusedWithoutAnyAnswer) {
    auto fetched = https_fetch(GetParam(), FetchLimits{1024, std::chrono::seconds(5), std::chrono::seconds(10)});
    EXPECT_FALSE(fetched.has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpsFetchRefusal,
                         ::testing::Values("http://127.0.0.1:9/stable.json", "file:///etc/passwd",
                                           "ftp://127.0.0.1:9/stable.json", "https://127.0.0.1:9/stable.json",
                                           "not a url"));

} // namespace
} // namespace vrel::update::test
