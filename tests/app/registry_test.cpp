#include "core/app/states.h"
#include "platform/fake/fake_host.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace vrel {
namespace {

struct Counter {
    int value = 0;
};

TEST(RegistryTest, the_first_registration_of_a_type_wins) {
    FakeHost host;
    App app(host, std::make_unique<Runtime>(1, 1));
    EXPECT_TRUE(app.manage(std::make_unique<Counter>(Counter{1})));
    EXPECT_FALSE(app.manage(std::make_unique<Counter>(Counter{2})));
    EXPECT_EQ(app.state<Counter>().value, 1);
    // One instance, shared: a change through one lookup is seen by the next.
    app.state<Counter>().value = 5;
    EXPECT_EQ(app.state<Counter>().value, 5);
}

TEST(RegistryTest, each_state_type_has_its_own_entry) {
    FakeHost host;
    App app(host, std::make_unique<Runtime>(1, 1));
    app.manage(std::make_unique<Tabs>());
    app.manage(std::make_unique<Workspace>());
    EXPECT_NE(static_cast<void*>(&tabs_state(app)), static_cast<void*>(&workspace_state(app)));
}

using RegistryDeathTest = ::testing::Test;

TEST_F(RegistryDeathTest, looking_up_a_missing_state_is_fatal_with_the_one_line) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_fatal_hook(); // as the desktop mode does first
            FakeHost host;
            App app(host, std::make_unique<Runtime>(1, 1));
            app.manage(std::make_unique<Tabs>());
            (void)audio_state(app);
        },
        ::testing::ExitedWithCode(FATAL_EXIT_CODE), "^\\[Vrel Quivra\\] Falha fatal no aplicativo desktop\n$");
}

// The audio helper installs no hook: its fatal errors end it at once, without the desktop's line.
TEST_F(RegistryDeathTest, without_the_desktops_hook_a_fatal_error_ends_at_once_without_the_line) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FakeHost host;
            App app(host, std::make_unique<Runtime>(1, 1));
            (void)audio_state(app);
        },
        ::testing::ExitedWithCode(FATAL_EXIT_CODE), "^$");
}

// A command task that is still running while the App ends (the tab's creation, say, which goes on
// to arm its load watchdog) reaches the runtime once more: that must meet a runtime that is
// shutting down, never a missing one.
TEST(AppLifetime, a_task_that_starts_more_work_while_the_app_ends_finds_its_runtime) {
    using namespace std::chrono_literals;
    FakeHost host;
    auto app = std::make_unique<App>(host, std::make_unique<Runtime>(2, 1));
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
