#pragma once
// The named control lock that lets only one helper of the user's session mute and restore
// sessions at a time. Implemented on Linux by flock on a lock file in the user's runtime folder
// (src/platform/lock/), in tests by FakeControlLock (src/platform/fake/). A helper that dies
// while holding it loses it to the kernel: the next helper simply takes it.
//
// Thread: the helper's loop thread only. The core keeps the "held" flag (AudioControlLock), so
// try_take is never called while this process holds the lock.

#include "core/util/result.h"

namespace vrel::audio {

enum class LockAttempt {
    Taken,
    HeldElsewhere, // another process holds it; the attempt did not wait
};

class ControlLock {
public:
    virtual ~ControlLock() = default;

    // Never blocks. An error text when the attempt itself fails.
    virtual Result<LockAttempt> try_take() = 0;

    // Gives the lock up; called only after a Taken.
    virtual Result<void> release() = 0;
};

} // namespace vrel::audio
