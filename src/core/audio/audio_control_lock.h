#pragma once
// The helper's hold on the control lock: taken at most once at a time, so one release frees it.
// Thread: the helper's loop thread.

#include "core/audio/control_lock.h"
#include "core/util/result.h"

namespace vrel::audio {

inline constexpr char ANOTHER_INSTANCE[] =
    "Outra instância do Vrel Quivra está anunciando. Aguarde a chamada terminar e tente novamente.";

class AudioControlLock {
public:
    explicit AudioControlLock(ControlLock& lock) : m_lock(lock) {}
    AudioControlLock(AudioControlLock const&) = delete;
    AudioControlLock& operator=(AudioControlLock const&) = delete;

    // Success at once when already held; ANOTHER_INSTANCE when another helper holds it.
    Result<void> take();
    // Success when not held; the lock's own error text otherwise (and still held).
    Result<void> release();
    // At the end of the run: releases a held lock; a failure is written to standard error.
    void close();
    bool held() const { return m_held; }

private:
    ControlLock& m_lock;
    bool m_held = false;
};

} // namespace vrel::audio
