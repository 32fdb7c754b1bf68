// The audio helper as the desktop starts it: the program itself in helper mode, its arguments,
// pipes on standard input and output and nothing else of the desktop's descriptors, reaped by a
// GLib child watch when it ends. This test program plays the helper: started with the helper
// flag, it answers each request line (main below).

#include "core/audio/helper_exchange.h"
#include "files.h"
#include "platform/audio_helper/spawned_audio_helper.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

namespace vrel::platform {
namespace {

using namespace std::string_literals;

// The descriptors the process holds, "0,1,2" for the standard three.
std::string open_descriptors() {
    std::string listed;
    DIR* directory = ::opendir("/proc/self/fd");
    for (dirent* entry = ::readdir(directory); entry != nullptr; entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || std::stoi(name) == ::dirfd(directory))
            continue;
        listed += (listed.empty() ? "" : ",") + name;
    }
    ::closedir(directory);
    return listed;
}

// The helper's part: recover answers with the open descriptors, acknowledge with the arguments,
// release of "end" ends the process before answering, anything else succeeds.
int play_helper(int argc, char** argv) {
    std::string arguments;
    for (int index = 1; index < argc; ++index)
        arguments += (index == 1 ? "" : " ") + std::string(argv[index]);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string answer = "null";
        if (line.find("\"recover\"") != std::string::npos)
            answer = "\"" + open_descriptors() + "\"";
        else if (line.find("acknowledge_recovery") != std::string::npos)
            answer = "\"" + arguments + "\"";
        else if (line.find("\"end\"") != std::string::npos)
            return 0;
        std::cout << R"({"error":)" << answer << "}\n" << std::flush;
    }
    return 0;
}

// Our child processes, running or ended but not reaped.
int children() {
    int count = 0;
    auto own = std::to_string(::getpid());
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the listing and the reading: its text is then empty.
        auto text = test::read_file(entry.path() / "stat");
        auto close = text.rfind(')');
        if (close == std::string::npos || text.size() < close + 4)
            continue;
        auto parent = text.substr(close + 4, text.find(' ', close + 4) - close - 4);
        count += parent == own;
    }
    return count;
}

TEST(SpawnedAudioHelper, the_helper_gets_its_arguments_and_the_two_pipes_and_no_other_descriptor) {
    int stray = ::open("/dev/null", O_RDONLY); // not close-on-exec: must not reach the helper
    ASSERT_GE(stray, 0);
    SpawnedAudioHelperLauncher launcher(4242);
    auto helper = launcher.spawn("/tmp/journal folder");
    ::close(stray);
    ASSERT_TRUE(helper) << helper.error().text;
    EXPECT_EQ((*helper)->exchange(audio::AcknowledgeRecoveryRequest{}).error().text,
              "--workshop-audio-helper 4242 --journal-directory /tmp/journal folder");
    EXPECT_EQ((*helper)->exchange(audio::RecoverRequest{}).error().text, "0,1,2");
    EXPECT_TRUE((*helper)->exchange(audio::ReleaseRequest{"x"}));
}

TEST(SpawnedAudioHelper, a_helper_that_ended_is_reaped_and_later_requests_fail_with_the_pipe_texts) {
    SpawnedAudioHelperLauncher launcher(4242);
    auto helper = launcher.spawn("/tmp");
    ASSERT_TRUE(helper) << helper.error().text;
    EXPECT_EQ((*helper)->exchange(audio::ReleaseRequest{"end"}).error().text, audio::HELPER_ENDED_UNEXPECTEDLY);
    // The child watch reaps it from the default main context.
    for (int attempt = 0; attempt < 2000 && children() > 0; ++attempt) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(5000);
    }
    EXPECT_EQ(children(), 0);
    EXPECT_EQ((*helper)->exchange(audio::RecoverRequest{}).error().text, "Broken pipe (os error 32)");
}

} // namespace
} // namespace vrel::platform

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--workshop-audio-helper")
        return vrel::platform::play_helper(argc, argv);
    std::signal(SIGPIPE, SIG_IGN); // as the desktop does
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
