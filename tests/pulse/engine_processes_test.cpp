// The web engine's helper processes of a program, found under /proc among its descendants.

#include "platform/proc/engine_processes.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace vrel::platform {
namespace {

using namespace std::chrono_literals;

// Copies of `sleep` under the names of WebKit's helper programs and of an unrelated one.
struct Programs {
    // Copies /bin/sleep under each name. copy_file with default options throws when the target
    // already exists, so the folder must not already hold these names.
    Programs() {
        std::filesystem::create_directories(folder);
        for (auto name : {"WebKitWebProcess", "WebKitNetworkProcess", "WebKitGPUProcess", "OtherProcess"})
            std::filesystem::copy_file("/bin/sleep", folder / name);
    }
    // In the test below this object is declared before the ChildProcess objects, so it is
    // destroyed after they have killed their children.
    ~Programs() { std::filesystem::remove_all(folder); }
    std::string path(char const* name) const { return (folder / name).string(); }
    // The folder name carries this test process's id, so test runs that are alive at the same time
    // use different folders.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vrel-engine-processes-" + std::to_string(::getpid()));
};

// Waits until the walk from `ancestor` finds `count` processes (the children exec a moment later).
std::vector<std::uint32_t> descendants_once_settled(pid_t ancestor, std::size_t count) {
    std::vector<std::uint32_t> found;
    // Up to 500 walks 10 ms apart, about 5 s in all. When the count is never reached, it returns
    // what the last walk found, so the caller's size checks fail instead of the test hanging.
    for (int attempt = 0; attempt < 500; ++attempt) {
        auto listed = webkit_helper_descendants(static_cast<std::uint32_t>(ancestor));
        EXPECT_TRUE(listed);
        // A failed walk is recorded as a failure by the line above and is treated as an empty list
        // here.
        found = listed ? *listed : std::vector<std::uint32_t>{};
        // Stops at the count or above it. Finding more than expected is left for the caller's
        // exact size check to catch.
        if (found.size() >= count)
            break;
        std::this_thread::sleep_for(10ms);
    }
    return found;
}

TEST(EngineProcesses, only_webkit_helper_programs_count) {
    // Only these three exact, case-sensitive names count. The refused names below differ by a
    // suffix, by case or by being another helper's name.
    for (auto name : {"WebKitWebProcess", "WebKitNetworkProcess", "WebKitGPUProcess"})
        EXPECT_TRUE(is_webkit_helper_program(name)) << name;
    for (auto name : {"", "WebKitWebProcess2", "webkitwebprocess", "WebKitPluginProcess", "vrel-quivra"})
        EXPECT_FALSE(is_webkit_helper_program(name)) << name;
}

TEST(EngineProcesses, helper_programs_among_children_and_grandchildren_are_found_and_nothing_else) {
    Programs programs;
    // A shell in between: the helpers are grandchildren, beside an unrelated program and a sleep.
    auto script = programs.path("WebKitWebProcess") + " 30 & " + programs.path("WebKitNetworkProcess") +
                  " 30 & " + programs.path("OtherProcess") + " 30 & sleep 30 & wait";
    // The shell starts four programs in the background and then waits, so it stays their parent.
    // The two WebKit copies are therefore grandchildren of this test.
    auto tree = test::ChildProcess::spawn({.arguments = {"sh", "-c", script}});
    auto direct = test::ChildProcess::spawn({.arguments = {programs.path("WebKitGPUProcess"), "30"}});
    auto unrelated = test::ChildProcess::spawn({.arguments = {"sleep", "30"}});

    // Expects three from this process: the directly spawned GPU copy and the two grandchildren
    // under the shell. OtherProcess and both sleeps must not count.
    auto found = descendants_once_settled(::getpid(), 3);
    auto under_shell = descendants_once_settled(tree.pid(), 2);
    // Read once with no waiting: a plain sleep never has children, so an empty list is the settled
    // answer.
    auto under_sleep = webkit_helper_descendants(static_cast<std::uint32_t>(unrelated.pid()));

    EXPECT_EQ(found.size(), 3u);
    EXPECT_TRUE(std::ranges::is_sorted(found));
    EXPECT_TRUE(std::ranges::find(found, static_cast<std::uint32_t>(direct.pid())) != found.end());
    EXPECT_EQ(under_shell.size(), 2u);
    for (auto pid : under_shell)
        EXPECT_TRUE(std::ranges::find(found, pid) != found.end());
    ASSERT_TRUE(under_sleep);
    EXPECT_TRUE(under_sleep->empty());
}

// With no child alive, the walk still succeeds and gives an empty list rather than an error.
TEST(EngineProcesses, a_process_without_children_has_no_engine_processes) {
    auto listed = webkit_helper_descendants(static_cast<std::uint32_t>(::getpid()));
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
}

} // namespace
} // namespace vrel::platform
