/*
 * Implements the four host seams over one mutex-guarded table from view to URL, where a URL for
 * the tab bar's view means the main window is open. Most view and window calls first count
 * themselves when made off the main thread, then take m_mutex and go through on_view or on_window
 * to perform, which checks the failure set and appends one log line. State changes only after
 * perform succeeds. Callbacks, the on-call hook, main tasks and steps all run with m_mutex
 * released, so they may call back into the fake.
 */
#include "platform/fake/fake_host.h"

#include <sstream>

namespace vrel {

namespace {

constexpr char NO_SUCH_VIEW[] = "Web view inexistente";
constexpr char NO_WINDOW[] = "Janela inexistente";
constexpr char LOOP_ENDED[] = "Laço principal encerrado";

// Set on a thread while it runs a step: it is the main thread meanwhile.
thread_local bool t_in_step = false;

// The words joined by blanks: one line of the operations log.
template <typename... Words> std::string line(Words const&... words) {
    // Each word follows the current separator, empty for the first and a blank afterwards:
    // line("maximize", label, 1) yields "maximize <label> 1", and an empty last word leaves a
    // trailing blank.
    std::ostringstream text;
    char const* separator = "";
    ((text << separator << words, separator = " "), ...);
    return text.str();
}

} // namespace

// A label that view_from_label does not recognise is ignored without error.
void FakeHost::set_view(std::string_view label, std::string url) {
    std::scoped_lock lock(m_mutex);
    if (auto const view = view_from_label(label))
        m_urls[*view] = std::move(url);
}

// The slot stays but is emptied, so the view counts as absent; removing the tab bar's view closes
// the window.
void FakeHost::remove_view(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (auto const view = view_from_label(label))
        m_urls[*view].reset();
}

void FakeHost::fail_emissions_to(std::string label, bool failing) {
    std::scoped_lock lock(m_mutex);
    if (failing)
        m_failing_emissions.insert(std::move(label));
    else
        m_failing_emissions.erase(label);
}

void FakeHost::set_question_answer(bool answer) {
    std::scoped_lock lock(m_mutex);
    m_question_answer = answer;
}

std::vector<EmittedEvent> FakeHost::emitted() const {
    std::scoped_lock lock(m_mutex);
    return m_emitted;
}

std::vector<ShownMessage> FakeHost::messages() const {
    std::scoped_lock lock(m_mutex);
    return m_messages;
}

std::vector<int> FakeHost::exit_requests() const {
    std::scoped_lock lock(m_mutex);
    return m_exit_requests;
}

std::vector<std::string> FakeHost::focused() const {
    std::scoped_lock lock(m_mutex);
    return m_focused;
}

std::vector<Question> FakeHost::questions() const {
    std::scoped_lock lock(m_mutex);
    return m_questions;
}

std::size_t FakeHost::url_reads() const {
    std::scoped_lock lock(m_mutex);
    return m_url_reads;
}

std::vector<ChildViewOptions> FakeHost::created_views() const {
    std::scoped_lock lock(m_mutex);
    return m_created_views;
}

void FakeHost::set_on_call(std::function<void()> hook) {
    std::scoped_lock lock(m_mutex);
    m_on_call = std::move(hook);
}

// The hook is copied under the lock and run without it, so it may query the fake or other locks
// without blocking on m_mutex.
void FakeHost::run_on_call() {
    std::function<void()> hook;
    {
        std::scoped_lock lock(m_mutex);
        hook = m_on_call;
    }
    if (hook)
        hook();
}

void FakeHost::fail_operation(std::string name, bool failing) {
    std::scoped_lock lock(m_mutex);
    if (failing)
        m_failing_operations.insert(std::move(name));
    else
        m_failing_operations.erase(name);
}

std::vector<std::string> FakeHost::operations() const {
    std::scoped_lock lock(m_mutex);
    return m_operations;
}

void FakeHost::clear_operations() {
    std::scoped_lock lock(m_mutex);
    m_operations.clear();
}

void FakeHost::set_engine_process_ids(std::vector<std::uint32_t> ids) {
    std::scoped_lock lock(m_mutex);
    m_process_ids = std::move(ids);
}

void FakeHost::set_script_result(Result<std::string> result) {
    std::scoped_lock lock(m_mutex);
    m_script_result = std::move(result);
}

// Tasks are taken one at a time and run unlocked, so a task may post more tasks, which this same
// loop then runs; it returns the total once the queue is empty.
std::size_t FakeHost::run_main_tasks() {
    std::size_t ran = 0;
    for (;;) {
        std::move_only_function<void()> task;
        {
            std::scoped_lock lock(m_mutex);
            if (m_main_tasks.empty())
                return ran;
            task = std::move(m_main_tasks.front());
            m_main_tasks.pop_front();
        }
        task();
        ++ran;
    }
}

void FakeHost::refuse_main_tasks(bool refusing) {
    std::scoped_lock lock(m_mutex);
    m_refusing_main_tasks = refusing;
}

std::size_t FakeHost::main_thread_steps() const {
    std::scoped_lock lock(m_mutex);
    return m_main_thread_steps;
}

std::size_t FakeHost::calls_off_the_main_thread() const {
    std::scoped_lock lock(m_mutex);
    return m_calls_off_the_main_thread;
}

// Calls on the building thread or inside a step count as main-thread calls; t_in_step is
// thread-local, so a step on one thread does not excuse calls from another.
void FakeHost::main_thread_call() {
    if (t_in_step || std::this_thread::get_id() == m_main_thread)
        return;
    std::scoped_lock lock(m_mutex);
    ++m_calls_off_the_main_thread;
}

void FakeHost::set_open_result(Result<void> result) {
    std::scoped_lock lock(m_mutex);
    m_open_result = std::move(result);
}

// Caller holds m_mutex; the transparent comparator looks up the string_view without building a
// string.
bool FakeHost::failing(std::string_view name) const { return m_failing_operations.contains(name); }

// A failing name returns before logging, so failed operations leave no line in operations().
Result<void> FakeHost::perform(std::string_view name, std::string line) {
    if (failing(name))
        return fail(FAKE_OPERATION_FAILED);
    m_operations.push_back(std::move(line));
    return {};
}

bool FakeHost::window_open() const { return m_urls[ViewId::TabBar].has_value(); }

// Absence is checked before the failure set, so NO_SUCH_VIEW takes precedence over a scripted
// failure.
Result<void> FakeHost::on_view(ViewId view, std::string_view name) {
    if (!m_urls[view])
        return fail(NO_SUCH_VIEW);
    return perform(name, line(name, view_label(view)));
}

Result<void> FakeHost::on_window(std::string_view name, std::string line) {
    if (!window_open())
        return fail(NO_WINDOW);
    return perform(name, std::move(line));
}

// ViewHost

Result<void> FakeHost::create_child_view(ChildViewOptions options) {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    // Creating a view that already has a URL is refused; URL and options are stored only after
    // perform succeeds, so a failed create leaves the view absent.
    if (m_urls[options.view])
        return fail("Web view já existe");
    TRY(perform("create", line("create", view_label(options.view), options.url)));
    m_urls[options.view] = options.url;
    m_created_views.push_back(std::move(options));
    return {};
}

bool FakeHost::exists(ViewId view) {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    return m_urls[view].has_value();
}

Result<void> FakeHost::navigate(ViewId view, std::string url) {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    if (!m_urls[view])
        return fail(NO_SUCH_VIEW);
    TRY(perform("navigate", line("navigate", view_label(view), url)));
    // Replaced only after the logged operation succeeds, so a failed navigate keeps the old
    // committed_url.
    m_urls[view] = std::move(url);
    return {};
}

Result<void> FakeHost::show(ViewId view) {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    return on_view(view, "show");
}

Result<void> FakeHost::hide(ViewId view) {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    return on_view(view, "hide");
}

Result<void> FakeHost::focus(ViewId view) {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    TRY(on_view(view, "focus"));
    // Recorded only when the focus operation succeeded.
    m_focused.emplace_back(view_label(view));
    return {};
}

Result<void> FakeHost::emit(ViewId view, std::string_view event, std::string payload_json) {
    main_thread_call();
    // Emissions need no existing view, are not logged in operations, and fail only through
    // fail_emissions_to, never through fail_operation.
    run_on_call();
    std::scoped_lock lock(m_mutex);
    auto const label = view_label(view);
    if (m_failing_emissions.contains(label))
        return fail("Emissão recusada");
    m_emitted.push_back({std::string(label), std::string(event), std::move(payload_json)});
    return {};
}

void FakeHost::evaluate_script(ViewId view, std::string script,
                               std::move_only_function<void(Result<std::string>)> done) {
    main_thread_call();
    Result<std::string> outcome;
    {
        std::scoped_lock lock(m_mutex);
        if (!m_urls[view]) {
            outcome = fail(NO_SUCH_VIEW);
        } else if (auto performed = perform("evaluate", line("evaluate", view_label(view), script)); !performed) {
            // The error of the Result<void> is carried over into the Result<std::string>.
            outcome = std::unexpected(performed.error());
        } else {
            outcome = m_script_result;
        }
    }
    // done runs synchronously on the calling thread after the lock is released, so it may call
    // back into the fake.
    done(std::move(outcome));
}

Result<std::string> FakeHost::committed_url(ViewId view) {
    // No main_thread_call: committed_url may be made on any thread. Every read is counted, even
    // one that fails.
    run_on_call();
    std::scoped_lock lock(m_mutex);
    ++m_url_reads;
    if (!m_urls[view])
        return fail(NO_SUCH_VIEW);
    return *m_urls[view];
}

// WindowHost

bool FakeHost::is_open() {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    return window_open();
}

Result<void> FakeHost::set_title(std::string title) {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    return on_window("title", line("title", TAB_BAR_LABEL, title));
}

Result<void> FakeHost::minimize() {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    return on_window("minimize", line("minimize", TAB_BAR_LABEL));
}

Result<bool> FakeHost::maximized() {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    // Both a closed window and a scripted failure give FAKE_OPERATION_FAILED, not NO_WINDOW; reads
    // are never logged.
    if (!window_open() || failing("maximized"))
        return fail(FAKE_OPERATION_FAILED);
    return m_maximized;
}

Result<void> FakeHost::set_maximized(bool maximized) {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    // The flag is logged as 0 or 1 and stored only after success.
    TRY(on_window("maximize", line("maximize", TAB_BAR_LABEL, maximized ? 1 : 0)));
    m_maximized = maximized;
    return {};
}

Result<bool> FakeHost::fullscreen() {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    if (!window_open() || failing("fullscreen_state"))
        return fail(FAKE_OPERATION_FAILED);
    return m_fullscreen;
}

Result<void> FakeHost::set_fullscreen(bool fullscreen) {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    TRY(on_window("fullscreen", line("fullscreen", TAB_BAR_LABEL, fullscreen ? 1 : 0)));
    m_fullscreen = fullscreen;
    return {};
}

Result<void> FakeHost::request_close() {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    return on_window("close_window", line("close_window", TAB_BAR_LABEL));
}

Result<void> FakeHost::pop_up_menu(std::vector<MenuItem> items) {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    std::string ids;
    // Ids are joined with commas and no leading one: items a and b give "menu <label> a,b", and no
    // items give "menu <label> " with a trailing blank.
    for (auto const& item : items)
        ids += (ids.empty() ? "" : ",") + item.id;
    return on_window("menu", line("menu", TAB_BAR_LABEL, ids));
}

Result<bool> FakeHost::decorated() {
    main_thread_call();
    std::scoped_lock lock(m_mutex);
    if (!window_open())
        return fail(NO_WINDOW);
    // Fails when the window is closed; otherwise the answer is fixed.
    return false; // frameless, as the main window
}

// No web-view window: the main window holds the tab view, as it does once the tab exists.
Result<std::size_t> FakeHost::web_view_window_count() {
    main_thread_call();
    return std::size_t{0};
}

void FakeHost::request_exit(int code) {
    // Recorded with no main-thread count and no window check, even while the window is closed.
    std::scoped_lock lock(m_mutex);
    m_exit_requests.push_back(code);
}

Result<void> FakeHost::run_on_main(std::move_only_function<void()> task) {
    std::scoped_lock lock(m_mutex);
    // While refusing, the task is dropped and LOOP_ENDED returned; otherwise it only queues until
    // run_main_tasks.
    if (m_refusing_main_tasks)
        return fail(LOOP_ENDED);
    m_main_tasks.push_back(std::move(task));
    return {};
}

Result<void> FakeHost::run_on_main_and_wait(std::move_only_function<void()> step) {
    // On the main thread itself the step runs at once, as in the shell.
    if (t_in_step || std::this_thread::get_id() == m_main_thread) {
        step();
        return {};
    }
    // Serialises steps from different threads, taken before m_mutex so a step that calls into the
    // fake, which takes m_mutex, cannot deadlock.
    std::scoped_lock one_at_a_time(m_step_mutex);
    {
        std::scoped_lock lock(m_mutex);
        ++m_main_thread_steps;
    }
    // Marks this thread as the main thread for main_thread_call and nested steps until the step
    // returns.
    t_in_step = true;
    step();
    t_in_step = false;
    return {};
}

// DialogHost

void FakeHost::show_message(std::string text, MessageKind kind) {
    std::scoped_lock lock(m_mutex);
    m_messages.push_back({std::move(text), kind});
}

Result<bool> FakeHost::ask_question(Question question) {
    std::scoped_lock lock(m_mutex);
    m_questions.push_back(std::move(question));
    // Every question is recorded and gets the configured answer, false until set_question_answer.
    return m_question_answer;
}

// SystemHost

void FakeHost::open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) {
    main_thread_call();
    Result<void> outcome;
    {
        std::scoped_lock lock(m_mutex);
        // A failure from perform takes precedence; only a logged open reports m_open_result,
        // success until set_open_result.
        outcome = perform("open", line("open", url));
        if (outcome)
            outcome = m_open_result;
    }
    done(std::move(outcome));
}

Result<std::vector<std::uint32_t>> FakeHost::engine_process_ids() {
    // No main-thread count; only the "processes" failure name can make it fail.
    std::scoped_lock lock(m_mutex);
    if (failing("processes"))
        return fail(FAKE_OPERATION_FAILED);
    return m_process_ids;
}

} // namespace vrel
