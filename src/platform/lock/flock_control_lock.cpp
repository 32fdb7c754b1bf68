/*
 * Opens and holds the per-user audio control lock. open_in_runtime_folder reads XDG_RUNTIME_DIR
 * and passes it to open_at, which checks the folder with check_private_folder before creating or
 * opening the lock file. The object then takes the lock with try_take and drops it with release.
 * Failures come back as texts prefixed "Core Audio: ", with the system's message and errno number
 * when a call failed.
 */
#include "platform/lock/flock_control_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrel::platform {

namespace {

constexpr char PREFIX[] = "Core Audio: ";

Error system_error(std::string const& what, int error) {
    return Error{PREFIX + what + ": " + std::strerror(error) + " (os error " + std::to_string(error) + ")"};
}

} // namespace

Result<void> check_private_folder(std::filesystem::path const& folder) {
    std::string const name = "a pasta de execução do usuário (XDG_RUNTIME_DIR) ";
    if (!folder.is_absolute())
        return fail(PREFIX + name + "não é um caminho absoluto");
    struct stat info {};
    // lstat, not stat, so a symbolic link to a folder is examined as a link and then rejected by
    // the S_ISDIR test.
    if (::lstat(folder.c_str(), &info) != 0)
        return std::unexpected(system_error(name + "não pode ser lida", errno));
    if (!S_ISDIR(info.st_mode))
        return fail(PREFIX + name + "não é uma pasta");
    if (info.st_uid != ::geteuid())
        return fail(PREFIX + name + "pertence a outro usuário");
    // Any group or other permission bit fails the check: mode 0700 passes, 0750 does not.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail(PREFIX + name + "está aberta a outros usuários");
    return {};
}

Result<FlockControlLock> FlockControlLock::open_in_runtime_folder() {
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return fail(std::string(PREFIX) + "a pasta de execução do usuário (XDG_RUNTIME_DIR) não está definida");
    return open_at(runtime);
}

Result<FlockControlLock> FlockControlLock::open_at(std::filesystem::path const& folder) {
    TRY(check_private_folder(folder));
    auto path = folder / CONTROL_LOCK_FILE_NAME;
    // O_NOFOLLOW makes the open fail when the file name is a symbolic link; 0600 applies only when
    // the file is created here, and an existing file keeps its mode.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!fd.valid())
        return std::unexpected(system_error("o arquivo de controle de áudio não pode ser aberto", errno));
    return FlockControlLock(std::move(fd));
}

Result<audio::LockAttempt> FlockControlLock::try_take() {
    // EINTR retries; EWOULDBLOCK means another open of the file holds the exclusive lock, which is
    // reported as HeldElsewhere rather than as an error.
    while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return audio::LockAttempt::HeldElsewhere;
        return std::unexpected(system_error("falha ao tomar o controle de áudio", errno));
    }
    return audio::LockAttempt::Taken;
}

Result<void> FlockControlLock::release() {
    // Unlocks but keeps the descriptor open, so try_take can be called again later.
    if (::flock(m_fd.get(), LOCK_UN) != 0)
        return std::unexpected(system_error("falha ao liberar o controle de áudio", errno));
    return {};
}

} // namespace vrel::platform
