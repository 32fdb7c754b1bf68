#pragma once
// The permission table as its published listing reads it: the program's command names, an
// "allow-" and a "deny-" permission for each, the allow permissions each capability grants, and
// the capabilities that admit each command. The program needs none of this (it admits a call by
// the command's row, core/app/permissions.h); the tests make it from the production rows and
// capabilities, so the listing and what the program admits cannot drift apart.

#include "core/app/permissions.h"

#include <string>
#include <string_view>
#include <vector>

namespace vrel::test {

// An identifier with the commands it allows and denies.
struct Permission {
    std::string identifier;
    std::vector<std::string_view> allow;
    std::vector<std::string_view> deny;
};

// A command and the capabilities that admit it, in the capabilities' order.
struct ResolvedGrant {
    std::string_view command;
    std::vector<Capability const*> capabilities;
};

// The names of the rows with a task (the program's commands), sorted.
std::vector<std::string_view> sorted_program_command_names();

// For each program command in that order: "allow-" and then "deny-" followed by the name with every
// "_" written "-"; no default, no sets.
std::vector<Permission> permission_manifest();

// The allow permissions `capability` grants: the program commands' in the manifest's order, then
// the framework's own for its commands ("core:<plugin>:allow-<command>"), in the rows' order.
std::vector<std::string> granted_permissions(Capability const& capability);

// Every command some capability admits, sorted by name.
std::vector<ResolvedGrant> resolved_grants();

} // namespace vrel::test
