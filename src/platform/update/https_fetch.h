#pragma once
// Fetches one https resource whole into memory with libcurl. Only https, also for every redirect;
// the system's certificate store verifies the peer and its host name; connect and total time are
// limited; an answer larger than the cap is cut off and refused; only a 200 answer is a success.
//
// Blocking: call it on the runtime's blocking pool only. Any number of fetches may run at once.
// Errors are curl's own texts, or short English texts, for tests and diagnostics.

#include "core/util/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vrel::update {

struct FetchLimits {
    std::size_t max_bytes = 0;
    std::chrono::seconds connect_timeout{15};
    std::chrono::seconds total_timeout{60};
};

Result<std::vector<std::uint8_t>> https_fetch(std::string const& url, FetchLimits const& limits);

} // namespace vrel::update
