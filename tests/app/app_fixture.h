#pragma once
// An App on a FakeHost with its states built, and a way to call a command as a page would and wait
// for its one answer.

#include "core/app/app.h"
#include "core/channel/invoke_handler.h"
#include "core/ground/states.h"
#include "platform/fake/fake_host.h"
#include "program_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vrel::test {

inline constexpr char LOCAL_URL[] = "vrel://localhost/index.html";
inline constexpr char QUIVRA_URL[] = "https://quivra.vrel.com.br/app/inicio";

class AppTest : public ::testing::Test {
protected:
    AppTest();
    // With these settings in place of the plain ones.
    explicit AppTest(AppSettings settings);
    ~AppTest() override;

    // No diagnostic run, an audio journal folder that does not exist, no audio helper; the
    // platform's URL reader.
    static AppSettings plain_settings();
    // Ends the App and builds a fresh one on the same host.
    void renew_app(AppSettings settings = plain_settings());

    // Runs `command` as `label` would and waits for its answer; none when no program command has
    // that name (the shell then answers it; the responder is never called).
    std::optional<Answer> call(std::string command, nlohmann::json args = nlohmann::json::object(),
                               std::string label = "quivra");
    // The same with the argument text as the page sent it, still unparsed.
    std::optional<Answer> call_text(std::string command, std::string arguments, std::string label = "quivra");

    // Shorthands: the answer text of a rejection, the JSON text of a success.
    std::string rejection(std::string command, nlohmann::json args, std::string label);
    std::string success(std::string command, nlohmann::json args, std::string label);

    void add_tab_record(std::string id, std::string title = "Quivra");
    // The page of the web view `label` owns the workspace.
    void set_owner(std::string_view label);

    FakeHost host;
    std::unique_ptr<App> app;
};

// Waits until `condition` holds, for work that a handler left to a task on the runtime. Not a timing
// test: the generous bound only keeps a broken task from hanging the suite. False when it never held.
bool eventually(std::function<bool()> const& condition);

// The JSON string of a text, as a rejection carries it.
std::string json_text(std::string const& text);

// The version the program is built with (the generated build settings) as a JSON string: what
// desktop_version answers.
std::string version_json();

} // namespace vrel::test
