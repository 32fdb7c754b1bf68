#include "platform/fake/fake_host.h"

#include <sstream>

namespace vrel {

namespace {

// The words joined by blanks: one line of the operations log.
template <typename... Words> std::string line(Words const&... words) {
    std::ostringstream text;
    char const* separator = "";
    ((text << separator << words, separator = " "), ...);
    return text.str();
}

} // namespace

void FakeHost::set_view(std::string label, std::string url) {
    std::scoped_lock lock(m_mutex);
    m_views.insert_or_assign(std::move(label), std::move(url));
}

void FakeHost::remove_view(std::string const& label) {
    std::scoped_lock lock(m_mutex);
    m_views.erase(label);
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

void FakeHost::set_on_call(std::function<void()> hook) {
    std::scoped_lock lock(m_mutex);
    m_on_call = std::move(hook);
}

void FakeHost::run_on_call() {
    std::function<void()> hook;
    {
        std::scoped_lock lock(m_mutex);
        hook = m_on_call;
    }
    if (hook)
        hook();
}

Result<std::string> FakeHost::view_url(std::string_view label) {
    run_on_call();
    std::scoped_lock lock(m_mutex);
    ++m_url_reads;
    auto found = m_views.find(label);
    if (found == m_views.end())
        return fail("Web view inexistente");
    return found->second;
}

Result<void> FakeHost::emit(std::string_view label, std::string_view event, std::string payload_json) {
    run_on_call();
    std::scoped_lock lock(m_mutex);
    if (m_failing_emissions.contains(label))
        return fail("Emissão recusada");
    m_emitted.push_back({std::string(label), std::string(event), std::move(payload_json)});
    return {};
}

void FakeHost::show_message(std::string text, MessageKind kind) {
    std::scoped_lock lock(m_mutex);
    m_messages.push_back({std::move(text), kind});
}

void FakeHost::request_exit(int code) {
    std::scoped_lock lock(m_mutex);
    m_exit_requests.push_back(code);
}

Result<void> FakeHost::focus_view(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Web view inexistente");
    TRY(perform("focus", line("focus", label)));
    m_focused.emplace_back(label);
    return {};
}

Result<bool> FakeHost::window_decorated(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Web view inexistente");
    return false; // frameless, as the main window
}

// No web-view window: the main window holds the tab view, as it does once the tab exists.
Result<std::size_t> FakeHost::count_web_view_windows() { return std::size_t{0}; }

Result<bool> FakeHost::ask_question(Question question) {
    std::scoped_lock lock(m_mutex);
    m_questions.push_back(std::move(question));
    return m_question_answer;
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

void FakeHost::set_open_result(Result<void> result) {
    std::scoped_lock lock(m_mutex);
    m_open_result = std::move(result);
}

std::vector<ChildViewOptions> FakeHost::created_views() const {
    std::scoped_lock lock(m_mutex);
    return m_created_views;
}


bool FakeHost::failing(std::string_view name) const { return m_failing_operations.contains(name); }

Result<void> FakeHost::perform(std::string_view name, std::string line) {
    if (failing(name))
        return fail(FAKE_OPERATION_FAILED);
    m_operations.push_back(std::move(line));
    return {};
}

Result<void> FakeHost::create_child_view(ChildViewOptions options) {
    std::scoped_lock lock(m_mutex);
    if (m_views.contains(options.label))
        return fail("Web view já existe");
    TRY(perform("create", line("create", options.label, options.url)));
    m_views.insert_or_assign(options.label, options.url);
    m_created_views.push_back(std::move(options));
    return {};
}

bool FakeHost::has_view(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    return m_views.contains(label);
}

Result<void> FakeHost::navigate_view(std::string_view label, std::string url) {
    std::scoped_lock lock(m_mutex);
    auto found = m_views.find(label);
    if (found == m_views.end())
        return fail("Web view inexistente");
    TRY(perform("navigate", line("navigate", label, url)));
    found->second = std::move(url);
    return {};
}

Result<void> FakeHost::show_view(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Web view inexistente");
    return perform("show", line("show", label));
}

Result<void> FakeHost::hide_view(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Web view inexistente");
    return perform("hide", line("hide", label));
}

Result<void> FakeHost::close_view(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Web view inexistente");
    TRY(perform("close_view", line("close_view", label)));
    m_views.erase(m_views.find(label));
    return {};
}

Result<void> FakeHost::close_window(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Janela inexistente");
    return perform("close_window", line("close_window", label));
}

Result<void> FakeHost::set_window_title(std::string_view label, std::string title) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Janela inexistente");
    return perform("title", line("title", label, title));
}

Result<void> FakeHost::minimize_window(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Janela inexistente");
    return perform("minimize", line("minimize", label));
}

Result<bool> FakeHost::window_maximized(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label) || failing("maximized"))
        return fail(FAKE_OPERATION_FAILED);
    return m_maximized;
}

Result<void> FakeHost::set_window_maximized(std::string_view label, bool maximized) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Janela inexistente");
    TRY(perform("maximize", line("maximize", label, maximized ? 1 : 0)));
    m_maximized = maximized;
    return {};
}

Result<bool> FakeHost::window_fullscreen(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label) || failing("fullscreen_state"))
        return fail(FAKE_OPERATION_FAILED);
    return m_fullscreen;
}

Result<void> FakeHost::set_window_fullscreen(std::string_view label, bool fullscreen) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Janela inexistente");
    TRY(perform("fullscreen", line("fullscreen", label, fullscreen ? 1 : 0)));
    m_fullscreen = fullscreen;
    return {};
}

Result<void> FakeHost::popup_menu(std::string_view label, std::vector<MenuItem> items) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Janela inexistente");
    std::string ids;
    for (auto const& item : items)
        ids += (ids.empty() ? "" : ",") + item.id;
    return perform("menu", line("menu", label, ids));
}

void FakeHost::open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) {
    Result<void> outcome;
    {
        std::scoped_lock lock(m_mutex);
        outcome = perform("open", line("open", url));
        if (outcome)
            outcome = m_open_result;
    }
    done(std::move(outcome));
}

void FakeHost::evaluate_script(std::string_view label, std::string script,
                               std::move_only_function<void(Result<std::string>)> done) {
    Result<std::string> outcome;
    {
        std::scoped_lock lock(m_mutex);
        if (!m_views.contains(label)) {
            outcome = fail("Web view inexistente");
        } else if (auto performed = perform("evaluate", line("evaluate", label, script)); !performed) {
            outcome = std::unexpected(performed.error());
        } else {
            outcome = m_script_result;
        }
    }
    done(std::move(outcome));
}

Result<void> FakeHost::run_on_main(std::move_only_function<void()> task) {
    std::scoped_lock lock(m_mutex);
    if (m_refusing_main_tasks)
        return fail("Laço principal encerrado");
    m_main_tasks.push_back(std::move(task));
    return {};
}

Result<std::vector<std::uint32_t>> FakeHost::engine_process_ids() {
    std::scoped_lock lock(m_mutex);
    if (failing("processes"))
        return fail(FAKE_OPERATION_FAILED);
    return m_process_ids;
}

} // namespace vrel
