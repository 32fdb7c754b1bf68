/*
 * Builds an App on a FakeHost for command tests and drives commands the way a page would. Each
 * call looks the command up in the program command table, hands it to invoke_handler with a
 * responder, and waits on a promise for the single answer. The constructor registers the "quivra"
 * view at the local URL once the App exists. renew_app replaces the App but keeps the same host,
 * so views and recorded host calls carry over. The destructor ends the App before checking the
 * host's off-main-thread count, so calls made during shutdown are counted too.
 */
#include "app_fixture.h"

#include "core/config/build_settings.h"
#include "platform/url/guri_url_reader.h"

#include <chrono>
#include <future>
#include <thread>

namespace vrel::test {

AppTest::AppTest() : AppTest(plain_settings()) {}

AppTest::AppTest(AppSettings settings) {
    renew_app(std::move(settings));
    host.set_view("quivra", LOCAL_URL);
}

AppSettings AppTest::plain_settings() {
    return AppSettings{std::nullopt, "/nonexistent/audio-recovery", 0, nullptr,
                       std::make_shared<platform::GUriUrlReader>()};
}

void AppTest::renew_app(AppSettings settings) {
    // The old App ends before the new one is built, so two Apps never live on the one host at the
    // same time.
    app.reset();
    app = std::make_unique<App>(host, std::move(settings), std::make_unique<Runtime>(4, 2));
}

AppTest::~AppTest() {
    // The App ends first so that any view or window call its shutdown makes is included in the
    // count checked below.
    app.reset();
    // Every view and window call ran on the main thread, or in a command's one step there.
    EXPECT_EQ(host.calls_off_the_main_thread(), 0u);
}

std::optional<Answer> AppTest::call(std::string command, nlohmann::json args, std::string label) {
    return call_text(std::move(command), args.dump(), std::move(label));
}

std::optional<Answer> AppTest::call_text(std::string command, std::string arguments, std::string label) {
    // The promise and the counter are held by shared pointers because the responder, captured in
    // the request, may be called after this function has returned, for instance after the timeout
    // below.
    auto answered = std::make_shared<std::promise<Answer>>();
    auto future = answered->get_future();
    auto calls = std::make_shared<std::atomic<int>>(0);
    // The caller as the shell's channel edge gives it: none for a label that names no web view.
    Request request{std::move(command), std::move(arguments), view_from_label(label), [answered, calls](Answer answer) {
                        // Only the first answer fulfils the promise, since a second set_value
                        // would throw. Later answers are only counted, and the check after the
                        // wait reports them.
                        if (calls->fetch_add(1) == 0)
                            answered->set_value(std::move(answer));
                    }};
    auto const* row = find_program_command(request.command);
    // An unknown command invokes nothing, so no answer will ever come.
    if (row == nullptr)
        return std::nullopt;
    invoke_handler(*app, *row, std::move(request));
    // Not a timing test: a generous bound only keeps a broken task from hanging the suite.
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "no answer";
        return std::nullopt;
    }
    auto answer = future.get();
    // This catches a second answer only if it arrived before this point.
    EXPECT_EQ(calls->load(), 1) << "answered more than once";
    return answer;
}

std::string AppTest::rejection(std::string command, nlohmann::json args, std::string label) {
    auto answer = call(std::move(command), std::move(args), std::move(label));
    if (!answer)
        return "<not taken>";
    if (answer->success)
        return "<success " + answer->json + ">";
    // A rejection carries a JSON string: the answer text "\"x\"" becomes x.
    return nlohmann::json::parse(answer->json).get<std::string>();
}

std::string AppTest::success(std::string command, nlohmann::json args, std::string label) {
    auto answer = call(std::move(command), std::move(args), std::move(label));
    if (!answer)
        return "<not taken>";
    if (!answer->success)
        return "<rejection " + answer->json + ">";
    return answer->json;
}

void AppTest::add_tab_record(std::string id, std::string title) {
    auto state = tabs_state(*app).tab_state.lock();
    state->tabs.push_back(TabRecord{std::move(id), std::move(title), false, 0});
}

void AppTest::set_owner(std::string_view label) {
    auto const view = view_from_label(label);
    // The ASSERT returns from this void function early, so the owner is never set for a label that
    // names no view.
    ASSERT_TRUE(view) << label << " is no web view of the program";
    *workspace_state(*app).owner_view.lock() = *view;
}

bool eventually(std::function<bool()> const& condition) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 2 ms and gives up once 60 seconds have passed.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Quotes and escapes the text: abc becomes "abc" with its quote marks.
std::string json_text(std::string const& text) { return nlohmann::json(text).dump(); }

std::string version_json() { return json_text(std::string(build_settings::VERSION)); }

} // namespace vrel::test
