#include "platform/update/program_file.h"

#include "elf_fixture.h"
#include "signing_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <fcntl.h>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vrel::update::test {
namespace {

std::vector<std::uint8_t> const NEW_PROGRAM = native_elf_image().bytes();
std::string const NEW_PROGRAM_TEXT(NEW_PROGRAM.begin(), NEW_PROGRAM.end());

std::vector<std::string> folder_entries(std::filesystem::path const& folder) {
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

TEST(ProgramFile, ReplacingPutsTheNewExecutableFileInPlaceAndLeavesNothingBeside) {
    TempDir folder;
    auto target = folder.path() / "vrel-quivra";
    write_file(target, "old program");
    ::chmod(target.c_str(), 0700);

    auto replaced = replace_program_file(target, NEW_PROGRAM);
    ASSERT_TRUE(replaced.has_value()) << replaced.error().text;
    EXPECT_EQ(read_file(target), NEW_PROGRAM_TEXT);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"vrel-quivra"}));
}

TEST(ProgramFile, ARunningProgramKeepsItsOwnFileWhileItIsReplaced) {
    TempDir folder;
    auto target = folder.path() / "vrel-quivra";
    write_file(target, "old program");
    auto held = std::ifstream(target);
    ASSERT_TRUE(replace_program_file(target, NEW_PROGRAM).has_value());
    std::string old_content;
    std::getline(held, old_content);
    EXPECT_EQ(old_content, "old program") << "the rename leaves the old file whole for who holds it";
}

TEST(ProgramFile, AFolderThatMayNotBeWrittenLeavesTheProgramUntouched) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes any folder; the end-to-end case uses a read-only mount instead";
    TempDir folder;
    auto target = folder.path() / "vrel-quivra";
    write_file(target, "old program");
    ::chmod(folder.path().c_str(), 0555);
    auto replaced = replace_program_file(target, NEW_PROGRAM);
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_FALSE(replaced.has_value());
    EXPECT_EQ(read_file(target), "old program");
    EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"vrel-quivra"}));
}

TEST(ProgramFile, AWriteThatFailsHalfwayRemovesTheNewFileAndLeavesTheProgramUntouched) {
    TempDir folder;
    auto target = folder.path() / "vrel-quivra";
    write_file(target, "old program");
    // A file size limit makes the write fail after some bytes, as a full disk would.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto replaced = replace_program_file(target, NEW_PROGRAM);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_FALSE(replaced.has_value());
    EXPECT_EQ(read_file(target), "old program");
    EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"vrel-quivra"}));
}

// Only a program of the kind this machine runs may take the program file's place: anything else
// would leave a program file that cannot start.
TEST(ProgramFile, BytesThatAreNoProgramForThisMachineAreRefusedBeforeAnythingIsWritten) {
    auto other_machine = native_elf_image();
    other_machine.header.e_machine = other_machine.header.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
    for (auto const& program : {bytes_of("/bin/sh"), bytes_of("#!/bin/sh\necho new\n"), other_machine.bytes()}) {
        TempDir folder;
        auto target = folder.path() / "vrel-quivra";
        write_file(target, "old program");
        EXPECT_FALSE(replace_program_file(target, program).has_value()) << program.size() << " bytes";
        EXPECT_EQ(read_file(target), "old program");
        EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"vrel-quivra"}));
    }
}

TEST(ProgramFile, AMissingFolderFailsAndCreatesNothing) {
    TempDir folder;
    auto replaced = replace_program_file(folder.path() / "missing" / "vrel-quivra", NEW_PROGRAM);
    EXPECT_FALSE(replaced.has_value());
    EXPECT_TRUE(folder_entries(folder.path()).empty());
}

TEST(ProgramFile, TheRunningProgramIsFoundAndItsArgumentsRead) {
    auto path = running_program_path();
    ASSERT_TRUE(path.has_value()) << path.error().text;
    EXPECT_EQ(path->filename(), "update_platform_tests");
    auto arguments = own_arguments();
    ASSERT_TRUE(arguments.has_value()) << arguments.error().text;
    EXPECT_FALSE(arguments->empty());
}

