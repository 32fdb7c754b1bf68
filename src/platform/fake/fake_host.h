#pragma once
// A Host for tests: web views are a table of label -> URL, and every emission, message, exit
// request and focus is recorded. Thread-safe; nothing waits.

#include "core/app/host.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vrel {

struct EmittedEvent {
    std::string label;
    std::string event;
    std::string payload_json;
    bool operator==(EmittedEvent const&) const = default;
};

struct ShownMessage {
    std::string text;
    MessageKind kind;
    bool operator==(ShownMessage const&) const = default;
};

class FakeHost final : public Host {
public:
    // A web view `label` showing `url`; replaces an earlier one.
    void set_view(std::string label, std::string url);
    void remove_view(std::string const& label);
    // Emissions to `label` fail from now on (or succeed again).
    void fail_emissions_to(std::string label, bool failing = true);
    void set_window_decorated(bool decorated);
    void set_web_view_windows(std::size_t count);
    void set_question_answer(bool answer);
    // Runs inside every view_url and emit call, before it answers, on the calling thread (with no
    // lock of the fake held): lets a test look at the core's locks at that moment.
    void set_on_call(std::function<void()> hook);

    std::vector<EmittedEvent> emitted() const;
    std::vector<ShownMessage> messages() const;
    std::vector<int> exit_requests() const;
    std::vector<std::string> focused() const;
    std::vector<Question> questions() const;
    std::size_t url_reads() const;

    Result<std::string> view_url(std::string_view label) override;
    Result<void> emit(std::string_view label, std::string_view event, std::string payload_json) override;
    void show_message(std::string text, MessageKind kind) override;
    void request_exit(int code) override;
    Result<void> focus_view(std::string_view label) override;
    Result<bool> window_decorated(std::string_view label) override;
    Result<std::size_t> count_web_view_windows() override;
    Result<bool> ask_question(Question question) override;

private:
    void run_on_call();

    mutable std::mutex m_mutex;
    std::map<std::string, std::string, std::less<>> m_views;
    std::set<std::string, std::less<>> m_failing_emissions;
    bool m_window_decorated = false;
    std::size_t m_web_view_windows = 0;
    bool m_question_answer = false;
    std::vector<EmittedEvent> m_emitted;
    std::vector<ShownMessage> m_messages;
    std::vector<int> m_exit_requests;
    std::vector<std::string> m_focused;
    std::vector<Question> m_questions;
    std::size_t m_url_reads = 0;
    std::function<void()> m_on_call;
};

} // namespace vrel
