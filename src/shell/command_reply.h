#pragma once
// The answer to one page request. Any thread may answer; the first answer is carried to the
// page on the main thread and later ones are ignored, so a page's promise settles exactly once.
// A request that loses every copy of its reply unanswered is rejected with a text that says
// so, never left pending.

#include "core/channel/request.h"

#include <memory>
#include <string>

typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCContext JSCContext;

namespace vrel::shell {

class CommandReply {
public:
    // Main thread. `reply` and `context` come from the script-message signal; both are retained.
    static CommandReply create(std::string command, WebKitScriptMessageReply* reply, JSCContext* context);

    // Any thread. Settles the page's promise with `result_json`, the JSON text of the result.
    void resolve(std::string result_json) const;

    // Any thread. Rejects the page's promise with the plain error text.
    void reject(std::string error_text) const;

    // Any thread. Settles the page's promise with a command's answer.
    void answer(Answer answer) const;

    // The command name the page asked for, as it sent it.
    std::string const& command() const;

private:
    struct State;
    explicit CommandReply(std::shared_ptr<State> state) noexcept : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

} // namespace vrel::shell
