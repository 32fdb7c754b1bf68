#include "platform/update/program_file.h"

#include "core/util/unique_fd.h"
#include "core/util/write_all.h"
#include "platform/update/program_image.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace vrel::update {

namespace {

Result<void> system_failure(std::string what, int error) { return fail(std::move(what) + ": " + std::strerror(error)); }

// A fresh name in the program's folder; O_EXCL makes a clash fail instead of writing through it.
std::string temporary_name(std::string const& program_name) {
    std::random_device random;
    auto token = std::to_string(random()) + std::to_string(random());
    return "." + program_name + ".update-" + std::to_string(::getpid()) + "-" + token;
}

// What the kernel appends to the path of a running program whose file is gone from it.
constexpr std::string_view DELETED_SUFFIX = " (deleted)";

// The regular file at `path` itself (a link there is no program file).
std::optional<struct stat> regular_file_at(std::filesystem::path const& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return info;
}

bool same_file(struct stat const& a, struct stat const& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

Result<void> write_new_file(int folder, std::string const& name, std::span<std::uint8_t const> program) {
    UniqueFd file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755));
    if (!file.valid())
        return system_failure("cannot create the new program file", errno);
    if (int error = write_all(file.get(), program))
        return system_failure("cannot write the new program file", error);
    // The mode asked for at creation went through the umask; the program must be executable.
    if (::fchmod(file.get(), 0755) != 0)
        return system_failure("cannot make the new program file executable", errno);
    if (::fsync(file.get()) != 0)
        return system_failure("cannot flush the new program file", errno);
    if (!file.close())
        return system_failure("cannot close the new program file", errno);
    return {};
}

} // namespace

Result<std::filesystem::path> program_path_of(std::filesystem::path const& exe_link) {
    std::error_code error;
    auto named = std::filesystem::read_symlink(exe_link, error);
    if (error)
        return fail("cannot find the program file: " + error.message());
    struct stat running {};
    if (::stat(exe_link.c_str(), &running) != 0)
        return fail(std::string("cannot look at the running program: ") + std::strerror(errno));
    if (auto there = regular_file_at(named); there && same_file(*there, running))
        return named;
    // Replaced or removed while it ran: the kernel names the old file by its path and a suffix. The
    // program's path is the one without it, whatever file lies there now.
    auto text = named.string();
    if (!text.ends_with(DELETED_SUFFIX))
        return fail("the program file is not at " + text);
    std::filesystem::path path = text.substr(0, text.size() - DELETED_SUFFIX.size());
    if (!regular_file_at(path))
        return fail("no program file is left at " + path.string());
    return path;
}

Result<std::filesystem::path> running_program_path() { return program_path_of("/proc/self/exe"); }

Result<std::vector<std::string>> own_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    if (!file)
        return fail("cannot read the command line");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (arguments.empty())
        return fail("empty command line");
    return arguments;
}

Result<void> replace_program_file(std::filesystem::path const& target, std::span<std::uint8_t const> program) {
    TRY(check_native_program(program));
    auto folder_path = target.parent_path();
    UniqueFd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return system_failure("cannot open the program folder", errno);
    auto name = temporary_name(target.filename().string());
    if (auto written = write_new_file(folder.get(), name, program); !written) {
        ::unlinkat(folder.get(), name.c_str(), 0);
        return written;
    }
    if (::renameat(folder.get(), name.c_str(), folder.get(), target.filename().c_str()) != 0) {
        int error = errno;
        ::unlinkat(folder.get(), name.c_str(), 0);
        return system_failure("cannot put the new program file in place", error);
    }
    // The rename is done and cannot be taken back: a folder that cannot be flushed only risks
    // the rename after a crash of the system, so it is no failure of the update.
    (void)::fsync(folder.get());
    return {};
}

Result<void> start_detached(std::filesystem::path const& program, std::vector<std::string> const& arguments) {
    posix_spawn_file_actions_t actions;
    if (int error = posix_spawn_file_actions_init(&actions))
        return system_failure("cannot prepare the start", error);
    posix_spawnattr_t attributes;
    if (int error = posix_spawnattr_init(&attributes)) {
        posix_spawn_file_actions_destroy(&actions);
        return system_failure("cannot prepare the start", error);
    }
    int error = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (error == 0)
        error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (error == 0)
        error =
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (error == 0)
        error = posix_spawnattr_setsigmask(&attributes, &none);
    // Signals this process ignores (SIGPIPE) go back to their default in the new program.
    if (error == 0)
        error = posix_spawnattr_setsigdefault(&attributes, &all);
    std::vector<char*> argv;
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (error == 0)
        error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return system_failure("cannot start the program", error);
    return {};
}

} // namespace vrel::update
