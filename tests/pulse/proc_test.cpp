// /proc as the helper reads it: the stat line's awkward command names, liveness, start times
// in clock ticks and executable names longer than the kernel's 15-byte command name.

#include "platform/proc/proc_process_table.h"
#include "platform/proc/proc_stat.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vrel::platform {
namespace {

using namespace std::chrono_literals;

// Builds a stat line for pid 4242 with the given name in parentheses, then the state, the parent
// id and filler fields. The start value lands in field 22, the start-time field.
std::string stat_line(std::string const& comm, char state, int parent, unsigned long long start) {
    std::string line = "4242 (" + comm + ") " + state + " " + std::to_string(parent) + " 4242 4242 0 -1 4194560 ";
    line += "100 0 0 0 1 2 0 0 20 0 1 0 " + std::to_string(start) + " 1000 100 18446744073709551615\n";
    return line;
}

struct StatCase {
    char const* comm;
};

// Lets gtest print a case as its quoted name in failure messages instead of as raw bytes.
void PrintTo(StatCase const& value, std::ostream* out) { *out << '"' << value.comm << '"'; }

// Each case supplies only the name. The state, parent and start are the same for every case, so
// any wrong field comes from misreading the name.
class ProcStatNames : public ::testing::TestWithParam<StatCase> {};

TEST_P(ProcStatNames, the_fields_after_the_name_are_found_whatever_the_name_holds) {
    auto parsed = parse_proc_stat(stat_line(GetParam().comm, 'S', 17, 987654321012ull));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->comm, GetParam().comm);
    EXPECT_EQ(parsed->state, 'S');
    EXPECT_EQ(parsed->parent_pid, 17u);
    EXPECT_EQ(parsed->start_ticks, 987654321012ull);
}

// The names hold ") ", "(", spaces, digits and a state letter, which would fool a parser that
// stops at the first ')' or splits on spaces. Test names use the index because the names contain
// characters a test name cannot hold.
INSTANTIATE_TEST_SUITE_P(Names, ProcStatNames,
                         ::testing::Values(StatCase{"bash"}, StatCase{"a b c"}, StatCase{"x) S 1 2 3"},
                                           StatCase{") ) )"}, StatCase{"(("}, StatCase{""}, StatCase{"Web Content"},
                                           StatCase{"1 (2) 3 R 4"}),
                         [](auto const& info) { return "name_" + std::to_string(info.index); });

// The lines refused are: empty, a pid alone, an unclosed or unopened name, too few fields, a
// two-letter state, a negative parent, and "abc" in the start-time field (field 22). A line with
// 23 fields is long enough.
TEST(ProcStat, malformed_lines_are_refused) {
    for (std::string text : {"", "4242", "4242 (name", "4242 name) S 1", "4242 (x) S", "4242 (x) S 1 2 3",
                             "4242 (x) SS 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20",
                             "4242 (x) S -1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20",
                             "4242 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 abc 20"})
        EXPECT_FALSE(parse_proc_stat(text)) << text;
}

// Only Z (zombie) and X (dead) count as exited. A sleeping, running, disk-waiting or stopped
// process is still alive.
TEST(ProcStat, zombies_and_dying_processes_have_exited) {
    EXPECT_TRUE(has_exited('Z'));
    EXPECT_TRUE(has_exited('X'));
    EXPECT_FALSE(has_exited('R'));
    EXPECT_FALSE(has_exited('S'));
    EXPECT_FALSE(has_exited('D'));
    EXPECT_FALSE(has_exited('T'));
}

