#pragma once
// Test support: a child process that is killed and reaped when its owner goes, and dies with
// the test program even when the test program itself is killed.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vrel::test {

struct SpawnOptions {
    std::vector<std::string> arguments;              // arguments[0] is the program (found in PATH)
    std::vector<std::string> environment_overrides;  // "NAME=value" added to (or replacing in) ours
    std::optional<std::string> output_file;          // stdout and stderr go here; /dev/null otherwise
    bool pipe_stdin = false;                         // stdin from a pipe we hold; /dev/null otherwise
    bool pipe_stdout = false;                        // stdout to a pipe we hold (stderr stays as above)
};

class ChildProcess {
public:
    static ChildProcess spawn(SpawnOptions const& options);
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    int stdin_fd() const { return m_stdin; }
    int stdout_fd() const { return m_stdout; }
    void close_stdin();

    void signal(int number) const;
    // The exit status as waitpid gives it; nothing when the time ran out.
    std::optional<int> wait_for(std::chrono::milliseconds limit);
    bool running();
    void kill_and_reap();

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    std::optional<int> m_status;
};

// Runs a program to its end and gives its standard output (stderr is dropped).
std::string run_and_capture(std::vector<std::string> const& arguments, std::vector<std::string> const& overrides = {});

// Builds the environment of a child: ours, with the overrides in place.
std::vector<std::string> child_environment(std::vector<std::string> const& overrides);

} // namespace vrel::test
