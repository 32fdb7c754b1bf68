#include "core/app/permissions.h"

#include "core/app/command_table.h"
#include "core/channel/page_origin.h"
#include "core/config/identity.h"

#include <algorithm>

namespace vrel {

namespace {

// The table, made once on first use and never changed: which web views, at which origin, each
// grant of the command rows stands for.
std::vector<Capability> const& table() {
    static std::vector<Capability> const instance{
        {"web-tabs", {"tab-*"}, CapabilityOrigin::QuivraRemote, Grants::WebTabs},
        {"tab-bar", {"quivra"}, CapabilityOrigin::Local, Grants::TabBar},
        {"local-tabs", {"tab-*"}, CapabilityOrigin::Local, Grants::LocalTabs},
    };
    return instance;
}

bool origin_matches(CapabilityOrigin origin, PageOrigin page) {
    switch (origin) {
    case CapabilityOrigin::Local:
        return page == PageOrigin::Local;
    case CapabilityOrigin::QuivraRemote:
        // The pattern QUIVRA_ORIGIN + "/*" matches every path, query and fragment at that origin.
        return page == PageOrigin::WebSystem;
    }
    return false;
}

bool label_matches_any(Capability const& capability, std::string_view webview_label) {
    return std::ranges::any_of(capability.webview_patterns,
                               [&](std::string_view pattern) { return label_matches(pattern, webview_label); });
}

} // namespace

std::span<Capability const> capabilities() { return table(); }

std::string remote_url_pattern() { return std::string(QUIVRA_ORIGIN) + "/*"; }

bool label_matches(std::string_view pattern, std::string_view label) {
    // Iterative wildcard match: remember the last "*" and how much of the label it has taken.
    std::size_t p = 0, l = 0;
    std::size_t star = std::string_view::npos, star_label = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_label = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            l = ++star_label;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

Result<CommandRow const*> admit_command(UrlReader const& urls, std::string_view command,
                                        std::string_view webview_label, std::string_view page_url) {
    if (auto const* row = find_command_row(command)) {
        auto const page = page_origin(urls, page_url);
        for (Capability const& capability : capabilities()) {
            if (holds(row->admitted, capability.grant) && origin_matches(capability.origin, page) &&
                label_matches_any(capability, webview_label))
                return row;
        }
    }
    return fail("Command " + std::string(command) + " not allowed by ACL");
}

std::string command_not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

} // namespace vrel
