#include "platform/proc/engine_processes.h"

#include "core/audio/io_error.h"
#include "platform/proc/proc_process_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <string>
#include <memory>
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

// The entries of a directory whose names are numbers.
Result<std::vector<std::uint32_t>> numbered_entries(std::string const& path) {
    std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(path.c_str()));
    if (!directory)
        return fail(audio::last_io_error_text());
    std::vector<std::uint32_t> numbers;
    while (true) {
        errno = 0;
        dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) {
            if (errno != 0)
                return fail(audio::last_io_error_text());
            return numbers;
        }
        if (auto number = as_pid(entry->d_name))
            numbers.push_back(*number);
    }
}

// The children of a process: the kernel lists them per thread (the thread that started each
// one), in /proc/PID/task/TID/children. Reading only these keeps the walk to the program's own
// tree instead of every process of the machine. A child started during the reading may be missed;
// the list is read again at every navigation start and before every acquire.
Result<std::vector<std::uint32_t>> children_of(std::uint32_t pid) {
    auto base = "/proc/" + std::to_string(pid) + "/task/";
    auto threads = TRY(numbered_entries(base));
    std::vector<std::uint32_t> children;
    for (auto thread : threads) {
        std::ifstream listed(base + std::to_string(thread) + "/children");
        std::uint32_t child = 0;
        while (listed >> child)
            children.push_back(child);
    }
    return children;
}

} // namespace

bool is_webkit_helper_program(std::string_view file_name) {
    constexpr std::array<std::string_view, 3> PROGRAMS{"WebKitWebProcess", "WebKitNetworkProcess",
                                                       "WebKitGPUProcess"};
    return std::ranges::find(PROGRAMS, file_name) != PROGRAMS.end();
}

Result<std::vector<std::uint32_t>> webkit_helper_descendants(std::uint32_t ancestor) {
    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> pending{ancestor};
    // A reused id could close a loop between two readings, so each id is walked once.
    std::unordered_set<std::uint32_t> seen{ancestor};
    ProcProcessTable table;
    while (!pending.empty()) {
        auto parent = pending.back();
        pending.pop_back();
        auto children = children_of(parent);
        if (!children) {
            if (parent == ancestor)
                return fail(std::move(children.error().text));
            continue; // it ended meanwhile
        }
        for (auto child : *children) {
            if (!seen.insert(child).second)
                continue;
            pending.push_back(child);
            auto name = table.executable_name(child);
            if (name && is_webkit_helper_program(*name))
                found.push_back(child);
        }
    }
    std::ranges::sort(found);
    return found;
}

} // namespace vrel::platform
