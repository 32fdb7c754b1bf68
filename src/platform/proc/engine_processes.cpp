#include "platform/proc/engine_processes.h"

#include "core/audio/io_error.h"
#include "platform/proc/proc_process_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace vrel::platform {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

std::optional<std::uint32_t> as_pid(std::string_view name) {
    std::uint32_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid == 0)
        return std::nullopt;
    return pid;
}

// Every process id under /proc, as the directory lists them.
Result<std::vector<std::uint32_t>> all_pids() {
    std::unique_ptr<DIR, DirectoryCloser> directory(::opendir("/proc"));
    if (!directory)
        return fail(audio::last_io_error_text());
    std::vector<std::uint32_t> pids;
    while (true) {
        errno = 0;
        dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) {
            if (errno != 0)
                return fail(audio::last_io_error_text());
            return pids;
        }
        if (auto pid = as_pid(entry->d_name))
            pids.push_back(*pid);
    }
}

} // namespace

bool is_webkit_helper_program(std::string_view file_name) {
    constexpr std::array<std::string_view, 3> PROGRAMS{"WebKitWebProcess", "WebKitNetworkProcess",
                                                       "WebKitGPUProcess"};
    return std::ranges::find(PROGRAMS, file_name) != PROGRAMS.end();
}

Result<std::vector<std::uint32_t>> webkit_helper_descendants(std::uint32_t ancestor) {
    auto pids = TRY(all_pids());
    ProcProcessTable table;
    std::unordered_multimap<std::uint32_t, std::uint32_t> children;
    for (auto pid : pids)
        if (auto parent = table.parent_of(pid))
            children.emplace(*parent, pid);

    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> pending{ancestor};
    // The listing is no atomic picture: a reused id could close a loop, so each id is walked once.
    std::unordered_set<std::uint32_t> seen{ancestor};
    while (!pending.empty()) {
        auto parent = pending.back();
        pending.pop_back();
        auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (!seen.insert(it->second).second)
                continue;
            pending.push_back(it->second);
            auto name = table.executable_name(it->second);
            if (name && is_webkit_helper_program(*name))
                found.push_back(it->second);
        }
    }
    std::ranges::sort(found);
    return found;
}

} // namespace vrel::platform
