/*
 * Starts the audio helper as a second run of this same executable, spawned from /proc/self/exe
 * with the helper flag, the desktop's process id and the journal directory. The desktop writes
 * requests into the helper's standard input and reads answers from its standard output through
 * SpawnedAudioHelper. The child's pipe ends close in the parent when start_helper returns, so each
 * side sees end-of-file once the other's end is gone. A GLib child watch reaps the helper, and the
 * launcher prefixes any start failure with AUDIO_HELPER_START_FAILED_PREFIX.
 */
#include "platform/audio_helper/spawned_audio_helper.h"

#include "core/audio/helper_exchange.h"
#include "core/audio/io_error.h"
#include "core/entry/command_line.h"
#include "core/util/unique_fd.h"

#include <glib.h>

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vrel::platform {

namespace {


constexpr char SELF_EXECUTABLE[] = "/proc/self/exe";

class SpawnedAudioHelper final : public AudioHelperConnection {
public:
    // m_reader is built from m_output's descriptor, which works only because m_output is declared,
    // and so initialised, before m_reader.
    SpawnedAudioHelper(UniqueFd input, UniqueFd output)
        : m_input(std::move(input)), m_output(std::move(output)), m_reader(m_output.get()) {}

    Result<void> exchange(audio::Request const& request) override {
        return audio::audio_helper_request(m_input.get(), m_reader, request);
    }

private:
    UniqueFd m_input;  // the helper's standard input
    UniqueFd m_output; // the helper's standard output
    audio::ResponseLineReader m_reader;
};

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// Both ends close-on-exec, and above the standard descriptors: a desktop started with one of them
// closed must not hand the child a pipe end as, say, its standard error.
Result<Pipe> close_on_exec_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return fail(audio::last_io_error_text());
    Pipe pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
    for (auto* end : {&pipe.read, &pipe.write}) {
        if (end->get() > STDERR_FILENO)
            continue;
        // F_DUPFD_CLOEXEC takes the lowest free number from 3 up, and assigning the copy closes
        // the low end. Example: with standard input closed at start, pipe2 may give 0 and 3, and
        // the end at 0 moves to the next free number, such as 4.
        UniqueFd moved(::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
        if (!moved.valid())
            return fail(audio::last_io_error_text());
        *end = std::move(moved);
    }
    return pipe;
}

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(SpawnActions const&) = delete;
    SpawnActions& operator=(SpawnActions const&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

// Standard input and output from the pipes (dup2 clears close-on-exec on the copies), standard
// error inherited, everything above it closed in the child.
Result<void> wire_descriptors(SpawnActions& actions, int child_input, int child_output) {
    // With every pipe end above 2, neither dup2 source is a standard number that the other dup2
    // overwrites first.
    int error = ::posix_spawn_file_actions_adddup2(actions.get(), child_input, STDIN_FILENO);
    if (error == 0)
        error = ::posix_spawn_file_actions_adddup2(actions.get(), child_output, STDOUT_FILENO);
    if (error == 0)
        error = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
    if (error != 0)
        return fail(audio::io_error_text(error));
    return {};
}

// The helper's exit status is of no interest; the watch only reaps it.
void helper_ended(GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }

Result<std::unique_ptr<AudioHelperConnection>> start_helper(std::uint32_t desktop_pid,
                                                            std::filesystem::path const& journal_directory) {
    auto input = TRY(close_on_exec_pipe());
    auto output = TRY(close_on_exec_pipe());
    SpawnActions actions;
    TRY(wire_descriptors(actions, input.read.get(), output.write.get()));

    std::vector<std::string> arguments{SELF_EXECUTABLE, std::string(HELPER_FLAG), std::to_string(desktop_pid),
                                       std::string(JOURNAL_DIRECTORY_FLAG), journal_directory.string()};
    // argv points into `arguments`, which must stay alive and unchanged until posix_spawn returns;
    // the final null ends the list.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns its error number rather than setting errno, so that number is what
    // becomes the text.
    if (int error = ::posix_spawn(&pid, SELF_EXECUTABLE, actions.get(), nullptr, argv.data(), environ); error != 0)
        return fail(audio::io_error_text(error));
    // The watch reaps the exited helper so it does not stay a zombie; it runs from GLib's default
    // main context.
    g_child_watch_add(pid, helper_ended, nullptr);
    // Only the desktop's ends are kept: the write end of the input pipe and the read end of the
    // output pipe.
    return std::make_unique<SpawnedAudioHelper>(std::move(input.write), std::move(output.read));
}

} // namespace

Result<std::unique_ptr<AudioHelperConnection>> SpawnedAudioHelperLauncher::spawn(
    std::filesystem::path const& journal_directory) {
    auto started = start_helper(m_desktop_pid, journal_directory);
    if (!started)
        return fail(AUDIO_HELPER_START_FAILED_PREFIX + started.error().text);
    return std::move(*started);
}

} // namespace vrel::platform
