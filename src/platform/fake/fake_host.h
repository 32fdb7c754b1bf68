#pragma once
// A Host for tests: web views are a table of label -> URL, and every emission, message, exit
// request and focus is recorded. Thread-safe; nothing waits.

#include "core/app/host.h"

#include <cstdint>
#include <deque>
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
    void set_question_answer(bool answer);
    // Runs inside every view_url and emit call, before it answers, on the calling thread (with no
    // lock of the fake held): lets a test look at the core's locks at that moment.
    void set_on_call(std::function<void()> hook);

    // Window and view operations. Each one that succeeds is logged as one line of text (see
    // `operations`); an operation whose name was given to `fail_operation` fails instead, with
    // FAKE_OPERATION_FAILED, and is not logged.
    //   "create <label> <url>"       "navigate <label> <url>"     "show <label>"   "hide <label>"
    //   "close_view <label>"   "close_window <label>"
    //   "title <label> <title>"      "minimize <label>"           "maximize <label> <0|1>"
    //   "fullscreen <label> <0|1>"   "menu <label> <id>,<id>,..." "open <url>"
    //   "evaluate <label> <script>"  "focus <label>"
    // Reads ("maximized", "fullscreen_state", "processes") can fail the same way.
    void fail_operation(std::string name, bool failing = true);
    std::vector<std::string> operations() const;
    void clear_operations();
    void set_engine_process_ids(std::vector<std::uint32_t> ids);
    // What evaluate_script answers from now on.
    void set_script_result(Result<std::string> result);
    // Tasks given to run_on_main wait here until a test runs them (they never run by themselves);
    // posting fails while `refuse_main_tasks` is set.
    std::size_t run_main_tasks();
    void refuse_main_tasks(bool refusing = true);
    // Outcomes that open_with_system reports (success until set).
    void set_open_result(Result<void> result);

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

    Result<void> create_child_view(ChildViewOptions options) override;
    bool has_view(std::string_view label) override;
    Result<void> navigate_view(std::string_view label, std::string url) override;
    Result<void> show_view(std::string_view label) override;
    Result<void> hide_view(std::string_view label) override;
    Result<void> close_view(std::string_view label) override;
    Result<void> close_window(std::string_view label) override;
    Result<void> set_window_title(std::string_view label, std::string title) override;
    Result<void> minimize_window(std::string_view label) override;
    Result<bool> window_maximized(std::string_view label) override;
    Result<void> set_window_maximized(std::string_view label, bool maximized) override;
    Result<bool> window_fullscreen(std::string_view label) override;
    Result<void> set_window_fullscreen(std::string_view label, bool fullscreen) override;
    Result<void> popup_menu(std::string_view label, std::vector<MenuItem> items) override;
    void open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) override;
    void evaluate_script(std::string_view label, std::string script,
                         std::move_only_function<void(Result<std::string>)> done) override;
    Result<void> run_on_main(std::move_only_function<void()> task) override;
    Result<std::vector<std::uint32_t>> engine_process_ids() override;

    // Child views created so far, with their options.
    std::vector<ChildViewOptions> created_views() const;

private:
    void run_on_call();
    // Under m_mutex: logs `line` unless `name` fails.
    Result<void> perform(std::string_view name, std::string line);
    bool failing(std::string_view name) const;

    mutable std::mutex m_mutex;
    std::map<std::string, std::string, std::less<>> m_views;
    std::set<std::string, std::less<>> m_failing_emissions;
    bool m_question_answer = false;
    std::vector<EmittedEvent> m_emitted;
    std::vector<ShownMessage> m_messages;
    std::vector<int> m_exit_requests;
    std::vector<std::string> m_focused;
    std::vector<Question> m_questions;
    std::size_t m_url_reads = 0;
    std::function<void()> m_on_call;
    std::set<std::string, std::less<>> m_failing_operations;
    std::vector<std::string> m_operations;
    bool m_maximized = false;
    bool m_fullscreen = false;
    std::vector<std::uint32_t> m_process_ids;
    Result<std::string> m_script_result = std::string("null");
    std::deque<std::move_only_function<void()>> m_main_tasks;
    bool m_refusing_main_tasks = false;
    Result<void> m_open_result;
    std::vector<ChildViewOptions> m_created_views;
};

inline constexpr char FAKE_OPERATION_FAILED[] = "Operação simulada recusada";

} // namespace vrel
