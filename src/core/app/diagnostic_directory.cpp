/*
 * Builds the diagnostic folder's path from the temporary folder and the process id, then claims
 * it: a new folder gets mode 0700, an existing one must pass checks.
 */
#include "core/app/diagnostic_directory.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vrel {

namespace {

std::unexpected<Error> refused(std::filesystem::path const& path, std::string_view why) {
    return fail("Diretório de diagnóstico recusado: " + path.string() + ": " + std::string(why));
}

} // namespace

std::filesystem::path diagnostic_directory_path(std::filesystem::path const& temporary_dir, std::uint64_t process_id) {
    // For example, /tmp with process id 42 gives /tmp/vrel-quivra-diagnostic-42.
    return temporary_dir / ("vrel-quivra-diagnostic-" + std::to_string(process_id));
}

Result<void> claim_private_directory(std::filesystem::path const& path) {
    if (::mkdir(path.c_str(), 0700) == 0)
        return {};
    // Any failure other than an existing entry is refused with the system's error text.
    if (errno != EEXIST)
        return refused(path, std::strerror(errno));
    // lstat: a symbolic link is judged itself, never what it points to.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return refused(path, std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return refused(path, "não é um diretório");
    // The owner is compared with the effective user id, so a folder that another account left
    // behind is refused.
    if (status.st_uid != ::geteuid())
        return refused(path, "pertence a outro usuário");
    return {};
}

} // namespace vrel
