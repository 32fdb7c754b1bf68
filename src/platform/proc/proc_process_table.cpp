/*
 * Implements audio::ProcessTable over /proc, reading the files afresh on every call. state reads
 * /proc/PID/stat and tells a missing entry apart from one that exists but cannot be read.
 * parent_of takes the parent from the same file. executable_name reads the /proc/PID/exe link
 * before falling back to argv[0] in /proc/PID/cmdline. read_bounded reports the errno of a
 * failure, so state can choose between Absent and an error text.
 */
#include "platform/proc/proc_process_table.h"

#include "core/util/unique_fd.h"
#include "platform/proc/proc_stat.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vrel::platform {

namespace {

// /proc/PID/stat is well under a page; argv[0] is looked for in the first 4 KiB of cmdline.
constexpr std::size_t STAT_READ_LIMIT = 4096;
constexpr std::size_t CMDLINE_READ_LIMIT = 4096;

std::string proc_path(std::uint32_t pid, char const* leaf) { return "/proc/" + std::to_string(pid) + "/" + leaf; }

std::string system_text(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

// The file's first `limit` bytes, or the errno of the failure.
std::expected<std::string, int> read_bounded(std::string const& path, std::size_t limit) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    // errno goes into the result right after the failing call, before any other call can change
    // it.
    if (!fd.valid())
        return std::unexpected(errno);
    std::string content(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        auto got = ::read(fd.get(), content.data() + filled, limit - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(errno);
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    return content;
}

std::optional<ProcStat> read_stat(std::uint32_t pid) {
    if (pid == 0)
        return std::nullopt;
    auto text = read_bounded(proc_path(pid, "stat"), STAT_READ_LIMIT);
    if (!text)
        return std::nullopt;
    return parse_proc_stat(*text);
}

std::string base_name(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string> link_target(std::string const& path) {
    std::string target(PATH_MAX, '\0');
    auto length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    // An executable replaced on disk (an upgrade) keeps running under its old name.
    constexpr std::string_view DELETED = " (deleted)";
    if (target.ends_with(DELETED))
        target.resize(target.size() - DELETED.size());
    return target;
}

} // namespace

std::uint32_t ProcProcessTable::own_pid() { return static_cast<std::uint32_t>(::getpid()); }

Result<audio::ProcessState> ProcProcessTable::state(std::uint32_t pid) {
    // Ids above INT_MAX cannot be a pid_t, so they are Absent without touching /proc, like id 0.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX))
        return audio::ProcessState{};
    auto text = read_bounded(proc_path(pid, "stat"), STAT_READ_LIMIT);
    if (!text) {
        // ENOENT and ESRCH mean the process is gone or never existed, which is Absent. Any other
        // errno, such as EACCES, becomes "Core Audio: <text> (os error N)".
        if (text.error() == ENOENT || text.error() == ESRCH)
            return audio::ProcessState{};
        return fail("Core Audio: " + system_text(text.error()));
    }
    auto stat = parse_proc_stat(*text);
    // A stat file that was read but does not parse is an error naming the id. parent_of, by
    // contrast, treats the same case as unknown.
    if (!stat)
        return fail("Core Audio: dados do processo " + std::to_string(pid) + " ilegíveis");
    return audio::ProcessState{
        .started = stat->start_ticks,
        .status = has_exited(stat->state) ? audio::ProcessStatus::Exited : audio::ProcessStatus::Running,
    };
}

std::optional<std::uint32_t> ProcProcessTable::parent_of(std::uint32_t pid) {
    // Id 0, an unreadable file and a malformed text all give nullopt.
    auto stat = read_stat(pid);
    if (!stat)
        return std::nullopt;
    return stat->parent_pid;
}

std::optional<std::string> ProcProcessTable::executable_name(std::uint32_t pid) {
    if (pid == 0)
        return std::nullopt;
    if (auto target = link_target(proc_path(pid, "exe")); target && !target->empty())
        return base_name(*target);
    auto command_line = read_bounded(proc_path(pid, "cmdline"), CMDLINE_READ_LIMIT);
    if (!command_line || command_line->empty())
        return std::nullopt;
    auto argv0 = std::string_view(*command_line).substr(0, command_line->find('\0'));
    // A cmdline that starts with a NUL gives an empty argv[0], which is reported as no name rather
    // than an empty string.
    if (argv0.empty())
        return std::nullopt;
    return base_name(argv0);
}

} // namespace vrel::platform
