#include "shell/command_reply.h"

#include "platform/glib/glib_handles.h"
#include "shell/main_thread.h"

#include <atomic>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

namespace vrel::shell {

namespace {

struct ScriptReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const noexcept { webkit_script_message_reply_unref(reply); }
};

// Main thread only: the WebKit end of one request.
class ScriptReply {
public:
    ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)), m_context(glib::retain(context)) {}

    // The bridge reads the envelope {"ok":…,"value":…} or {"ok":false,"error":…} as JSON text.
    void send(std::string const& envelope) {
        auto value = glib::adopt(jsc_value_new_string(m_context.get(), envelope.c_str()));
        webkit_script_message_reply_return_value(m_reply.get(), value.get());
    }

private:
    std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref> m_reply;
    glib::GObjectPtr<JSCContext> m_context;
};

std::string error_envelope(std::string const& text) {
    nlohmann::json envelope{{"ok", false}, {"error", text}};
    return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

struct CommandReply::State {
    State(std::string command_name, std::unique_ptr<ScriptReply> reply)
        : command(std::move(command_name)), target(std::move(reply)) {}

    ~State() {
        if (!answered.test_and_set())
            send(error_envelope("Command " + command + " gave no answer"));
    }

    void answer(std::string envelope) {
        if (answered.test_and_set())
            return;
        send(std::move(envelope));
    }

    // The ScriptReply moves into the posted task, so it is used and released on the main thread.
    void send(std::string envelope) {
        post_to_main([reply = std::move(target), envelope = std::move(envelope)] { reply->send(envelope); });
    }

    std::string command;
    std::atomic_flag answered;
    std::unique_ptr<ScriptReply> target;
};

CommandReply CommandReply::create(std::string command, WebKitScriptMessageReply* reply, JSCContext* context) {
    assert_main_thread();
    return CommandReply(std::make_shared<State>(std::move(command), std::make_unique<ScriptReply>(reply, context)));
}

void CommandReply::resolve(std::string result_json) const {
    m_state->answer(R"({"ok":true,"value":)" + result_json + "}");
}

void CommandReply::answer(Answer answer) const {
    // A rejection's JSON is already the error text as a JSON string.
    m_state->answer(std::string(answer.success ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)") + answer.json +
                    "}");
}

void CommandReply::reject(std::string error_text) const { m_state->answer(error_envelope(error_text)); }

std::string const& CommandReply::command() const { return m_state->command; }

} // namespace vrel::shell
