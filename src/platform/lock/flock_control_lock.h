#pragma once
// The control lock shared by every helper of this user: an exclusive flock on a file in the
// user's runtime folder. The kernel drops the lock when its holder ends, however it ends, so
// a dead helper never blocks the next one.
//
// Loop thread of the helper only.

#include "core/audio/control_lock.h"
#include "core/util/unique_fd.h"

#include <filesystem>

namespace vrel::platform {

inline constexpr char CONTROL_LOCK_FILE_NAME[] = "vrel-quivra-workshop-audio.lock";

class FlockControlLock final : public audio::ControlLock {
public:
    // Opens (creating it with mode 0600) the lock file in $XDG_RUNTIME_DIR. Fails with a text
    // when that variable is unset or the folder is not private to this user: in a shared
    // temporary folder anyone could hold the lock, or put a link in its place.
    static Result<FlockControlLock> open_in_runtime_folder();
    static Result<FlockControlLock> open_at(std::filesystem::path const& folder);

    Result<audio::LockAttempt> try_take() override;
    Result<void> release() override;

private:
    explicit FlockControlLock(UniqueFd fd) : m_fd(std::move(fd)) {}

    UniqueFd m_fd;
};

// Absolute, a folder (not a link to one), owned by the effective user, closed to group and others.
Result<void> check_private_folder(std::filesystem::path const& folder);

} // namespace vrel::platform
