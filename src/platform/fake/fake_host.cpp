#include "platform/fake/fake_host.h"

namespace vrel {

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

void FakeHost::set_window_decorated(bool decorated) {
    std::scoped_lock lock(m_mutex);
    m_window_decorated = decorated;
}

void FakeHost::set_web_view_windows(std::size_t count) {
    std::scoped_lock lock(m_mutex);
    m_web_view_windows = count;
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
    m_focused.emplace_back(label);
    return {};
}

Result<bool> FakeHost::window_decorated(std::string_view label) {
    std::scoped_lock lock(m_mutex);
    if (!m_views.contains(label))
        return fail("Web view inexistente");
    return m_window_decorated;
}

Result<std::size_t> FakeHost::count_web_view_windows() {
    std::scoped_lock lock(m_mutex);
    return m_web_view_windows;
}

Result<bool> FakeHost::ask_question(Question question) {
    std::scoped_lock lock(m_mutex);
    m_questions.push_back(std::move(question));
    return m_question_answer;
}

} // namespace vrel
