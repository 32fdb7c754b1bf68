#pragma once
// A page's command call as the shell hands it over, and the one answer that goes back.

#include "core/ground/view_id.h"

#include <functional>
#include <optional>
#include <string>

namespace vrel {

// success: `json` is the result's JSON text. Rejection: `json` is the error text as a JSON string.
struct Answer {
    bool success = false;
    std::string json;
    bool operator==(Answer const&) const = default;
};

// Called exactly once per request, from any thread (usually the command's pool). The shell posts
// the answer to the main thread itself.
using Responder = std::move_only_function<void(Answer)>;

struct Request {
    std::string command;   // the name as the page sent it
    std::string arguments; // the page's argument object as JSON text, still unparsed (the task parses it)
    // The calling web view as the shell knows it (never read from the page): the one place where the
    // channel's label became an id. None for a view this program does not know, which every caller
    // check refuses with its own text.
    std::optional<ViewId> caller;
    Responder respond;
};

// Answers built from a Result: the JSON text of a success, or the error text as a JSON string.
Answer success_answer(std::string json_text);
Answer rejection_answer(std::string const& error_text);

} // namespace vrel
