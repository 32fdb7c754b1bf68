/*
 * Starts helper programs for the tests as child processes and owns each one until it has been
 * killed and reaped. spawn builds argv and an environment (this process's own, with overrides
 * applied), forks, and in the child connects standard input, output and error to pipes, a log file
 * or /dev/null before exec; the parent keeps the pid and its ends of the pipes. A ChildProcess
 * kills and reaps its child when destroyed or overwritten by a move. wait_for records the exit
 * status, so a reaped pid is never waited on or signalled again. run_and_capture reads a child's
 * output to end of file and then waits for it.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace vrel::test {

// Keeps each inherited entry whose name no override names, then appends the overrides that contain
// '='. For example, with PATH=/bin and HOME=/h inherited and overrides {"HOME=/x", "PATH"}, the
// result is {"HOME=/x"}.
std::vector<std::string> child_environment(std::vector<std::string> const& overrides) {
    std::vector<std::string> result;
    // An entry's name is its text up to the first '='. An entry without '=' counts as a name in
    // full.
    auto name_of = [](std::string const& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        bool replaced = false;
        for (auto const& override_entry : overrides)
            replaced = replaced || name_of(override_entry) == name_of(text);
        if (!replaced)
            result.push_back(text);
    }
    for (auto const& override_entry : overrides)
        if (override_entry.find('=') != std::string::npos)
            result.push_back(override_entry); // "NAME" without "=" only removes it
    return result;
}

namespace {

// A test program started with a standard descriptor closed would hand a pipe end out as 0, 1 or
// 2, which dup2 cannot move into place: fill the gaps with /dev/null first.
void ensure_standard_descriptors() {
    // open always returns the lowest free descriptor, so each pass fills one gap among 0, 1 and 2.
    // The first descriptor above 2 shows the gaps are filled and is closed again. A failed open
    // gives up.
    while (true) {
        int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return;
        if (fd > 2) {
            ::close(fd);
            return;
        }
        ::fcntl(fd, F_SETFD, 0); // a standard descriptor is meant to be inherited
    }
}

} // namespace

ChildProcess ChildProcess::spawn(SpawnOptions const& options) {
    ensure_standard_descriptors();
    auto environment = child_environment(options.environment_overrides);
    std::vector<char*> argv;
    for (auto const& argument : options.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto const& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    // The pipes are close-on-exec. dup2's copies onto 0 and 1 do not carry the flag, so the child
    // keeps those across exec while the original ends close.
    if (options.pipe_stdin && ::pipe2(input, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    if (options.pipe_stdout && ::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    // The log path is built before fork, so the child only reads an existing string.
    std::string log = options.output_file.value_or("/dev/null");
    // Captured before fork so the child can tell whether its parent changed before prctl took
    // effect.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before PR_SET_PDEATHSIG was set, the signal would never come, and the
        // child would now have a different parent. So it exits instead of running on.
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
        // Opened after the new process group is set. It serves as stdout when stdout is not piped,
        // and as stderr always.
        int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        int null_fd = ::open("/dev/null", O_RDONLY);
        ::dup2(options.pipe_stdin ? input[0] : null_fd, 0);
        ::dup2(options.pipe_stdout ? output[1] : log_fd, 1);
        ::dup2(log_fd, 2);
        // The test program's own descriptors never reach the child.
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        ::signal(SIGPIPE, SIG_DFL);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ChildProcess child;
    child.m_pid = pid;
    // The parent closes the child's ends of the pipes. Otherwise a reader of the child's stdout
    // would never see end of file while this process still held the write end.
    if (options.pipe_stdin) {
        ::close(input[0]);
        child.m_stdin = input[1];
    }
    if (options.pipe_stdout) {
        ::close(output[1]);
        child.m_stdout = output[0];
    }
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

// The current child is killed and reaped before the other one is taken over, so none is left
// running unowned. The self-move check keeps an object from killing its own child.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        kill_and_reap();
        m_pid = std::exchange(other.m_pid, -1);
        m_stdin = std::exchange(other.m_stdin, -1);
        m_stdout = std::exchange(other.m_stdout, -1);
        m_status = std::exchange(other.m_status, std::nullopt);
    }
    return *this;
}

ChildProcess::~ChildProcess() { kill_and_reap(); }

void ChildProcess::close_stdin() {
    if (m_stdin >= 0)
        ::close(std::exchange(m_stdin, -1));
}

void ChildProcess::signal(int number) const {
    if (m_pid > 0)
        ::kill(m_pid, number);
}

// A recorded status is returned at once. Otherwise it polls with WNOHANG every 5 ms until the
// deadline, retrying after EINTR and giving up on any other error. A zero limit makes exactly one
// check.
std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds limit) {
    if (m_status || m_pid <= 0)
        return m_status;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        pid_t got = ::waitpid(m_pid, &status, WNOHANG);
        if (got == m_pid) {
            m_status = status;
            return m_status;
        }
        if (got < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A zero wait also reaps a child that has already ended, so running() records its status.
bool ChildProcess::running() { return m_pid > 0 && !wait_for(std::chrono::milliseconds(0)); }

// The pipes are closed first, which gives the child end of file on stdin. The child is then killed
// and waited for, retrying after EINTR. m_pid becomes -1, so later calls do nothing.
void ChildProcess::kill_and_reap() {
    close_stdin();
    if (m_stdout >= 0)
        ::close(std::exchange(m_stdout, -1));
    // A child already reaped through wait_for is not signalled: its pid may since belong to
    // another process.
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = status;
    }
    m_pid = -1;
}

// Reads until end of file or an error. End of file comes only once every holder of the write end
// has closed it, which includes descendants that inherited stdout. It then waits up to 30 s, and
// the destructor kills and reaps the child on return whatever happened.
std::string run_and_capture(std::vector<std::string> const& arguments, std::vector<std::string> const& overrides) {
    auto child = ChildProcess::spawn({.arguments = arguments, .environment_overrides = overrides, .pipe_stdout = true});
    std::string output;
    char buffer[65536];
    while (true) {
        auto got = ::read(child.stdout_fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    child.wait_for(std::chrono::seconds(30));
    return output;
}

} // namespace vrel::test
