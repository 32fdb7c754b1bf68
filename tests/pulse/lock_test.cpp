// The control lock: one holder at a time across processes, refusal without waiting, release
// by the kernel when the holder dies, and a lock file only in a private runtime folder.

#include "platform/lock/flock_control_lock.h"

#include "child_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vrel::platform {
namespace {

using namespace std::chrono_literals;

using PrivateFolder = vrel::test::TempFolder; // mkdtemp makes it 0700

// A child process that takes the lock and reports it through a pipe, then waits to be killed.
struct Holder {
    // pid stays -1 until fork has run. took is the child's own report of whether it got the lock.
    pid_t pid = -1;
    bool took = false;
};

// The forked child never returns: it keeps the lock while it sleeps in pause, so every caller must
// kill and reap it. That includes a caller whose took is false.
Holder hold_in_child(std::filesystem::path const& folder) {
    int report[2];
    // The pipe is made before fork so that both processes share it. The child reports through it
    // with one byte.
    EXPECT_EQ(::pipe(report), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        auto lock = FlockControlLock::open_at(folder);
        // The byte is 1 only when open_at succeeded and try_take answered Taken. A failure to open
        // or a refusal both report 0.
        char byte = lock && lock->try_take() == audio::LockAttempt::Taken ? 1 : 0;
        (void)!::write(report[1], &byte, 1);
        while (true)
            ::pause();
    }
    ::close(report[1]);
    char byte = 0;
    // Blocks until the child has written. The parent has closed its own write end, so if the child
    // dies without writing, read returns 0 and the expectation fails instead of hanging.
    EXPECT_EQ(::read(report[0], &byte, 1), 1);
    ::close(report[0]);
    // The pid is returned even when the take failed, so that the caller can still kill the child.
    return {pid, byte == 1};
}

TEST(FlockControlLock, a_second_process_is_refused_at_once_until_the_holder_is_killed) {
    PrivateFolder folder;
    auto holder = hold_in_child(folder.path());
    ASSERT_TRUE(holder.took);

    auto lock = FlockControlLock::open_at(folder.path());
    ASSERT_TRUE(lock) << lock.error().text;
    // A take that waited for the lock would block here until the holder died. The holder is only
    // killed below, so the elapsed time shows whether try_take returned at once.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lock->try_take(), audio::LockAttempt::HeldElsewhere);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s); // refused, never waited for

    ::kill(holder.pid, SIGKILL);
    ::waitpid(holder.pid, nullptr, 0);
    // The kernel dropped the dead holder's lock.
    EXPECT_EQ(lock->try_take(), audio::LockAttempt::Taken);
}

TEST(FlockControlLock, a_release_lets_another_process_take_it) {
    PrivateFolder folder;
    auto lock = FlockControlLock::open_at(folder.path());
    ASSERT_TRUE(lock);
    // This process takes the lock and releases it before any child exists. The child can only
    // succeed if the release really dropped the lock.
    ASSERT_EQ(lock->try_take(), audio::LockAttempt::Taken);
    ASSERT_TRUE(lock->release());

    auto holder = hold_in_child(folder.path());
    EXPECT_TRUE(holder.took);
    ::kill(holder.pid, SIGKILL);
    ::waitpid(holder.pid, nullptr, 0);
}

TEST(FlockControlLock, the_lock_file_is_private_and_not_inherited) {
    PrivateFolder folder;
    auto lock = FlockControlLock::open_at(folder.path());
    ASSERT_TRUE(lock);
    // Zero-initialised, so a failed stat leaves no stale bits to compare.
    struct stat info {};
    ASSERT_EQ(::stat((folder.path() / CONTROL_LOCK_FILE_NAME).c_str(), &info), 0);
    // The file-type bits are masked off, so only the permission bits are compared: read and write
    // for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The descriptor on the lock file closes on exec: no program started later inherits the lock.
    int found = 0;
    // Each entry under /proc/self/fd is a link to what that descriptor refers to. Entries that
    // cannot be read, such as one that closed meanwhile, are skipped by the error check.
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        auto target = std::filesystem::read_symlink(entry.path(), error);
        if (error || target != folder.path() / CONTROL_LOCK_FILE_NAME)
            continue;
        ++found;
        int fd = std::stoi(entry.path().filename().string());
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    // Exactly one descriptor refers to the lock file while lock is alive, so open_at keeps no
    // second one open.
    EXPECT_EQ(found, 1);
}

TEST(FlockControlLock, a_link_in_place_of_the_lock_file_is_not_followed) {
    PrivateFolder folder;
    auto target = folder.path() / "elsewhere";
    // The link dangles: its target does not exist yet. An open that followed the link and created
    // the file would make the target appear.
    std::filesystem::create_symlink(target, folder.path() / CONTROL_LOCK_FILE_NAME);
    auto lock = FlockControlLock::open_at(folder.path());
    EXPECT_FALSE(lock);
    // The target is still missing, so open_at neither followed the link nor created a file through
    // it.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(FlockControlLock, unsafe_runtime_folders_are_refused_with_a_text) {
    PrivateFolder folder;
    auto open_folder = folder.path() / "shared";
    std::filesystem::create_directory(open_folder);
    ::chmod(open_folder.c_str(), 01777);
    auto real = folder.path() / "real";
    std::filesystem::create_directory(real);
    ::chmod(real.c_str(), 0700);
    auto link = folder.path() / "link";
    std::filesystem::create_directory_symlink(real, link);
    auto file = folder.path() / "file";
    std::ofstream(file.string()) << "x";

    // The refused cases are a world-writable sticky folder, a link to a private folder, a regular
    // file, a relative path and a path that does not exist.
    for (auto const& bad : {open_folder, link, file, std::filesystem::path("relative/run"), folder.path() / "missing"}) {
        auto lock = FlockControlLock::open_at(bad);
        // Every refusal carries a text with the "Core Audio: " prefix.
        ASSERT_FALSE(lock) << bad;
        EXPECT_TRUE(lock.error().text.starts_with("Core Audio: ")) << lock.error().text;
    }
    // The link's own target, a 0700 folder, is accepted. So the link above was refused for being a
    // link, not for where it points.
    EXPECT_TRUE(FlockControlLock::open_at(real));
}

TEST(FlockControlLock, an_unset_runtime_folder_is_a_clear_failure) {
    ::unsetenv("XDG_RUNTIME_DIR");
    // With the variable unset, opening fails and the error text names the variable.
    auto lock = FlockControlLock::open_in_runtime_folder();
    ASSERT_FALSE(lock);
    EXPECT_NE(lock.error().text.find("XDG_RUNTIME_DIR"), std::string::npos) << lock.error().text;

    // The folder is made after the unset, so only the setenv below points the lookup at it.
    PrivateFolder folder;
    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    EXPECT_TRUE(FlockControlLock::open_in_runtime_folder());
    ::setenv("XDG_RUNTIME_DIR", "/tmp", 1);
    // /tmp is refused just as the shared folder was above. The variable stays set to /tmp for the
    // rest of this process.
    EXPECT_FALSE(FlockControlLock::open_in_runtime_folder());
}

} // namespace
} // namespace vrel::platform
