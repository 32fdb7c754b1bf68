#include "core/app/app.h"
#include "core/ground/states.h"
#include "core/update/updater.h"
#include "platform/fake/fake_host.h"
#include "platform/url/guri_url_reader.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

namespace vrel {
namespace {

AppSettings plain_settings() {
    return AppSettings{std::nullopt, "/nonexistent/audio-recovery", 0, nullptr,
                       std::make_shared<platform::GUriUrlReader>()};
}

TEST(AppStates, each_state_is_one_instance_that_every_accessor_reaches) {
    FakeHost host;
    App app(host, plain_settings(), std::make_unique<Runtime>(1, 1));
    // One instance, shared: a change through one accessor is seen by the next.
    tabs_state(app).tab_state.lock()->revision = 5;
    EXPECT_EQ(app.tabs().tab_state.lock()->revision, 5u);
    EXPECT_EQ(&desktop_state(app), &app.desktop());
    EXPECT_EQ(&workspace_state(app), &app.workspace());
    EXPECT_EQ(&sessions_state(app), &app.sessions());
    EXPECT_EQ(&audio_state(app), &app.audio());
    // Each state has its own place.
    EXPECT_NE(static_cast<void*>(&tabs_state(app)), static_cast<void*>(&workspace_state(app)));
}

TEST(AppStates, the_states_are_built_from_the_settings) {
    FakeHost host;
    auto const urls = std::make_shared<platform::GUriUrlReader>();
    App app(host, AppSettings{"/tmp/vrel-quivra-diagnostic-3", "/data/audio-recovery", 3, nullptr, urls},
            std::make_unique<Runtime>(1, 1));
    EXPECT_EQ(desktop_state(app).diagnostic_dir, std::filesystem::path("/tmp/vrel-quivra-diagnostic-3"));
    EXPECT_EQ(audio_state(app).journal_directory, std::filesystem::path("/data/audio-recovery"));
    EXPECT_EQ(audio_state(app).process_id, 3u);
    EXPECT_EQ(&app.urls(), urls.get());
}

// The update service is a member like the states: installing a factory puts it in the one place
// every flow reads, and nothing is created when a flow looks.
TEST(AppStates, the_installed_updater_factory_is_the_one_the_app_keeps) {
    FakeHost host;
    App app(host, plain_settings(), std::make_unique<Runtime>(1, 1));
    EXPECT_EQ(app.updates().factory.load(), nullptr);
    install_updater_factory(app, [] { return Result<std::unique_ptr<Updater>>(std::unique_ptr<Updater>()); });
    auto const installed = app.updates().factory.load();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(app.updates().factory.load(), installed);
}

TEST(AppViews, a_label_becomes_its_views_id_once_and_the_id_gives_the_label_back) {
    struct Case {
        char const* label;
        std::optional<ViewId> view;
    };
    for (auto const& c : std::vector<Case>{
             {"quivra", ViewId::TabBar},
             {"tab-0", ViewId::Tab},
             {"Quivra", std::nullopt},
             {"tab-1", std::nullopt},
             {"tab-0 ", std::nullopt},
             {"", std::nullopt},
             {"workspace-a", std::nullopt},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(view_from_label(c.label), c.view);
        if (c.view) {
            EXPECT_EQ(view_label(*c.view), c.label);
        }
    }
    EXPECT_FALSE(is_tab_view(ViewId::TabBar));
    EXPECT_TRUE(is_tab_view(ViewId::Tab));
}

TEST(AppViews, each_view_has_its_own_record_from_the_start) {
    PerView<int> records;
    EXPECT_EQ(records[ViewId::TabBar], 0);
    EXPECT_EQ(records[ViewId::Tab], 0);
    records[ViewId::Tab] = 7;
    EXPECT_EQ(records[ViewId::TabBar], 0);
    EXPECT_EQ(records[ViewId::Tab], 7);
}

using AppDeathTest = ::testing::Test;

TEST_F(AppDeathTest, an_app_without_its_runtime_is_fatal_with_the_one_line) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_fatal_hook(); // as the desktop mode does first
            FakeHost host;
            App app(host, plain_settings(), nullptr);
        },
        ::testing::ExitedWithCode(FATAL_EXIT_CODE), "^\\[Vrel Quivra\\] Falha fatal no aplicativo desktop\n$");
}

TEST_F(AppDeathTest, an_app_without_its_url_reader_is_fatal_with_the_one_line) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_fatal_hook();
            FakeHost host;
            auto settings = plain_settings();
            settings.urls = nullptr;
            App app(host, std::move(settings), std::make_unique<Runtime>(1, 1));
        },
        ::testing::ExitedWithCode(FATAL_EXIT_CODE), "^\\[Vrel Quivra\\] Falha fatal no aplicativo desktop\n$");
}

// The audio helper installs no hook: its fatal errors end it at once, without the desktop's line.
TEST_F(AppDeathTest, without_the_desktops_hook_a_fatal_error_ends_at_once_without_the_line) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FakeHost host;
            App app(host, plain_settings(), nullptr);
        },
        ::testing::ExitedWithCode(FATAL_EXIT_CODE), "^$");
}

// A command task that is still running while the App ends (the tab's creation, say, which goes on
// to arm its load watchdog) reaches the runtime once more: that must meet a runtime that is
// shutting down, never a missing one.
TEST(AppLifetime, a_task_that_starts_more_work_while_the_app_ends_finds_its_runtime) {
    using namespace std::chrono_literals;
    FakeHost host;
    auto app = std::make_unique<App>(host, plain_settings(), std::make_unique<Runtime>(2, 1));
    std::atomic<bool> started = false;
    std::atomic<bool> follow_up_ran = false;
    app->runtime().spawn([&started, &follow_up_ran, &runtime = app->runtime(), &ending = *app] {
        started = true;
        std::this_thread::sleep_for(200ms); // the App's end has begun meanwhile
        EXPECT_EQ(&ending.runtime(), &runtime);
        ending.runtime().spawn([&follow_up_ran] { follow_up_ran = true; });
        ending.runtime().spawn_after(1h, [] { ADD_FAILURE() << "a timer armed during the end ran"; });
    });
    while (!started)
        std::this_thread::yield();
    app.reset();
    // Work posted before the workers were joined still runs; a timer armed after shutdown never does.
    EXPECT_TRUE(follow_up_ran);
}

} // namespace
} // namespace vrel
