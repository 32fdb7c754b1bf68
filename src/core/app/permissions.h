#pragma once
// The permission table: which web view, from which kind of page, may call which command. Every
// call a page makes is admitted here before any command code runs; the table is fixed when the
// program is built. It is derived from the command rows (core/app/command_table.h): each
// row's admitted callers are the capabilities that grant it. Thread-safe (the table is immutable).

#include "core/channel/command_row.h"
#include "core/util/result.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrel {

class UrlReader;

enum class CapabilityOrigin { Local, QuivraRemote };

// A grant of permissions to the web views whose label matches one of the patterns ("*" stands
// for any run of characters), at the local origin or at pages matching the remote URL pattern.
struct Capability {
    std::string_view identifier;
    std::vector<std::string_view> webview_patterns;
    CapabilityOrigin origin = CapabilityOrigin::Local;
    // The commands whose rows name this grant are the ones the capability admits.
    Grants grant = Grants::None;
};

// The capabilities "web-tabs", "tab-bar", "local-tabs", in this order.
std::span<Capability const> capabilities();

// The remote URL pattern of the "web-tabs" capability: QUIVRA_ORIGIN followed by "/*".
std::string remote_url_pattern();

// Wildcard match of a label pattern.
bool label_matches(std::string_view pattern, std::string_view label);

// Admits or refuses one call, looking its row up once: `page_url` is the full URL of the calling
// page, read by `urls`. A local grant admits only pages at the local origin, a remote grant only
// pages at the web system's origin (page_origin.h). Gives the admitted command's row, or fails with
// "Command X not allowed by ACL".
Result<CommandRow const*> admit_command(UrlReader const& urls, std::string_view command,
                                        std::string_view webview_label, std::string_view page_url);

// "Command X not found": the answer to an admitted name without a command.
std::string command_not_found_text(std::string_view command);

} // namespace vrel
