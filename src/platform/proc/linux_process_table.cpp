/*
 * Reads processes from /proc for LinuxProcessTable. process_state and list_processes parse
 * /proc/PID/stat through parse_proc_stat. list_processes walks the numeric entries of /proc,
 * recording each one's parent and executable name. executable_name prefers the /proc/PID/exe link
 * and falls back to argv[0] in /proc/PID/cmdline. Unreadable entries become Absent or are skipped;
 * only failing to list /proc itself is an error.
 */
#include "platform/proc/linux_process_table.h"

#include "platform/proc/proc_stat.h"
#include "platform/proc/unique_fd.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace vrel::platform {

namespace {

// /proc/PID/stat is well under a page; argv[0] is looked for only in the first 4 KiB of cmdline.
constexpr std::size_t STAT_READ_LIMIT = 4096;
constexpr std::size_t CMDLINE_READ_LIMIT = 4096;

std::string proc_path(std::uint32_t pid, char const* leaf) { return "/proc/" + std::to_string(pid) + "/" + leaf; }

// Reads until end of file or `limit` bytes, whichever comes first. Bytes past the limit are
// silently dropped, and an open or read failure gives nothing.
std::optional<std::string> read_bounded(std::string const& path, std::size_t limit) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd)
        return std::nullopt;
    std::string content(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        auto got = ::read(fd.get(), content.data() + filled, limit - filled);
        // A read interrupted by a signal is retried. Short reads keep the loop going until read
        // returns 0.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    return content;
}

std::optional<ProcStat> read_stat(std::uint32_t pid) {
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
    // A length equal to the buffer size may be a cut-off target, so it is refused like a failure;
    // an empty target is refused too.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    // An executable replaced on disk (an upgrade) keeps running under its old name.
    constexpr std::string_view DELETED = " (deleted)";
    // For example, "/usr/bin/foo (deleted)" becomes "/usr/bin/foo".
    if (target.ends_with(DELETED))
        target.resize(target.size() - DELETED.size());
    return target;
}

std::optional<std::uint32_t> parse_pid(char const* name) {
    std::uint32_t pid = 0;
    auto end = name + std::strlen(name);
    auto [stop, error] = std::from_chars(name, end, pid);
    // "self", "12a", "0" and numbers too large for 32 bits are rejected, so such entries are
    // skipped.
    if (error != std::errc() || stop != end || pid == 0)
        return std::nullopt;
    return pid;
}

struct DirCloser {
    void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};

} // namespace

Result<ProcessState> LinuxProcessTable::process_state(std::uint32_t pid) const {
    // Id 0 and any unreadable or unparsable stat file both give the default state, whose status is
    // Absent.
    if (pid == 0)
        return ProcessState{};
    auto stat = read_stat(pid);
    if (!stat)
        return ProcessState{};
    return ProcessState{
        .started = stat->start_ticks,
        .status = has_exited(stat->state) ? ProcessStatus::Exited : ProcessStatus::Running,
    };
}

Result<std::vector<ProcessRecord>> LinuxProcessTable::list_processes() const {
    // opendir opens with O_CLOEXEC.
    std::unique_ptr<DIR, DirCloser> directory(::opendir("/proc"));
    if (!directory)
        return fail(std::string("Não foi possível listar os processos: ") + std::strerror(errno));
    std::vector<ProcessRecord> records;
    while (true) {
        // errno is cleared first because readdir returns null both at the end and on error; only a
        // nonzero errno marks the error.
        errno = 0;
        auto* entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0)
                return fail(std::string("Não foi possível listar os processos: ") + std::strerror(errno));
            break;
        }
        auto pid = parse_pid(entry->d_name);
        if (!pid)
            continue;
        auto stat = read_stat(*pid);
        if (!stat)
            continue; // ended during the walk
        // The name is empty when neither exe nor cmdline can be read.
        records.push_back({.pid = *pid, .parent_pid = stat->parent_pid, .name = executable_name(*pid)});
    }
    return records;
}

std::string LinuxProcessTable::executable_name(std::uint32_t pid) {
    if (auto target = link_target(proc_path(pid, "exe")); target && !target->empty())
        return base_name(*target);
    auto command_line = read_bounded(proc_path(pid, "cmdline"), CMDLINE_READ_LIMIT);
    if (!command_line || command_line->empty())
        return {};
    // cmdline holds NUL-separated arguments. The text before the first NUL is argv[0], and the
    // part after its last "/" is returned.
    auto argv0 = std::string_view(*command_line).substr(0, command_line->find('\0'));
    return base_name(argv0);
}

} // namespace vrel::platform