// The first number in /proc/uptime is the seconds since boot. Multiplied by clock ticks per
// second, it matches the start-time unit; for example, 1234.56 s at 100 ticks per second gives
// 123456. The cast truncates the fraction.
std::uint64_t boot_ticks_now() {
    std::ifstream uptime("/proc/uptime");
    double seconds = 0;
    uptime >> seconds;
    return static_cast<std::uint64_t>(seconds * static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

TEST(ProcProcessTable, a_running_process_is_running_with_its_start_in_clock_ticks_after_boot) {
    ProcProcessTable table;
    auto before = boot_ticks_now();
    auto child = test::ChildProcess::spawn({.arguments = {"sleep", "30"}});
    std::this_thread::sleep_for(20ms);
    auto state = table.state(static_cast<std::uint32_t>(child.pid()));
    auto after = boot_ticks_now();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, audio::ProcessStatus::Running);
    // Each bound allows a margin of 2 ticks, which absorbs the truncation in boot_ticks_now and
    // the rounding in /proc/uptime.
    EXPECT_GE(state->started + 2, before);
    EXPECT_LE(state->started, after + 2);
    // The same process read again gives the same start: it is how a process is recognised.
    EXPECT_EQ(table.state(static_cast<std::uint32_t>(child.pid()))->started, state->started);
}

TEST(ProcProcessTable, an_ended_unreaped_process_has_exited_and_a_reaped_one_is_absent) {
    ProcProcessTable table;
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child exits at once and is never reaped until the waitpid below, so for a while it stays
    // a zombie.
    if (pid == 0)
        ::_exit(0);
    // Not reaped yet: a zombie.
    std::optional<audio::ProcessState> state;
    // Up to 200 reads 10 ms apart, about 2 s, until the child shows as exited. Each read
    // dereferences state() on the assumption that the read itself succeeds.
    for (int attempt = 0; attempt < 200; ++attempt) {
        state = *table.state(static_cast<std::uint32_t>(pid));
        if (state->status == audio::ProcessStatus::Exited)
            break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(state->status, audio::ProcessStatus::Exited);
    // A zombie keeps its stat entry, so its start time is still readable.
    EXPECT_GT(state->started, 0u);
    int status = 0;
    // Once reaped, the pid has no /proc entry. state() answers Absent as a value, not as an error.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(table.state(static_cast<std::uint32_t>(pid))->status, audio::ProcessStatus::Absent);
}

TEST(ProcProcessTable, ids_that_no_process_has_are_absent) {
    ProcProcessTable table;
    // Absent is also the answer for 0 and for ids that no process has. These come back as values,
    // not as failed reads.
    for (std::uint32_t pid : {0u, 4194305u, 4294967295u})
        EXPECT_EQ(table.state(pid)->status, audio::ProcessStatus::Absent) << pid;
}

TEST(ProcProcessTable, the_name_is_the_executables_file_name_not_the_command_name) {
    // A program whose file name is longer than 15 bytes and holds spaces and parentheses.
    auto folder = std::filesystem::temp_directory_path() / ("vrel-proc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto program = folder / "Web Process (x) ) with a long name";
    // Overwriting the file avoids the throw copy_file would raise on a file left behind under the
    // same name.
    std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
    auto child = test::ChildProcess::spawn({.arguments = {program.string(), "30"}});
    std::optional<std::string> name;
    // Until the child has called exec, it is still a copy of this test program.
    for (int attempt = 0; attempt < 500; ++attempt) {
        // A fresh table for each read. Until the child has exec'd, its executable is still this
        // test binary, "proc_tests", so the loop waits for any other name.
        name = ProcProcessTable().executable_name(static_cast<std::uint32_t>(child.pid()));
        if (name && *name != "proc_tests")
            break;
        std::this_thread::sleep_for(10ms);
    }
    // The child is killed and the folder removed before the check, so a failing expectation still
    // leaves nothing behind.
    child.kill_and_reap();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(name, "Web Process (x) ) with a long name");
}

// prctl changes only the kernel command name. The executable file and the parent stay those of
// this test binary.
TEST(ProcProcessTable, a_process_whose_command_name_holds_spaces_and_parentheses_is_read_by_its_executable_and_parent) {
    ProcProcessTable table;
    int ready[2];
    // The child writes one byte only after prctl, so reading it orders the reads below after the
    // rename.
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::prctl(PR_SET_NAME, "a) b (c) 1 2 3");
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    // Read while the child is alive. After the kill and reap below, parent_of and executable_name
    // both give nothing.
    auto parent = table.parent_of(static_cast<std::uint32_t>(pid));
    auto name = table.executable_name(static_cast<std::uint32_t>(pid));
    auto state = table.state(static_cast<std::uint32_t>(pid));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    // Here the parent id parsed from the stat line matches this process, so the renamed command
    // name did not shift the fields after it.
    EXPECT_EQ(parent, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(name, "proc_tests"); // the executable, not "a) b (c) 1 2 3"
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, audio::ProcessStatus::Running);
    EXPECT_EQ(table.own_pid(), static_cast<std::uint32_t>(::getpid()));
    EXPECT_FALSE(table.parent_of(static_cast<std::uint32_t>(pid)));
    EXPECT_FALSE(table.executable_name(static_cast<std::uint32_t>(pid)));
}

} // namespace
} // namespace vrel::platform
