#include "core/app/states.h"
#include "platform/fake/fake_host.h"

#include <gtest/gtest.h>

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
            FakeHost host;
            App app(host, std::make_unique<Runtime>(1, 1));
            app.manage(std::make_unique<Tabs>());
            (void)audio_state(app);
        },
        ::testing::ExitedWithCode(FATAL_EXIT_CODE), "^\\[Vrel Quivra\\] Falha fatal no aplicativo desktop\n$");
}

} // namespace
} // namespace vrel
