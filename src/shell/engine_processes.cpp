/*
 * Scans /proc for entries named by a number, reads each one's stat, and keeps the pids whose
 * parent is this process, whose command name starts with WebKit, and which platform::has_exited
 * does not report as ended.
 */
#include "shell/engine_processes.h"

#include "platform/proc/proc_stat.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace vrel::shell {

namespace {

// WebKit's helpers are named WebKitWebProcess, WebKitNetworkProcess and WebKitGPUProcess; the
// kernel keeps the first 15 bytes of a name.
constexpr std::string_view ENGINE_NAME_PREFIX = "WebKit";

// Accepts only a name made wholly of decimal digits that fits in 32 bits: "1234" gives 1234, while
// "self", "12a" or an out-of-range number give none.
std::optional<std::uint32_t> pid_of(std::filesystem::path const& entry) {
    auto name = entry.filename().string();
    std::uint32_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc{} || end != name.data() + name.size())
        return std::nullopt;
    return pid;
}

} // namespace

Result<std::vector<std::uint32_t>> list_engine_processes() {
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc", error);
    if (error)
        return fail("Não foi possível listar os processos: " + error.message());
    // Each entry's parent pid is compared with this, so only direct children count; a helper
    // started by another process is left out.
    auto own_pid = static_cast<std::uint32_t>(::getpid());
    std::vector<std::uint32_t> found;
    for (auto const& entry : entries) {
        auto pid = pid_of(entry.path());
        if (!pid)
            continue;
        std::ifstream file(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto stat = platform::parse_proc_stat(text);
        if (stat && stat->parent_pid == own_pid && stat->comm.starts_with(ENGINE_NAME_PREFIX) &&
            !platform::has_exited(stat->state))
            found.push_back(*pid);
    }
    return found;
}

} // namespace vrel::shell
