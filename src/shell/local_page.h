#pragma once
// What the shell needs to know of the embedded pages and of the rules that guard them. The
// production wiring fills these from the generated configuration; tests supply their own.

#include "core/util/origin.h"
#include "core/util/result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vrel {
struct Configuration;
}

namespace vrel::shell {

// The host of the local origin "vrel://localhost" (core/util/origin.h names the scheme).
inline constexpr char LOCAL_HOST[] = "localhost";
// The page every view of ours starts on.
inline constexpr char LOCAL_INDEX_URL[] = "vrel://localhost/index.html";

// One embedded page, ready to send.
struct LocalPage {
    std::string body;
    std::string content_type;
    std::optional<std::string> content_security_policy;
};

// Main thread. Answers a path of the local origin (as the request carries it, still
// percent-encoded) with the page to send.
using PageServer = std::function<LocalPage(std::string_view url_path)>;

// The production page server: the page table and the security policy of `configuration`, which
// must outlive it. A damaged table is fatal.
PageServer configured_page_server(Configuration const& configuration);

} // namespace vrel::shell
