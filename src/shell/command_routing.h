#pragma once
// How a page request leaves the shell: the permission check on the main thread, then the
// command layer, which decodes, checks the caller and runs the body on a worker.

#include "core/config/permissions.h"
#include "core/util/result.h"
#include "shell/command_reply.h"

#include <functional>
#include <string>
#include <string_view>

namespace vrel::shell {

// A page request that passed the permission table, with what the shell knows of its caller.
struct IncomingCommand {
    std::string command;
    // The page's argument object as JSON text, still undecoded: decoding is the command's work.
    std::string arguments_json;
    // The label of the web view that sent it, from the view's own content manager.
    std::string label;
    // The URL of the document committed in that web view when the request arrived.
    std::string page_url;
    CommandReply reply;
};

// The three framework commands of the permission table (event listen and unlisten, window
// dragging) are handled by the shell itself after the permission check.
struct CommandRouting {
    // Main thread. The permission table: success, or the refusal text for the page.
    std::function<Result<void>(std::string_view command, std::string_view label, std::string_view page_url)> admit;
    // Main thread. Takes the request and returns true, or returns false when the name is no
    // command of the table; the shell then answers with `not_found_text`.
    std::function<bool(IncomingCommand)> invoke;
    std::function<std::string(std::string_view command)> not_found_text;
};

} // namespace vrel::shell
