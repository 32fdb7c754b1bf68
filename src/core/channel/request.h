#pragma once
// A page's command call as the shell hands it over, and the one answer that goes back.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace vrel {

// success: `json` is the result's JSON text. Rejection: `json` is the error text as a JSON string.
struct Answer {
    bool success = false;
    std::string json;
    bool operator==(Answer const&) const = default;
};

// Called exactly once per request, from any thread (usually a worker). The shell posts the
// answer to the main thread itself.
using Responder = std::move_only_function<void(Answer)>;

struct Request {
    std::string command;  // the name as the page sent it
    nlohmann::json args;  // the argument object; keys a command does not name are ignored
    std::string label;    // the calling web view's label, as the shell knows it (not from the page)
    Responder respond;
};

// Answers built from a Result: the JSON text of a success, or the error text as a JSON string.
Answer success_answer(std::string json_text);
Answer rejection_answer(std::string const& error_text);

} // namespace vrel
