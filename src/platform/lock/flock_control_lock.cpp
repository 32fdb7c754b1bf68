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

std::string system_text(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

Error lock_error(std::string const& what, int error) { return Error{"Controle de áudio: " + what + ": " + system_text(error)}; }

} // namespace

Result<void> check_private_folder(std::filesystem::path const& folder) {
    if (!folder.is_absolute())
        return fail("Controle de áudio: a pasta de execução do usuário (XDG_RUNTIME_DIR) não é um caminho absoluto");
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return std::unexpected(lock_error("a pasta de execução do usuário não pode ser lida", errno));
    if (!S_ISDIR(info.st_mode))
        return fail("Controle de áudio: a pasta de execução do usuário não é uma pasta");
    if (info.st_uid != ::geteuid())
        return fail("Controle de áudio: a pasta de execução do usuário pertence a outro usuário");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail("Controle de áudio: a pasta de execução do usuário está aberta a outros usuários");
    return {};
}

Result<FlockControlLock> FlockControlLock::open_in_runtime_folder() {
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return fail("Controle de áudio: a pasta de execução do usuário (XDG_RUNTIME_DIR) não está definida");
    return open_at(runtime);
}

Result<FlockControlLock> FlockControlLock::open_at(std::filesystem::path const& folder) {
    TRY(check_private_folder(folder));
    auto path = folder / CONTROL_LOCK_FILE_NAME;
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!fd)
        return std::unexpected(lock_error("o arquivo de controle não pode ser aberto", errno));
    return FlockControlLock(std::move(fd));
}

Result<void> FlockControlLock::take() {
    if (m_held)
        return {};
    while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return fail(ANOTHER_INSTANCE_TEXT);
        return std::unexpected(lock_error("falha ao tomar o controle", errno));
    }
    m_held = true;
    return {};
}

Result<void> FlockControlLock::release() {
    if (!m_held)
        return {};
    if (::flock(m_fd.get(), LOCK_UN) != 0)
        return std::unexpected(lock_error("falha ao liberar o controle", errno));
    m_held = false;
    return {};
}

} // namespace vrel::platform
