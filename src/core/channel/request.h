#pragma once
// A page's command call as the shell hands it over, and the one answer that goes back.

#include <functional>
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
    std::string label;     // the calling web view's label, as the shell knows it (not from the page)
    Responder respond;
};

// Answers built from a Result: the JSON text of a success, or the error text as a JSON string.
Answer success_answer(std::string json_text);
Answer rejection_answer(std::string const& error_text);

} // namespace vrel
