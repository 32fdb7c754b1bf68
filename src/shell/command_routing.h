#pragma once
// How a page request leaves the shell: on the main thread, the command's row is looked up once and
// the permission table checked there; then the framework commands are carried out by the shell
// itself and every other command goes to the command layer, which posts it once to the row's pool.

#include "core/channel/command.h"
#include "core/util/result.h"
#include "shell/command_reply.h"

#include <functional>
#include <string>
#include <string_view>

namespace vrel::shell {

// A page request that passed the permission table, with what the shell knows of its caller.
struct IncomingCommand {
    std::string command;
    // The page's argument object as JSON text, still undecoded: parsing and decoding are the
    // command's work, on its pool.
    std::string arguments_json;
    // The web view that sent it, known by the view's own content manager (never from the message).
    ViewId caller = ViewId::TabBar;
    CommandReply reply;
};

struct CommandRouting {
    // Main thread. The permission table, which names its callers by their labels: the admitted
    // command's row, or the refusal text for the page.
    std::function<Result<CommandRow const*>(std::string_view command, std::string_view label, std::string_view page_url)>
        admit;
    // Main thread. Takes an admitted request of a program command (a row with a task) and returns
    // true, or returns false when the command layer has no such command; the shell then answers
    // with `not_found_text`.
    std::function<bool(CommandRow const& row, IncomingCommand)> invoke;
    std::function<std::string(std::string_view command)> not_found_text;
};

} // namespace vrel::shell