// A copy of `sleep` running from `folder`/`name`, as another instance of the program runs from
// its program file; stopped and reaped at the end of the test.
class RunningCopy {
public:
    RunningCopy(std::filesystem::path const& folder, std::string const& name) : m_file(folder / name) {
        std::filesystem::copy_file("/bin/sleep", m_file);
        ::chmod(m_file.c_str(), 0755);
        char const* argv[] = {name.c_str(), "600", nullptr};
        // glibc's posix_spawn returns once the new program runs (or failed to).
        EXPECT_EQ(::posix_spawn(&m_pid, m_file.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    }
    ~RunningCopy() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    RunningCopy(RunningCopy const&) = delete;
    RunningCopy& operator=(RunningCopy const&) = delete;

    std::filesystem::path const& file() const { return m_file; }
    std::filesystem::path exe_link() const { return "/proc/" + std::to_string(m_pid) + "/exe"; }

private:
    std::filesystem::path m_file;
    pid_t m_pid = 0;
};

TEST(ProgramFile, AProgramRunningFromItsFileIsFoundThere) {
    TempDir folder;
    for (auto const& name : {"vrel-quivra", "vrel-quivra (deleted)"}) {
        RunningCopy running(folder.path(), name);
        auto path = program_path_of(running.exe_link());
        ASSERT_TRUE(path.has_value()) << path.error().text;
        EXPECT_EQ(*path, running.file());
    }
}

// Two instances, and the first one installed an update: the second one's program file is the
// new one, at the same path; the kernel's "(deleted)" name for its old file is no path at all.
TEST(ProgramFile, AProgramWhoseFileWasReplacedWhileItRanIsFoundAtItsOwnPath) {
    TempDir folder;
    RunningCopy running(folder.path(), "vrel-quivra");
    ASSERT_TRUE(replace_program_file(running.file(), NEW_PROGRAM).has_value());
    auto path = program_path_of(running.exe_link());
    ASSERT_TRUE(path.has_value()) << path.error().text;
    EXPECT_EQ(*path, running.file());

    // Installing there again replaces the new file and leaves nothing beside it.
    ASSERT_TRUE(replace_program_file(*path, NEW_PROGRAM).has_value());
    EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"vrel-quivra"}));
}

TEST(ProgramFile, AProgramWhoseFileIsGoneWithNothingInItsPlaceHasNoProgramFile) {
    TempDir folder;
    RunningCopy running(folder.path(), "vrel-quivra");
    std::filesystem::remove(running.file());
    EXPECT_FALSE(program_path_of(running.exe_link()).has_value());

    // A link or a folder put in its place is no program file either.
    std::filesystem::create_symlink("/bin/sleep", running.file());
    EXPECT_FALSE(program_path_of(running.exe_link()).has_value());
    std::filesystem::remove(running.file());
    std::filesystem::create_directory(running.file());
    EXPECT_FALSE(program_path_of(running.exe_link()).has_value());
}

// The started program writes what it was given and what it holds into `report`.
TEST(ProgramFile, AStartedProgramRunsDetachedWithTheArgumentsAndOnlyTheStandardDescriptors) {
    TempDir folder;
    auto program = folder.path() / "probe";
    auto report = folder.path() / "report";
    write_file(program, "#!/bin/sh\n"
                        "exec > \"$REPORT.tmp\"\n"
                        "printf '%s|' \"$0\" \"$@\"; echo\n"
                        "ls /proc/self/fd | sort -n | tr '\\n' ' '; echo\n"
                        "readlink /proc/self/fd/0\n"
                        "ps -o sid= -p $$ | tr -d ' '\n"
                        "mv \"$REPORT.tmp\" \"$REPORT\"\n");
    ::chmod(program.c_str(), 0755);
    ::setenv("REPORT", report.c_str(), 1);
    // A descriptor of ours without close-on-exec must not reach the new program.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    auto started = start_detached(program, {"vrel-quivra", "--diagnostic", "two words"});
    ::close(leaked);
    ASSERT_TRUE(started.has_value()) << started.error().text;

    for (int i = 0; i < 200 && !std::filesystem::exists(report); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto text = read_file(report);
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], program.string() + "|--diagnostic|two words|");
    // ls itself holds descriptor 3, for the folder it lists.
    EXPECT_EQ(lines[1], "0 1 2 3 ");
    EXPECT_EQ(lines[2], "/dev/null");
    EXPECT_NE(lines[3], std::to_string(::getsid(0))) << "a session of its own";
}

TEST(ProgramFile, AProgramThatCannotBeStartedIsAFailure) {
    TempDir folder;
    auto program = folder.path() / "not-executable";
    write_file(program, "data");
    EXPECT_FALSE(start_detached(program, {"not-executable"}).has_value());
}

} // namespace
} // namespace vrel::update::test
