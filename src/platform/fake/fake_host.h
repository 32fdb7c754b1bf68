#pragma once
// The four seams of core/ground/host.h for tests, in one object: web views are a table of view ->
// URL, the main window is open while the tab bar's view is there, and every emission, message,
// exit request, focus and window or view operation is recorded. Thread-safe; nothing waits.
//
// The main thread is the thread that built the fake (the test's), and a step: a step given to
// run_on_main_and_wait runs at once on the calling thread, one step at a time, as the main thread
// would run them; tasks given to run_on_main wait until the test runs them. A call that only the
// main thread may make (every view and window call but committed_url, request_exit and the main
// loop's, and open_with_system) made anywhere else is counted: the shell would end the process
// there. Tests mark no main thread for the lock-order check, so its main-thread checks pass on any
// thread.

#include "core/ground/host.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

class FakeHost final : public ViewHost, public WindowHost, public DialogHost, public SystemHost {
public:
    // The web view `label` showing `url`; replaces an earlier one. A label that names no web view
    // of the program names nothing here either: there can be no such view.
    void set_view(std::string_view label, std::string url);
    void remove_view(std::string_view label);
    // Emissions to `label` fail from now on (or succeed again).
    void fail_emissions_to(std::string label, bool failing = true);
    void set_question_answer(bool answer);
    // Runs inside every committed_url and emit call, before it answers, on the calling thread (with
    // no lock of the fake held): lets a test look at the core's locks at that moment.
    void set_on_call(std::function<void()> hook);

    // Window and view operations. Each one that succeeds is logged as one line of text (see
    // `operations`), views and the window named by their labels; an operation whose name was given
    // to `fail_operation` fails instead, with FAKE_OPERATION_FAILED, and is not logged.
    //   "create <label> <url>"       "navigate <label> <url>"     "show <label>"   "hide <label>"
    //   "close_window quivra"        "title quivra <title>"       "minimize quivra"
    //   "maximize quivra <0|1>"      "fullscreen quivra <0|1>"    "menu quivra <id>,<id>,..."
    //   "open <url>"                 "evaluate <label> <script>"  "focus <label>"
    // Reads ("maximized", "fullscreen_state", "processes") can fail the same way.
    void fail_operation(std::string name, bool failing = true);
    std::vector<std::string> operations() const;
    void clear_operations();
    void set_engine_process_ids(std::vector<std::uint32_t> ids);
    // What evaluate_script answers from now on.
    void set_script_result(Result<std::string> result);
    // Tasks given to run_on_main wait here until a test runs them (they never run by themselves);
    // posting fails while `refuse_main_tasks` is set. Steps are not tasks: they run at once.
    std::size_t run_main_tasks();
    void refuse_main_tasks(bool refusing = true);
    // The steps that came through run_on_main_and_wait from off the main thread: the round trips
    // to the main thread.
    std::size_t main_thread_steps() const;
    // Main-thread calls made off the main thread: neither on the fake's own thread nor in a step.
    std::size_t calls_off_the_main_thread() const;
    // Outcomes that open_with_system reports (success until set).
    void set_open_result(Result<void> result);

    std::vector<EmittedEvent> emitted() const;
    std::vector<ShownMessage> messages() const;
    std::vector<int> exit_requests() const;
    std::vector<std::string> focused() const;
    std::vector<Question> questions() const;
    std::size_t url_reads() const;
    // Child views created so far, with their options.
    std::vector<ChildViewOptions> created_views() const;

    // ViewHost
    Result<void> create_child_view(ChildViewOptions options) override;
    bool exists(ViewId view) override;
    Result<void> navigate(ViewId view, std::string url) override;
    Result<void> show(ViewId view) override;
    Result<void> hide(ViewId view) override;
    Result<void> focus(ViewId view) override;
    Result<void> emit(ViewId view, std::string_view event, std::string payload_json) override;
    void evaluate_script(ViewId view, std::string script,
                         std::move_only_function<void(Result<std::string>)> done) override;
    Result<std::string> committed_url(ViewId view) override;

    // WindowHost
    bool is_open() override;
    Result<void> set_title(std::string title) override;
    Result<void> minimize() override;
    Result<bool> maximized() override;
    Result<void> set_maximized(bool maximized) override;
    Result<bool> fullscreen() override;
    Result<void> set_fullscreen(bool fullscreen) override;
    Result<void> request_close() override;
    Result<void> pop_up_menu(std::vector<MenuItem> items) override;
    Result<bool> decorated() override;
    Result<std::size_t> web_view_window_count() override;
    void request_exit(int code) override;
    Result<void> run_on_main(std::move_only_function<void()> task) override;
    Result<void> run_on_main_and_wait(std::move_only_function<void()> step) override;

    // DialogHost
    void show_message(std::string text, MessageKind kind) override;
    Result<bool> ask_question(Question question) override;

    // SystemHost
    void open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) override;
    Result<std::vector<std::uint32_t>> engine_process_ids() override;

private:
    // Counts the call when it is made off the main thread.
    void main_thread_call();
    void run_on_call();
    // Under m_mutex: logs `line` unless `name` fails.
    Result<void> perform(std::string_view name, std::string line);
    bool failing(std::string_view name) const;
    // Under m_mutex.
    bool window_open() const;
    Result<void> on_view(ViewId view, std::string_view name);
    Result<void> on_window(std::string_view name, std::string line);

    // One step at a time, as on the main thread; taken before m_mutex, never inside it.
    std::mutex m_step_mutex;
    mutable std::mutex m_mutex;
    PerView<std::optional<std::string>> m_urls;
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
    std::size_t m_main_thread_steps = 0;
    std::thread::id const m_main_thread = std::this_thread::get_id();
    std::size_t m_calls_off_the_main_thread = 0;
    Result<void> m_open_result;
    std::vector<ChildViewOptions> m_created_views;
};

inline constexpr char FAKE_OPERATION_FAILED[] = "Operação simulada recusada";

} // namespace vrel
