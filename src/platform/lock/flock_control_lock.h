#pragma once
// The control lock that lets one audio helper at a time change other applications' streams:
// an exclusive flock on a file in the user's runtime folder. The kernel drops the lock when
// its owner ends, however it ends, so a dead helper never blocks the next one.
//
// Loop thread of the helper only. The lock is taken at most once at a time: while held, a
// take succeeds at once and a single release frees it.

#include "core/util/result.h"
#include "platform/proc/unique_fd.h"

#include <filesystem>
#include <string>

namespace vrel::platform {

inline constexpr char CONTROL_LOCK_FILE_NAME[] = "vrel-quivra-workshop-audio.lock";
inline constexpr char ANOTHER_INSTANCE_TEXT[] =
    "Outra instância do Vrel Quivra está anunciando. Aguarde a chamada terminar e tente novamente.";

class FlockControlLock {
public:
    // Opens (creating it with mode 0600) the lock file in $XDG_RUNTIME_DIR. Fails with a text
    // when that folder is unset, not absolute, not a real folder, not owned by this user or
    // open to others: a shared temporary folder would let anyone hold or fake the lock.
    static Result<FlockControlLock> open_in_runtime_folder();
    static Result<FlockControlLock> open_at(std::filesystem::path const& folder);

    // Never waits: another holder gives the "Outra instância" text.
    Result<void> take();
    Result<void> release();
    bool held() const noexcept { return m_held; }

private:
    explicit FlockControlLock(UniqueFd fd) : m_fd(std::move(fd)) {}

    UniqueFd m_fd;
    bool m_held = false;
};

// Checks that `folder` is fit to hold the lock: absolute, a folder (not a link to one), owned
// by the effective user and closed to group and others.
Result<void> check_private_folder(std::filesystem::path const& folder);

} // namespace vrel::platform
